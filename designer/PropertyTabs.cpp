/*
 * Keeps the property pages in step with the selected slides of a show, in both directions. The
 * constructor builds the pages, indexes every named control, checks that each binding's control
 * exists, and only then connects the handlers. ImageListBoxClick reads each binding from
 * style-sheet-applied copies of the selected slides and shows it with the control's signals
 * blocked. User edits run through onChange to writeBinding, or to a named handler with extra work,
 * which writes into the real slides and emits SlidesChanged. The shared state is the weak show
 * reference, the sorted, duplicate-free selection of indexes, and the control index.
 */
#include "designer/PropertyTabs.h"

#include "base/ColorToRGB.h"
#include "base/DateTime.h"
#include "designer/MixedStateControls.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "player/Sound.h"
#include "widgets/DialogService.h"
#include "widgets/STColors.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimeEdit>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The model's day 0: a time of day alone is a moment on that day.
const QDate kDayZero(1899, 12, 30);

// Packs red into the low byte, green into the next and blue into the third, and drops alpha. For
// example, QColor(0x12, 0x34, 0x56) becomes 0x563412.
TColor toTColor(const QColor& colour) {
    return static_cast<TColor>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

// Runs handler whenever the user (or code whose signals are not blocked) changes the control's value.
void onChange(QWidget* widget, QObject* context, const std::function<void()>& handler) {
    // The first cast that matches wins, so the order of the tests matters. Buttons are tested last
    // and connect through clicked, which user clicks emit and setChecked does not. A null widget,
    // or one of any other type, gets no connection and no error.
    if (auto* colours = qobject_cast<TSTColorsCombo*>(widget))
        QObject::connect(colours, &TSTColorsCombo::OnChange, context, handler);
    else if (auto* list = qobject_cast<QComboBox*>(widget))
        QObject::connect(list, &QComboBox::currentIndexChanged, context, handler);
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        QObject::connect(spin, &QSpinBox::valueChanged, context, handler);
    else if (auto* bar = qobject_cast<QSlider*>(widget))
        QObject::connect(bar, &QSlider::valueChanged, context, handler);
    else if (auto* group = qobject_cast<TMixedRadioGroup*>(widget))
        QObject::connect(group, &TMixedRadioGroup::Click, context, handler);
    else if (auto* panel = qobject_cast<TColorPanel*>(widget))
        QObject::connect(panel, &TColorPanel::Click, context, handler);
    else if (auto* date = qobject_cast<QDateEdit*>(widget))
        QObject::connect(date, &QDateEdit::dateChanged, context, handler);
    else if (auto* time = qobject_cast<QTimeEdit*>(widget))
        QObject::connect(time, &QTimeEdit::timeChanged, context, handler);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, context, handler);
}

// The options whose labels GreyOptionLabels colours, by option bit.
struct TOptionLabels {
    // A shift into the option mask: the labels are in the normal colour when (mask >> Bit) & 1 is
    // set.
    unsigned Bit;
    // Up to two control names; nullptr marks an unused slot, and the loops skip it.
    const char* Controls[2];
};
constexpr TOptionLabels kOptionLabels[] = {
    {0, {"lblMilliseconds", "cbxReversed"}},
    {3, {"lblBlockWidth", "lblBlockHeight"}},
    {4, {"cbxPuzzle", nullptr}},
    {5, {"lblDirection", nullptr}},
    {7, {"cbxElasticDst", "cbxElasticSrc"}},
    {8, {"lblBandWidth", nullptr}},
    {9, {"cbxDual", nullptr}},
    {10, {"lblSmoothing", nullptr}},
    {11, {"cbxUnroll", nullptr}},
    {12, {"cbxThreeD", nullptr}},
    {13, {"cbxSlideOut", nullptr}},
};

// The containers whose Tag-1 controls a "Use Style Sheet" box takes over.
struct TTakeOver {
    // Object name of the TMixedCheckBox whose checked state triggers the take-over.
    const char* Box;
    // Up to three container names, padded with nullptr, which is skipped.
    const char* Containers[3];
};
constexpr TTakeOver kTakeOvers[] = {
    {"cbxStyleSheetTransition", {"tsTransition", "gbTransition", "gbSecondPass"}},
    {"cbxStyleSheetBackground", {"gbBackground", nullptr, nullptr}},
    {"cbxStyleSheetImageBorder", {"gbImageBorder", nullptr, nullptr}},
    {"cbxStyleSheetDuration", {"gbDuration", nullptr, nullptr}},
};

} // namespace

TPropertyTabs::TPropertyTabs(QWidget* parent) : TPageControl(parent) {
    setObjectName(QStringLiteral("PageControl1"));
    setFixedWidth(PageControlWidth);
    setFont(QFont(QStringLiteral("Arial"), 8));

    // The pages must exist before the name index below is built from the children.
    buildPages();
    // QHash::insert replaces an existing entry, so with a repeated object name the child found
    // last is the one kept.
    for (QWidget* widget : findChildren<QWidget*>())
        if (!widget->objectName().isEmpty())
            controls_.insert(widget->objectName(), widget);
    // A binding that names a missing control stops construction with std::logic_error. Every later
    // control(binding.Control) therefore finds a widget.
    for (const TPropertyBinding& binding : PropertyBindings())
        if (!controls_.contains(QLatin1String(binding.Control)))
            throw std::logic_error(std::string("property tabs: no control ") + binding.Control);
    // Lists are filled and tags set before any handler is connected, so signals raised while
    // filling reach nothing.
    fillLists();
    setTags();
    connectHandlers();
    // Shows the empty state: there is no show yet, so every binding is read from zero slides.
    ImageListBoxClick();
}

TPropertyTabs::~TPropertyTabs() = default;

QWidget* TPropertyTabs::control(const char* name) const {
    // Null for a name that is not in the index.
    return controls_.value(QLatin1String(name));
}

void TPropertyTabs::connectHandlers() {
    for (const TPropertyBinding& binding : PropertyBindings()) {
        QWidget* widget = control(binding.Control);
        // Only Plain bindings, and the Handler binding named Style_Sheet_Options, get a generic
        // handler. Other controls get a named handler below or one from connectCommands.
        if (binding.Write == TBindingWrite::Plain)
            onChange(widget, this, [this, &binding] { writeBinding(binding); });
        else if (binding.Write == TBindingWrite::Handler && qstrcmp(binding.Name, "Style_Sheet_Options") == 0)
            onChange(widget, this, [this, &binding] { styleSheetBoxClick(binding); });
    }
    onChange(control("cbTransition"), this, [this] { cbTransitionChange(); });
    onChange(control("cbxCenter"), this, [this] { cbxCenterClick(); });
    onChange(control("cbRotation"), this, [this] { cbRotationChange(); });
    onChange(control("rgDuration"), this, [this] { rgDurationClick(); });
    onChange(control("seAdditional_Time"), this, [this] { seAdditional_TimeChange(); });
    onChange(control("seImageBorder"), this, [this] { seImageBorderChange(); });
    // These four controls share one handler, which receives the sender so it can tell the
    // background colour from the border colour.
    for (const char* name : {"btnBackground", "lbBackground", "btnImageBorder", "lbImageBorder"}) {
        QWidget* sender = control(name);
        onChange(sender, this, [this, sender] { lbBackgroundClick(sender); });
    }
    onChange(control("cbCaptions"), this, [this] { cbCaptionsClick(); });
    connectCommands();
}

void TPropertyTabs::SetShow(TSlideShow* show) {
    // The reference is tied to the show's Lifetime, and every use goes through Get, so later calls
    // see null once the show is gone.
    show_ = show ? TWeakRef<TSlideShow>(show, show->Lifetime()) : TWeakRef<TSlideShow>();
    // The old indexes belong to the previous show.
    selection_.clear();
    ImageListBoxClick();
}

void TPropertyTabs::SetSelection(const QList<int>& selectedIndexes) {
    // Without a show the count is 0, so every index is dropped.
    const TSlideShow* show = show_.Get();
    const int count = show ? show->Slides().Count() : 0;
    selection_.clear();
    for (int index : selectedIndexes)
        if (index >= 0 && index < count)
            selection_.append(index);
    // Sorting, then unique and erase, leave ascending, distinct indexes. For example, {5, 2, 5,
    // -1, 9} with 6 slides becomes {2, 5}.
    std::sort(selection_.begin(), selection_.end());
    selection_.erase(std::unique(selection_.begin(), selection_.end()), selection_.end());
    ImageListBoxClick();
}

QList<TSlide*> TPropertyTabs::selectedSlides() const {
    QList<TSlide*> slides;
    const TSlideShow* show = show_.Get();
    if (!show)
        return slides;
    slides.reserve(selection_.size());
    // The show may have lost slides since the selection was set.
    for (int index : selection_)
        if (TSlide* slide = show->Slides().Slide(index))
            slides.append(slide);
    return slides;
}

// The first selected index that still resolves to a slide, or null.
TSlide* TPropertyTabs::firstSelected() const {
    const TSlideShow* show = show_.Get();
    if (!show)
        return nullptr;
    for (int index : selection_)
        if (TSlide* slide = show->Slides().Slide(index))
            return slide;
    return nullptr;
}

void TPropertyTabs::setStatusText(const QString& text) {
    // StatusTextChanged is emitted only when the text actually changes.
    if (text == statusText_)
        return;
    statusText_ = text;
    emit StatusTextChanged(text);
}

void TPropertyTabs::ImageListBoxClick() {
    TSlideShow* show = show_.Get();
    QString status;
    static_cast<QLabel*>(control("lbTexture"))->clear();
    // Saved here so it can be restored below, after the reads.
    const bool modified = show && show->Modified;
    const QList<TSlide*> slides = selectedSlides();

    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    {
        // Blocked so that filling the list does not run cbCaptionsClick once per item. It is
        // called once, explicitly, below.
        const QSignalBlocker quiet(captions);
        captions->clear();
        // With zero slides, or several, the caption list stays empty.
        if (slides.size() == 1) {
            for (const auto& caption : slides.front()->Captions)
                captions->addItem(caption->Lines.join(QLatin1Char('\n')),
                                  QVariant::fromValue(static_cast<const TPersistent*>(caption.get())));
            captions->setCurrentIndex(captions->count() > 0 ? 0 : -1);
        }
    }
    if (slides.size() == 1)
        cbCaptionsClick();

    // What the slides look like with the style sheet's parts: a copy of each, in show order.
    std::vector<std::unique_ptr<TSlide>> copies;
    std::vector<const TSlide*> views;
    copies.reserve(slides.size());
    views.reserve(slides.size());
    // slides is empty when there is no show, so show is only dereferenced here when it exists.
    for (const TSlide* slide : slides) {
        auto copy = std::make_unique<TSlide>();
        // Each copy starts empty and takes the slide's values with the style sheet's parts
        // applied. The pages therefore show styled values, while writes still go to the real
        // slides.
        copy->ApplyStyleSheet(*slide, show->StyleSheet, false);
        views.push_back(copy.get());
        copies.push_back(std::move(copy));
    }

    for (const TPropertyBinding& binding : PropertyBindings()) {
        // Each binding is read across all the styled copies at once; showBinding leaves a control
        // blank, grey or at its mixed value when the reading is not Common.
        showBinding(binding,
                    ReadSlideProperty(views, QLatin1String(binding.Name), binding.Part, binding.Bit));
        // The brush list draws its patterns on the background colour just read.
        if (qstrcmp(binding.Name, "Color") == 0) {
            QWidget* brushes = control("cbBrushStyle");
            // Reads the panel the Color binding has just set.
            brushes->setProperty("Color", static_cast<TColorPanel*>(control("lbBackground"))->Color());
            brushes->update();
        }
    }
    if (show)
        show->Modified = modified; // showing never marks the show modified

    // Runs after every value is shown, so the enabling groups and the style-sheet take-over act on
    // the current state.
    updateControlStates();

    if (slides.size() == 1) {
        const TSlide* slide = slides.front();
        status = slide->FileName;
        // Example: with selection {3}, slide 3 a spacer and slide 2 holding a file name, Zoom is
        // allowed. For index 0 there is no slide before, so it is not.
        const int index = selection_.front();
        const TSlide* before = index > 0 ? show->Slides().Slide(index - 1) : nullptr;
        emit ZoomAllowedChanged(slide->Spacer && before && !before->FileName.isEmpty());
    }
    setStatusText(status);
}

void TPropertyTabs::showBinding(const TPropertyBinding& binding, const TBindingValue& value) {
    QWidget* widget = control(binding.Control);
    // Blocked so that showing a value does not run the write handler and copy it back into the
    // slides.
    const QSignalBlocker quiet(widget);
    const bool common = value.Common;
    const qint64 ordinal = value.Ordinal;
    if (auto* colours = qobject_cast<TSTColorsCombo*>(widget)) {
        // A colour the list does not hold shows no entry.
        colours->setCurrentIndex(-1);
        if (common)
            colours->SetColorSelected(static_cast<TColor>(ordinal));
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        int index = -1;
        if (common)
            index = binding.Mapping == TBindingMapping::ItemObject ? list->findData(static_cast<int>(ordinal))
                    : ordinal < list->count()                      ? static_cast<int>(ordinal)
                                                                   : -1;
        list->setCurrentIndex(index);
    } else if (auto* spin = qobject_cast<TMixedSpinEdit*>(widget)) {
        if (common)
            spin->SetValue(static_cast<int>(ordinal));
        else
            spin->SetEmpty();
    } else if (auto* bar = qobject_cast<QSlider*>(widget)) {
        // A slider has no blank state, so mixed values show its maximum.
        bar->setValue(common ? static_cast<int>(ordinal) : bar->maximum());
    } else if (auto* group = qobject_cast<TMixedRadioGroup*>(widget)) {
        group->SetItemIndex(common ? static_cast<int>(ordinal) : -1);
    } else if (auto* text = qobject_cast<QLabel*>(widget)) {
        text->setText(common ? value.Text : QString());
    } else if (auto* panel = qobject_cast<TColorPanel*>(widget)) {
        panel->SetColor(common ? static_cast<TColor>(ordinal) : clWhite);
    } else if (auto* box = qobject_cast<TMixedCheckBox*>(widget)) {
        if (common)
            box->SetState(ordinal != 0);
        else
            box->SetGrayed();
    } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
        // Pickers have no mixed state: they show the first selected slide's moment.
        date->setDate(DateOf(value.Float));
    } else if (auto* time = qobject_cast<QTimeEdit*>(widget)) {
        time->setTime(TimeOf(value.Float));
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        // binding.Bit holds the value this radio button stands for; the button is checked only
        // when all slides share that value.
        radio->setChecked(common && ordinal == binding.Bit);
    }
}

// Returns false when the control shows no single value: a blank list, an empty spin edit, a grayed
// box or no radio item. Sliders and colour panels always return true, and an unhandled widget type
// returns false. moment is set only for date and time pickers, and ordinal only for the other
// controls.
bool TPropertyTabs::controlValue(const TPropertyBinding& binding, qint64& ordinal, double& moment) const {
    QWidget* widget = control(binding.Control);
    if (auto* colours = qobject_cast<TSTColorsCombo*>(widget)) {
        ordinal = colours->ColorSelected();
        return colours->currentIndex() >= 0;
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        const int index = list->currentIndex();
        ordinal = binding.Mapping == TBindingMapping::ItemObject ? list->itemData(index).toLongLong() : index;
        return index >= 0;
    }
    if (auto* spin = qobject_cast<TMixedSpinEdit*>(widget)) {
        ordinal = spin->value();
        return !spin->IsEmpty();
    }
    if (auto* bar = qobject_cast<QSlider*>(widget)) {
        ordinal = bar->value();
        return true;
    }
    if (auto* group = qobject_cast<TMixedRadioGroup*>(widget)) {
        ordinal = group->ItemIndex();
        return ordinal >= 0;
    }
    if (auto* panel = qobject_cast<TColorPanel*>(widget)) {
        ordinal = panel->Color();
        return true;
    }
    if (auto* box = qobject_cast<TMixedCheckBox*>(widget)) {
        ordinal = box->isChecked() ? 1 : 0;
        return !box->IsGrayed();
    }
    if (auto* date = qobject_cast<QDateEdit*>(widget)) {
        moment = EncodeDateTime(date->date(), QTime(0, 0));
        return date->date().isValid();
    }
    if (auto* time = qobject_cast<QTimeEdit*>(widget)) {
        // A bare time of day becomes a moment on kDayZero.
        moment = EncodeDateTime(kDayZero, time->time());
        return time->time().isValid();
    }
    return false;
}

bool TPropertyTabs::writeOrdinal(const char* name, TSlidePart part, int bit, qint64 value) {
    TSlideShow* show = show_.Get();
    // WriteSlideProperty's result is passed on to callers as whether anything changed; without a
    // show nothing is written.
    return show && WriteSlideProperty(*show, selectedSlides(), QLatin1String(name), part, bit, value);
}

void TPropertyTabs::writeBinding(const TPropertyBinding& binding) {
    TSlideShow* show = show_.Get();
    // Stays -1 unless controlValue sets it. A false return ends the handler before any write.
    qint64 ordinal = -1;
    double moment = 0;
    if (!show || !controlValue(binding, ordinal, moment))
        return;
    // Date and time bindings go through the floating-point overload; all the others write the
    // ordinal with the binding's bit.
    const bool isMoment =
        binding.Mapping == TBindingMapping::Date || binding.Mapping == TBindingMapping::Time;
    const bool changed = isMoment ? WriteSlideProperty(*show, selectedSlides(), QLatin1String(binding.Name),
                                                       binding.Part, moment)
                                  : writeOrdinal(binding.Name, binding.Part, binding.Bit, ordinal);
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::updateControlStates() {
    emit UpdateControlStatesRequested();
    // The window's enabling groups enable the option controls again; the style sheet keeps its own.
    ApplyStyleSheetTakeOver();
}

void TPropertyTabs::GreyOptionLabels(unsigned mask) {
    // The grey is the palette's Disabled text colour, which makes a label look disabled while the
    // control stays enabled.
    const QPalette standard = QApplication::palette(this);
    const QColor normal = standard.color(QPalette::Active, QPalette::WindowText);
    const QColor grey = standard.color(QPalette::Disabled, QPalette::WindowText);
    for (const TOptionLabels& option : kOptionLabels) {
        // Example: mask 0b1001 sets bits 0 and 3. lblMilliseconds, cbxReversed, lblBlockWidth and
        // lblBlockHeight get the normal colour, and every other listed control turns grey.
        const QColor colour = (mask >> option.Bit) & 1u ? normal : grey;
        for (const char* name : option.Controls) {
            if (!name)
                continue;
            QWidget* widget = control(name);
            QPalette colours = widget->palette();
            // Only Active and Inactive are set: the colour then holds when the window loses focus,
            // and the Disabled colour is left alone. Both text roles are set so that plain labels
            // and check boxes both change.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                colours.setColor(group, QPalette::WindowText, colour);
                colours.setColor(group, QPalette::ButtonText, colour);
            }
            widget->setPalette(colours);
        }
    }
}

// This method only ever disables controls; re-enabling them is left to the window's enabling
// groups, which run before it.
void TPropertyTabs::ApplyStyleSheetTakeOver() {
    for (const TTakeOver& takeOver : kTakeOvers) {
        // A grayed box (the slides differ) does not take anything over.
        if (static_cast<TMixedCheckBox*>(control(takeOver.Box))->checkState() != Qt::Checked)
            continue;
        for (const char* name : takeOver.Containers) {
            if (!name)
                continue;
            for (QWidget* child : control(name)->findChildren<QWidget*>())
                if (child->property("Tag").toInt() == 1)
                    child->setEnabled(false);
        }
    }
    // A taken-over label follows its control, also back to enabled: not every label has an
    // enabling group of its own.
    for (QLabel* caption : findChildren<QLabel*>())
        if (caption->property("Tag").toInt() == 1 && caption->buddy())
            caption->setEnabled(caption->buddy()->isEnabled());
}

TColor TPropertyTabs::ChangeBackground(TColor color, QWidget* parent) {
    TColorDialogRequest request;
    request.Color = toQColor(color);
    request.FullOpen = true;
    // Starts as the original colour, so a cancelled dialog leaves the colour as it was.
    QColor chosen = request.Color;
    if (!DialogService().ChooseColor(parent ? parent : window(), request, chosen))
        return color;
    return toTColor(chosen);
}

void TPropertyTabs::cbTransitionChange() {
    auto* list = static_cast<QComboBox*>(control("cbTransition"));
    // -1 means no row is chosen, so nothing is written.
    if (list->currentIndex() < 0)
        return;
    bool changed = writeOrdinal("TransitionNumber", TSlidePart::Transition, -1,
                                list->itemData(list->currentIndex()).toLongLong());
    TSlide* first = firstSelected();
    // A spacer has no transition options to colour.
    if (first && !first->Spacer) {
        GreyOptionLabels(first->Transition.GetOptionMask());
        // A roll without a band has nothing to show: give it a band.
        if (first->Transition.TransitionType() == ttRoll) {
            for (TSlide* slide : selectedSlides())
                if (slide->Transition.BandWidth == 0) {
                    slide->Transition.BandWidth = 16;
                    changed = true;
                }
            // These BandWidth writes bypass WriteSlideProperty, so the show is marked modified
            // here. The refresh that follows then shows the new band width of 16.
            if (changed)
                show_.Get()->Modified = true;
            ImageListBoxClick();
        }
    }
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::cbxCenterClick() {
    const bool checked = static_cast<TMixedCheckBox*>(control("cbxCenter"))->isChecked();
    bool changed = writeOrdinal("Center", TSlidePart::Slide, -1, checked ? 1 : 0);
    // Unchecking only clears the flag and leaves the placement where it is.
    if (checked) {
        const QSize screen = ScreenSize();
        for (TSlide* slide : selectedSlides()) {
            TPlacement& place = slide->Placement;
            const TPlacement before = place;
            // Integer division truncates. For example, on a 1024x768 screen an 800x600 picture
            // gets Top 84 and Left 112. A picture 1200 wide gets Left -88.
            place.Top = static_cast<std::int16_t>((screen.height() - place.Height) / 2);
            place.Left = static_cast<std::int16_t>((screen.width() - place.Width) / 2);
            if (!(place == before)) {
                changed = true;
                show_.Get()->Modified = true;
            }
        }
    }
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::SetCenter(bool center) {
    auto* box = static_cast<TMixedCheckBox*>(control("cbxCenter"));
    // The state is compared before and after, so setting the box to the value it already has runs
    // nothing.
    const Qt::CheckState before = box->checkState();
    box->SetState(center);
    // A click is what runs the handler; setting the box by code does not click it.
    if (box->checkState() != before)
        cbxCenterClick();
}

void TPropertyTabs::ShowBackgroundColor(TColor color) {
    static_cast<TColorPanel*>(control("lbBackground"))->SetColor(color);
}

void TPropertyTabs::cbRotationChange() {
    auto* list = static_cast<QComboBox*>(control("cbRotation"));
    TSlideShow* show = show_.Get();
    if (!show || list->currentIndex() < 0)
        return;
    // The item data carries the rotation value, which is stored as a TRotation below.
    const int chosen = list->itemData(list->currentIndex()).toInt();
    bool changed = false;
    for (TSlide* slide : selectedSlides()) {
        const int old = slide->Rotation;
        if (old == chosen)
            continue;
        changed = true;
        // A quarter turn either way stands the picture on its side.
        if ((old - chosen) % 2 != 0)
            std::swap(slide->Placement.Width, slide->Placement.Height);
        slide->Rotation = static_cast<TRotation>(chosen);
    }
    if (changed)
        show->Modified = true;
    // Runs even when no slide changed.
    updateControlStates();
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::rgDurationClick() {
    auto* group = static_cast<TMixedRadioGroup*>(control("rgDuration"));
    TSlideShow* show = show_.Get();
    const int kind = group->ItemIndex();
    if (!show || kind < 0)
        return;
    for (TSlide* slide : selectedSlides())
        slide->Duration = static_cast<TSlideDurationType>(kind);
    show->Modified = true; // even when no slide's kind changed
    updateControlStates();
    // Set after updateControlStates, so this state holds over whatever the enabling groups did.
    control("seAdditional_Time")->setEnabled(kind != sdEnterPressed);
    emit SlidesChanged();
}

void TPropertyTabs::seAdditional_TimeChange() {
    auto* spin = static_cast<TMixedSpinEdit*>(control("seAdditional_Time"));
    // An empty spin edit means the slides differ, so nothing is written.
    if (spin->IsEmpty())
        return;
    const bool changed = writeOrdinal("Additional_Time", TSlidePart::Slide, -1, spin->value());
    updateControlStates();
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::seImageBorderChange() {
    auto* spin = static_cast<TMixedSpinEdit*>(control("seImageBorder"));
    // As with the additional time, an empty spin edit writes nothing.
    if (spin->IsEmpty())
        return;
    const bool changed = writeOrdinal("BorderWidth", TSlidePart::Slide, -1, spin->value());
    updateControlStates();
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::lbBackgroundClick(QObject* sender) {
    const TSlide* first = firstSelected();
    // Without a selected slide, no dialog opens.
    if (!first)
        return;
    const QString name = sender->objectName();
    const bool background = name == QLatin1String("lbBackground") || name == QLatin1String("btnBackground");
    // A cancelled dialog gives the start colour back, and that is written too: several slides
    // then all take the first one's colour.
    const TColor colour = ChangeBackground(background ? first->Background.Color : first->BorderColor);
    bool changed = false;
    if (background) {
        changed = writeOrdinal("Color", TSlidePart::Background, -1, colour);
        // writeOrdinal does not refresh the pages, so the panel and the brush list are updated
        // here by hand.
        static_cast<TColorPanel*>(control("lbBackground"))->SetColor(colour);
        QWidget* brushes = control("cbBrushStyle");
        brushes->setProperty("Color", colour);
        brushes->update();
    } else {
        changed = writeOrdinal("BorderColor", TSlidePart::Slide, -1, colour);
        static_cast<TColorPanel*>(control("lbImageBorder"))->SetColor(colour);
    }
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::styleSheetBoxClick(const TPropertyBinding& binding) {
    // A style-sheet box changes what the slides look like through the style sheet. The pages are
    // refreshed so they show the new styled values, and the take-over is applied again.
    writeBinding(binding);
    ImageListBoxClick();
}

void TPropertyTabs::cbCaptionsClick() {
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    const int index = captions->currentIndex();
    if (index < 0)
        return;
    // Item data that is not a TSlideCaption casts to null, and the method then does nothing.
    const auto* caption =
        dynamic_cast<const TSlideCaption*>(captions->itemData(index).value<const TPersistent*>());
    if (!caption)
        return;
    auto* show = static_cast<TMixedCheckBox*>(control("cbxShow_Caption"));
    // Blocked so that showing the caption's visibility does not run the box's change handler and
    // write it back.
    const QSignalBlocker quiet(show);
    show->SetState(caption->Visible);
}
