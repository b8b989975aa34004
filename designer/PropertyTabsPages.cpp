// The eight pages of the property tabs and the controls on them.

#include "designer/MixedStateControls.h"
#include "designer/PropertyTabs.h"

#include "model/LMVL_Common.h"
#include "model/Published.h"
#include "model/TransitionUnit.h"
#include "widgets/DropDownRows.h"
#include "widgets/STColors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The effect list's rows in sight when it drops down (it holds every catalogue entry).
constexpr int kEffectRows = 16;

// Builds a W from the given arguments with the parent passed last, so Qt's parent owns and deletes
// it. It also sets the object name, which is how fillLists, setTags and the window's run commands
// later find each control.
template <typename W, typename... Args> W* make(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Gives the check box its caption and an object name such as "cbxReversed", which the tagging and
// wiring code looks up.
TMixedCheckBox* box(QWidget* parent, const char* name, const char* text) {
    return make<TMixedCheckBox>(parent, name, QString::fromLatin1(text));
}

// A button as wide as the style makes it where the page has room, and no narrower than its text
// where it has not: the pages are narrow, and a row of three buttons at the style's least width
// would be cut off.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    // The minimum width is the caption's text width plus the style's button margin and frame width
    // on each side. A wider layout can still stretch the button.
    auto* b = make<QPushButton>(parent, name, QString::fromLatin1(text));
    // The '&' mnemonic marker is not drawn, so it is dropped before measuring. For example, "&Add"
    // is measured as "Add".
    const int textWidth = b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&')));
    // The margin and the frame width are added once for each side, hence the doubling.
    const int margins = 2 * (b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                             b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
    b->setMinimumWidth(textWidth + margins);
    return b;
}

// A null name leaves the label without an object name. Only labels that are looked up by name,
// such as lblBlockWidth in setTags' list, are given one.
QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* widget = new QLabel(QString::fromLatin1(text), parent);
    if (name)
        widget->setObjectName(QLatin1String(name));
    return widget;
}

// The values the model lets the property take (the same table holds the file and command line to
// them), so a spin box can make no value the slide would refuse.
TMixedSpinEdit* spin(QWidget* parent, const char* name, const char* owner, const char* property,
                     int step = 1) {
    // The edit keeps its own range unless the table has an entry for this owner and property.
    auto* edit = make<TMixedSpinEdit>(parent, name);
    // Every entry is checked with an exact string match on both owner and property. If two entries
    // match, the later one sets the range last.
    for (const TPropRange& r : PropertyRanges())
        if (qstrcmp(r.Owner, owner) == 0 && qstrcmp(r.Name, property) == 0)
            edit->setRange(static_cast<int>(r.Min), static_cast<int>(r.Max));
    // The arrows move by this step; the millisecond and fade-time edits pass 100.
    edit->setSingleStep(step);
    return edit;
}

QComboBox* combo(QWidget* parent, const char* name) {
    auto* list = make<QComboBox>(parent, name);
    // The list sizes itself to a fixed minimum of characters rather than to its longest item, so
    // long effect names do not widen the narrow page.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The minimum is 8 characters; longer items still show in full when the list drops down.
    list->setMinimumContentsLength(8);
    return list;
}

// Appends each item's Text, with its Object as the item data; the list is not cleared first.
void fill(QComboBox* list, const TListItems& items) {
    for (const TListItem& item : items)
        list->addItem(item.Text, item.Object);
}

// The item data is the item's position, counted from 0. For example, in the rotation list "(none)"
// holds 0 and "270 deg" holds 3.
void fill(QComboBox* list, std::initializer_list<const char*> texts) {
    int object = 0;
    for (const char* text : texts)
        list->addItem(QString::fromLatin1(text), object++);
}

// A label beside its control; the label follows the control's enabled state (see
// TPropertyTabs::ApplyStyleSheetTakeOver).
void row(QFormLayout* form, QLabel* caption, QWidget* field) {
    // The buddy lets the caption's mnemonic move focus to the field and ties the caption to that
    // control.
    caption->setBuddy(field);
    form->addRow(caption, field);
}

// The rows of a group lie close together, so that the longest page (the transition's options)
// shows whole in the window's first size.
constexpr int kRowSpacing = 2;

// The form is installed on the parent, with tight margins and the shared row spacing. Fields that
// are not fixed-width grow to the width of the group.
QFormLayout* formOf(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(kRowSpacing);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// A page in a scroll area of its own: on a small screen the window grows no taller than the
// screen, and a page that does not fit scrolls.
QWidget* page(TPageControl* tabs, const char* name, const char* title) {
    // The scroll area is the tab itself; the function returns the page inside it, to which the
    // controls are added.
    auto* scroller = new QScrollArea(tabs);
    // The scroller is named after its page with "Scroller" appended, for example
    // "tsTransitionScroller".
    scroller->setObjectName(QLatin1String(name) + QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // A resizable widget is stretched to the viewport's width, so the page's rows widen with the
    // window. Scrolling begins only when the page's minimum size no longer fits.
    scroller->setWidgetResizable(true);
    // The page has no parent until setWidget; from then on the scroll area owns it.
    auto* widget = new QWidget;
    widget->setObjectName(QLatin1String(name));
    scroller->setWidget(widget);
    // Pages are added in call order, so buildPages' order sets the tab order.
    tabs->addTab(scroller, QString::fromLatin1(title));
    return widget;
}

QSlider* volumeBar(QWidget* parent, const char* name) {
    auto* bar = make<QSlider>(parent, name, Qt::Horizontal);
    // The range is 0 to 256 inclusive. A page step of 32 crosses the range in 8 presses, and a
    // tick every 8 draws 32 intervals.
    bar->setRange(0, 256);
    bar->setPageStep(32);
    bar->setSingleStep(1);
    bar->setTickInterval(8);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

QDateEdit* datePicker(QWidget* parent, const char* name) {
    auto* picker = make<QDateEdit>(parent, name);
    picker->setCalendarPopup(true);
    // Dates outside years 100 to 9999 cannot be entered or picked.
    picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    return picker;
}

QTimeEdit* timePicker(QWidget* parent, const char* name) {
    auto* picker = make<QTimeEdit>(parent, name);
    // The time is shown on a 12-hour clock with an AM or PM marker.
    picker->setDisplayFormat(QStringLiteral("hh:mm AP"));
    return picker;
}

void buildTransitionPage(TPageControl* tabs) {
    // This is the first tab. Its group of rows is the longest of all the pages, which is why rows
    // are spaced tightly.
    QWidget* p = page(tabs, "tsTransition", "Transition");
    auto* layout = new QVBoxLayout(p);
    auto* group = make<QGroupBox>(p, "gbTransition", QStringLiteral("Transition"));
    QFormLayout* form = formOf(group);
    QComboBox* effects = combo(group, "cbTransition");
    // The effect list holds every catalogue entry, so its drop-down is limited to kEffectRows rows
    // in sight.
    LimitDropDownRows(*effects, kEffectRows);
    row(form, label(group, nullptr, "Effect:"), effects);
    row(form, label(group, nullptr, "Passes:"), combo(group, "cbPasses"));
    row(form, label(group, "lblMilliseconds", "Milliseconds:"),
        spin(group, "seMilliseconds", "TTransition", "Milliseconds", 100));
    // A lone widget in addRow spans both columns, so the check box sits under the captions and
    // fields rather than beside a caption.
    form->addRow(box(group, "cbxReversed", "Reversed"));
    row(form, label(group, "lblBlockWidth", "Block width:"),
        spin(group, "seBlockWidth", "TTransition", "BlockWidth"));
    row(form, label(group, "lblBlockHeight", "Block height:"),
        spin(group, "seBlockHeight", "TTransition", "BlockHeight"));
    form->addRow(box(group, "cbxPuzzle", "Puzzle"));
    row(form, label(group, "lblDirection", "Direction:"), combo(group, "cbDirection"));
    row(form, label(group, "lblBandWidth", "Band width:"),
        spin(group, "seBandWidth", "TTransition", "BandWidth"));
    row(form, label(group, "lblSmoothing", "Smoothing:"),
        spin(group, "seSmoothing", "TTransition", "Smoothing"));
    // The option boxes go in a nested grid so that two short boxes share a row. The elastic boxes
    // span both columns because their captions are long.
    auto* options = new QGridLayout;
    options->setVerticalSpacing(kRowSpacing);
    options->addWidget(box(group, "cbxElasticDst", "Elastic destination"), 0, 0, 1, 2);
    options->addWidget(box(group, "cbxElasticSrc", "Elastic source"), 1, 0, 1, 2);
    options->addWidget(box(group, "cbxDual", "Dual"), 2, 0);
    options->addWidget(box(group, "cbxUnroll", "Unroll"), 2, 1);
    options->addWidget(box(group, "cbxThreeD", "3D"), 3, 0);
    options->addWidget(box(group, "cbxSlideOut", "Slide out"), 3, 1);
    // The grid is added as a row of the form, so it takes the form's full width.
    form->addRow(options);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    auto* below = new QHBoxLayout;
    // This box sits on the page itself, outside the group, beside the Show Me button. The stretch
    // pushes the button to the right edge.
    below->addWidget(box(p, "cbxStyleSheetTransition", "Use Style Sheet"));
    below->addStretch(1);
    below->addWidget(button(p, "btnShowTransition", "Show Me"));
    layout->addLayout(below);
    layout->addStretch();
}

void buildSecondPassPage(TPageControl* tabs) {
    QWidget* p = page(tabs, "tsTransitionPass2", "Transition Pass 2");
    auto* layout = new QVBoxLayout(p);
    auto* group = make<QGroupBox>(p, "gbSecondPass", QStringLiteral("Second Pass"));
    QFormLayout* form = formOf(group);
    form->addRow(box(group, "cbxDistributedTime", "Distribute the time"));
    form->addRow(box(group, "cbxReversedPass2", "Reversed"));
    form->addRow(box(group, "cbxUseSolidColor", "Use a solid colour"));
    // The colour list is the last row, after the three second-pass check boxes.
    auto* colours = make<TSTColorsCombo>(group, "cbColorPass2");
    row(form, label(group, nullptr, "Colour:"), colours);
    layout->addWidget(group);
    // Left alignment keeps the button at its own width instead of stretching it across the page.
    layout->addWidget(button(p, "btnShowTransition2", "Show Me"), 0, Qt::AlignLeft);
    layout->addStretch();
}

void buildBackgroundPage(TPageControl* tabs) {
    QWidget* p = page(tabs, "tsBackground", "Background");
    auto* layout = new QVBoxLayout(p);

    auto* background = make<QGroupBox>(p, "gbBackground", QStringLiteral("Background"));
    auto* grid = new QGridLayout(background);
    // Row 0 puts the colour panel on the left and its Change button on the right. The brush style
    // list and the check boxes below span both columns.
    grid->addWidget(make<TColorPanel>(background, "lbBackground"), 0, 0);
    grid->addWidget(button(background, "btnBackground", "Change"), 0, 1);
    grid->addWidget(combo(background, "cbBrushStyle"), 1, 0, 1, 2);
    grid->addWidget(box(background, "cbxUseTexture", "Use a Texture"), 2, 0);
    grid->addWidget(button(background, "btnChangeTexture", "Change"), 2, 1);
    // The label starts with empty text and spans both columns.
    grid->addWidget(label(background, "lbTexture", ""), 3, 0, 1, 2);
    grid->addWidget(box(background, "cbxTiled", "Tiled"), 4, 0, 1, 2);
    grid->addWidget(box(background, "cbxStyleSheetBackground", "Use Style Sheet"), 5, 0, 1, 2);
    layout->addWidget(background);

    auto* border = make<QGroupBox>(p, "gbImageBorder", QStringLiteral("Image Border"));
    auto* borderGrid = new QGridLayout(border);
    borderGrid->addWidget(make<TColorPanel>(border, "lbImageBorder"), 0, 0);
    borderGrid->addWidget(button(border, "btnImageBorder", "Change"), 0, 1);
    // This group uses a grid, not a form, so the buddy that row() would set is set here by hand.
    QLabel* widthLabel = label(border, nullptr, "Width:");
    TMixedSpinEdit* width = spin(border, "seImageBorder", "TSlide", "BorderWidth");
    widthLabel->setBuddy(width);
    borderGrid->addWidget(widthLabel, 1, 0);
    borderGrid->addWidget(width, 1, 1);
    borderGrid->addWidget(box(border, "cbxStyleSheetImageBorder", "Use Style Sheet"), 2, 0, 1, 2);
    layout->addWidget(border);
    layout->addStretch();
}

void buildPositionPage(TPageControl* tabs) {
    QWidget* p = page(tabs, "tsPositionCaption", "Position and Caption");
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(box(p, "cbxCenter", "Center the picture"));
    // The overlay box is built and named, but it is hidden from the start.
    TMixedCheckBox* overlay = box(p, "cbxOverlay", "Overlay");
    // A hidden widget takes no space in its layout, so the page shows no gap where the box would
    // be.
    overlay->setVisible(false);
    layout->addWidget(overlay);
    auto* rotation = new QFormLayout;
    row(rotation, label(p, nullptr, "Rotation:"), combo(p, "cbRotation"));
    layout->addLayout(rotation);

    // The group is built directly, so unlike most groups it has no object name.
    auto* captions = new QGroupBox(QStringLiteral("Captions"), p);
    auto* grid = new QGridLayout(captions);
    auto* list = combo(captions, "cbCaptions");
    grid->addWidget(list, 0, 0, 1, 3);
    grid->addWidget(box(captions, "cbxShow_Caption", "Show"), 1, 0, 1, 3);
    // The '&' gives Add and Delete the Alt mnemonics A and D. Edit has none.
    grid->addWidget(button(captions, "btnAdd_Caption", "&Add"), 2, 0);
    grid->addWidget(button(captions, "btnEdit_Caption", "Edit"), 2, 1);
    grid->addWidget(button(captions, "btnDelete_Caption", "&Delete"), 2, 2);
    layout->addWidget(captions);
    layout->addStretch();
}

// One builder serves both sound pages. trackA picks the Foreground object names and otherwise the
// Background ones, so Track A's controls read Foreground.
void buildSoundPage(TPageControl* tabs, const char* pageName, const char* title, bool trackA) {
    QWidget* p = page(tabs, pageName, title);
    // This returns the first name for Track A and the second for Track B.
    const auto name = [trackA](const char* a, const char* b) { return trackA ? a : b; };
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(box(p, name("cbxPlayForegroundSound", "cbxPlayBackgroundSound"), "Play a Sound"));
    QLabel* file = label(p, name("lblForegroundSoundFileName", "lblBackgroundSoundFileName"), "");
    // Wrapping lets a long file name break over lines instead of widening the page past its scroll
    // area.
    file->setWordWrap(true);
    layout->addWidget(file);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(p, name("btnChangeForegroundSound", "btnChangeBackgroundSound"), "Change"));
    buttons->addWidget(button(p, name("btnPlayForegroundSound", "btnPlayBackgroundSound"), "Sample"));
    buttons->addWidget(button(p, name("btnSetForegroundStart", "btnSetBackgroundStart"), "Start/Stop"));
    layout->addLayout(buttons);
    layout->addWidget(box(p, name("cbxLoopForegroundSound", "cbxLoopBackgroundSound"), "Loop"));
    QFormLayout* form = new QFormLayout;
    // The volume bar runs from 0 to 256, as set in volumeBar.
    row(form, label(p, nullptr, "Volume:"), volumeBar(p, name("tbForegroundVolume", "tbBackgroundVolume")));
    row(form, label(p, nullptr, "Fade:"),
        combo(p, name("cbForegroundSoundFadeOption", "cbBackgroundSoundFadeOption")));
    row(form, label(p, nullptr, "Fade time (ms):"),
        spin(p, name("seForegroundSoundFadeTime", "seBackgroundSoundFadeTime"), "TSlideSound", "FadeTime",
             100));
    layout->addLayout(form);
    layout->addStretch();
}

void buildDurationPage(TPageControl* tabs) {
    QWidget* p = page(tabs, "tsDuration", "Duration");
    auto* layout = new QVBoxLayout(p);
    auto* group = make<QGroupBox>(p, "gbDuration", QStringLiteral("Duration"));
    auto* inner = new QVBoxLayout(group);
    // The radio buttons follow this list's order, indexed 0 to 5.
    const QStringList kinds{
        QStringLiteral("Until Enter is pressed"),     QStringLiteral("For specified time..."),
        QStringLiteral("Sound Track A ends plus..."), QStringLiteral("Sound Track B ends plus..."),
        QStringLiteral("Sound Track A reaches..."),   QStringLiteral("Sound Track B reaches...")};
    inner->addWidget(make<TMixedRadioGroup>(group, "rgDuration", QStringLiteral("Show the slide"), kinds));
    auto* form = new QFormLayout;
    row(form, label(group, nullptr, "Milliseconds:"),
        spin(group, "seAdditional_Time", "TSlide", "Additional_Time", 100));
    inner->addLayout(form);
    inner->addWidget(box(group, "cbxStyleSheetDuration", "Use Style Sheet"));
    layout->addWidget(group);
    layout->addStretch();
}

void buildSchedulePage(TPageControl* tabs) {
    QWidget* p = page(tabs, "tsSchedule", "Schedule");
    auto* layout = new QVBoxLayout(p);
    auto* moments = new QGroupBox(QStringLiteral("Play between"), p);
    auto* grid = new QGridLayout(moments);
    grid->addWidget(label(moments, nullptr, "Start:"), 0, 0);
    grid->addWidget(datePicker(moments, "dtpStartDate"), 0, 1);
    grid->addWidget(timePicker(moments, "dtpStartTime"), 0, 2);
    grid->addWidget(label(moments, nullptr, "Stop:"), 1, 0);
    grid->addWidget(datePicker(moments, "dtpStopDate"), 1, 1);
    // The stop row's time picker is named "dtpEndTime", not "dtpStopTime".
    grid->addWidget(timePicker(moments, "dtpEndTime"), 1, 2);
    layout->addWidget(moments);

    auto* daily = new QGroupBox(QStringLiteral("Every day from"), p);
    auto* dailyRow = new QHBoxLayout(daily);
    dailyRow->addWidget(timePicker(daily, "dtpDlyStartTime"));
    dailyRow->addWidget(label(daily, nullptr, "to"));
    dailyRow->addWidget(timePicker(daily, "dtpDlyEndTime"));
    layout->addWidget(daily);

    auto* days = new QGroupBox(QStringLiteral("On these days"), p);
    auto* dayGrid = new QGridLayout(days);
    const char* const names[] = {"cbxSun", "cbxMon", "cbxTue", "cbxWed", "cbxThu", "cbxFri", "cbxSat"};
    const char* const texts[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Four boxes fit in each row: d / 4 gives the row and d % 4 the column. Sun to Wed (d 0 to 3)
    // fill row 0, and Thu to Sat (d 4 to 6) fill columns 0 to 2 of row 1.
    for (int d = 0; d < 7; ++d)
        dayGrid->addWidget(box(days, names[d], texts[d]), d / 4, d % 4);
    layout->addWidget(days);
    layout->addStretch();
}

} // namespace

// The call order is the tab order, from Transition at index 0 to Schedule at index 7. fillLists
// and setTags find controls by object name, so the pages must be built first.
void TPropertyTabs::buildPages() {
    buildTransitionPage(this);
    buildSecondPassPage(this);
    buildBackgroundPage(this);
    buildPositionPage(this);
    buildSoundPage(this, "tsSoundTrackA", "Sound Track A", true);
    buildSoundPage(this, "tsSoundTrackB", "Sound Track B", false);
    buildDurationPage(this);
    buildSchedulePage(this);
}

void TPropertyTabs::fillLists() {
    // One item list is reused for all three catalogue fills.
    TListItems items;
    FillTransitionCombo(items);
    fill(findChild<QComboBox*>(QStringLiteral("cbTransition")), items);
    FillDirectionCombo(items);
    fill(findChild<QComboBox*>(QStringLiteral("cbDirection")), items);
    FillBrushStyles(items);
    fill(findChild<QComboBox*>(QStringLiteral("cbBrushStyle")), items);
    // The rotation and pass lists get literal texts, with their positions 0 to 3 and 0 to 2 as
    // item data.
    fill(findChild<QComboBox*>(QStringLiteral("cbRotation")), {"(none)", "90 deg", "180 deg", "270 deg"});
    fill(findChild<QComboBox*>(QStringLiteral("cbPasses")), {"One Pass", "Two Passes", "Palette Dependent"});
    // Both sound pages' fade lists get the same three options, so data 0, 1 and 2 mean the same on
    // either track.
    for (const char* name : {"cbForegroundSoundFadeOption", "cbBackgroundSoundFadeOption"})
        fill(findChild<QComboBox*>(QLatin1String(name)), {"None", "Fade Up", "Fade Down"});
}

void TPropertyTabs::setTags() {
    // Each tag is stored as a dynamic property named "Tag" on the named control.
    const auto tag = [this](const char* name, int value) { control(name)->setProperty("Tag", value); };
    // The controls of the two sound pages share their handlers; the Tag says the track.
    const char* const trackA[] = {"cbxPlayForegroundSound",      "cbxLoopForegroundSound",
                                  "btnPlayForegroundSound",      "btnChangeForegroundSound",
                                  "btnSetForegroundStart",       "tbForegroundVolume",
                                  "cbForegroundSoundFadeOption", "seForegroundSoundFadeTime"};
    // These are the same eight controls in the same order, under Track B's names.
    const char* const trackB[] = {"cbxPlayBackgroundSound",      "cbxLoopBackgroundSound",
                                  "btnPlayBackgroundSound",      "btnChangeBackgroundSound",
                                  "btnSetBackgroundStart",       "tbBackgroundVolume",
                                  "cbBackgroundSoundFadeOption", "seBackgroundSoundFadeTime"};
    // Track A is tagged 0 and Track B 1, the same numbering that SynchronizeSound uses for TrackA
    // and TrackB.
    for (const char* name : trackA)
        tag(name, 0);
    for (const char* name : trackB)
        tag(name, 1);
    // The day boxes: the bit of the schedule's day mask.
    const char* const days[] = {"cbxSun", "cbxMon", "cbxTue", "cbxWed", "cbxThu", "cbxFri", "cbxSat"};
    // The day boxes are tagged 0 for Sun through 6 for Sat.
    for (int d = 0; d < 7; ++d)
        tag(days[d], d);
    // The option controls the style sheet supplies while a "Use Style Sheet" box is checked.
    const char* const takenOver[] = {
        "cbTransition",     "cbPasses",           "cbxReversed",      "seMilliseconds",   "lblBlockWidth",
        "seBlockWidth",     "lblBlockHeight",     "seBlockHeight",    "lblDirection",     "cbDirection",
        "lblBandWidth",     "seBandWidth",        "lblSmoothing",     "seSmoothing",      "cbxPuzzle",
        "cbxDual",          "cbxElasticDst",      "cbxElasticSrc",    "cbxUnroll",        "cbxThreeD",
        "cbxSlideOut",      "cbxDistributedTime", "cbxUseSolidColor", "cbxReversedPass2", "cbColorPass2",
        "btnBackground",    "lbBackground",       "cbBrushStyle",     "cbxUseTexture",    "btnChangeTexture",
        "cbxTiled",         "btnImageBorder",     "lbImageBorder",    "seImageBorder",    "rgDuration",
        "seAdditional_Time"};
    // A tag of 1 marks a control that the style sheet takes over. The sound controls are absent
    // from this list, so no control's tag is written twice.
    for (const char* name : takenOver)
        tag(name, 1);
}
