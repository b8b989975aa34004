// The commands of the property pages that do more than write one property: the caption list and
// its Add, Edit, Delete and Show controls, the caption effects, the sound pages' Play a Sound,
// Change, Sample and fade controls, the background texture, the owner-drawn caption and brush
// lists, and applying parts of the style sheet to the selection.

#include "designer/PropertyTabs.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "designer/MixedStateControls.h"
#include "designer/SlideCaptionForm.h"
#include "model/Background.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "player/Sound.h"
#include "widgets/DialogService.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextLayout>

#include <algorithm>

namespace {

// The row height of the caption list, returned by TCaptionItemDelegate::sizeHint.
// drawWrappedElided fits as many lines as the row holds: with a 15-pixel line height, 32 / 15
// gives 2 lines.
constexpr int kCaptionItemHeight = 32;
// The sound output's buffer for a sample, in ms.
constexpr int kSampleBufferMs = 800;
// The fade time a fading track gets when it has none.
constexpr int kDefaultFadeTime = 4000;

// Filters are separated by ";;", and each is a label followed by its patterns in parentheses. The
// last one lets any file through.
const QString kSoundFilter = QStringLiteral(
    "Sound files (*.wav,*.mid,*.mp3,*.wma,*.ogg) (*.wav *.mid *.midi *.mp3 *.ogg *.wma);;WAV Files (*.wav);;"
    "MIDI Files (*.mid *.midi);;MP3 Files (*.mp3);;Ogg Vorbis Files (*.ogg);;"
    "Windows Media Audio (*.wma);;All Files (*)");

// The controls of the two sound pages, by track.
struct TTrackControls {
    // Each field is an object name passed to control().
    const char* PlayBox;
    const char* FileLabel;
    const char* Change;
    const char* Sample;
    const char* StartStop;
    const char* Volume;
    const char* FadeOption;
};
// Index 0 holds TrackA's controls and index 1 TrackB's, the same index that selectedTrack and the
// loop in connectCommands use.
constexpr TTrackControls kTrackControls[2] = {
    {"cbxPlayForegroundSound", "lblForegroundSoundFileName", "btnChangeForegroundSound",
     "btnPlayForegroundSound", "btnSetForegroundStart", "tbForegroundVolume", "cbForegroundSoundFadeOption"},
    {"cbxPlayBackgroundSound", "lblBackgroundSoundFileName", "btnChangeBackgroundSound",
     "btnPlayBackgroundSound", "btnSetBackgroundStart", "tbBackgroundVolume", "cbBackgroundSoundFadeOption"},
};

// The "Use Style Sheet" box of a slide part, by part.
const char* styleSheetBoxOf(int part) {
    // Parts without a box give nullptr, and ApplyStyleSheetPart then sets only the flags.
    switch (part) {
    case ssTransition:
        return "cbxStyleSheetTransition";
    case ssBackground:
        return "cbxStyleSheetBackground";
    case ssDuration:
        return "cbxStyleSheetDuration";
    case ssImageBorder:
        return "cbxStyleSheetImageBorder";
    default:
        return nullptr;
    }
}

// Tested against 1 << part in ApplyStyleSheetPart. The two masks share no bit (0xC3 & 0x3C is 0),
// so a part goes either into the slide's options or into its captions' flags, never both.
constexpr unsigned kSlideParts = 0xC3;
constexpr unsigned kCaptionParts = 0x3C;

TColor toTColor(const QColor& colour) {
    // Red goes in the low byte, green in the next and blue above them: QColor(255, 128, 0) becomes
    // 0x0080FF.
    return static_cast<TColor>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

// The font a font dialog gave, as a caption keeps it; the dialog has no colour, so the colour
// stays the one it started with.
TFontDesc fontDescOf(const QFont& font, TColor colour) {
    TFontDesc desc;
    desc.Name = font.family();
    // pointSize() is -1 for a font sized in pixels; such a font keeps TFontDesc's default size.
    desc.Size = font.pointSize() > 0 ? font.pointSize() : desc.Size;
    desc.Color = colour;
    if (font.bold())
        desc.Style.Include(fsBold);
    if (font.italic())
        desc.Style.Include(fsItalic);
    if (font.underline())
        desc.Style.Include(fsUnderline);
    if (font.strikeOut())
        desc.Style.Include(fsStrikeOut);
    return desc;
}

// Text drawn with word breaks, no prefix characters and an ellipsis where it does not fit: as many
// lines as the rectangle holds, the last one ending in "..." when text is left over.
void drawWrappedElided(QPainter& painter, const QRect& rect, QString text) {
    // Turns CR LF pairs into line separators, so the layout breaks lines where the caption does.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    const QFontMetrics metrics(painter.font());
    // At least one line is drawn, and a zero font height cannot divide by zero.
    const int lines = std::max(1, rect.height() / std::max(1, metrics.height()));
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    int y = rect.top();
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        QString shown = text.mid(line.textStart(), line.textLength());
        // On the last line that fits, when text is still left, the whole rest is joined onto one
        // line with spaces and cut to the width with an ellipsis. Three caption lines in a
        // two-line row show the first line, then the second and third joined and elided.
        if (n == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            shown = text.mid(line.textStart());
            shown.replace(QChar::LineSeparator, QLatin1Char(' '));
            shown = metrics.elidedText(shown, Qt::ElideRight, rect.width());
        }
        // The separator left at the end of a broken line is removed so it is not drawn as a glyph.
        shown.remove(QChar::LineSeparator);
        // drawText takes the baseline, hence the ascent added to the line's top.
        painter.drawText(QPoint(rect.left(), y + metrics.ascent()), shown);
        y += metrics.height();
    }
    layout.endLayout();
}

// The caption list's entries: each caption's display text over two lines of a 32-pixel row.
class TCaptionItemDelegate : public QAbstractItemDelegate {
public:
    explicit TCaptionItemDelegate(QComboBox* list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(list_->font());
        // The entry's Qt::UserRole holds a TPersistent pointer, as btnAdd_CaptionClick stores it.
        // An entry whose pointer is not a caption gets only the background.
        const auto* caption =
            dynamic_cast<const TSlideCaption*>(index.data(Qt::UserRole).value<const TPersistent*>());
        if (caption)
            drawWrappedElided(*painter, option.rect.adjusted(2, 0, -2, 0), caption->DisplayText());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kCaptionItemHeight};
    }

private:
    QComboBox* list_;
};

// The brush list's entries: each brush style's pattern on the slide's background colour (the
// list's "Color" property), drawn as a background of that style is drawn.
class TBrushItemDelegate : public QAbstractItemDelegate {
public:
    explicit TBrushItemDelegate(QComboBox* list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TBackground sample;
        // The list's "Color" property is set before the brush list is refreshed; the pattern is
        // drawn on that colour.
        sample.Color = static_cast<TColor>(list_->property("Color").toUInt());
        sample.Brush_Style = static_cast<TBrushStyle>(index.data(Qt::UserRole).toInt());
        const QRect rect = option.rect.adjusted(1, 1, -1, -1);
        painter->save();
        // The origin is moved to the cell because Draw takes only a width and height and draws
        // from (0, 0).
        painter->translate(rect.topLeft());
        sample.Draw(*painter, rect.width(), rect.height());
        painter->restore();
        // The frame is drawn after the pattern so it stays on top. Trimming the rect by one pixel
        // keeps its right and bottom edges inside the cell.
        if (option.state & QStyle::State_Selected) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Highlight));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 18};
    }

private:
    QComboBox* list_;
};

} // namespace

void TPropertyTabs::connectCommands() {
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    // The delegates are created with their combo box as parent, so each box owns its delegate.
    captions->setItemDelegate(new TCaptionItemDelegate(captions));
    auto* brushes = static_cast<QComboBox*>(control("cbBrushStyle"));
    brushes->setItemDelegate(new TBrushItemDelegate(brushes));

    // A generic lambda, so each handler may be any callable. The named control must be a button,
    // since it is cast to QAbstractButton.
    const auto onClick = [this](const char* name, auto handler) {
        connect(static_cast<QAbstractButton*>(control(name)), &QAbstractButton::clicked, this, handler);
    };
    onClick("cbxShow_Caption", [this] { cbxShow_CaptionClick(); });
    onClick("btnAdd_Caption", [this] { btnAdd_CaptionClick(); });
    onClick("btnEdit_Caption", [this] { btnEdit_CaptionClick(); });
    onClick("btnDelete_Caption", [this] { btnDelete_CaptionClick(); });
    for (int track = 0; track < 2; ++track) {
        const TTrackControls& c = kTrackControls[track];
        // track is captured by value, so each connection keeps its own track index, and one set of
        // handlers serves both sound pages.
        onClick(c.PlayBox, [this, track] { cbxPlayForegroundSoundClick(track); });
        onClick(c.Change, [this, track] { btnChangeForegroundSoundClick(track); });
        onClick(c.Sample, [this, track] { btnPlayForegroundSoundClick(track); });
        // QComboBox::activated fires only on the user's choice, not on setCurrentIndex, so
        // refreshing the page does not run this handler.
        connect(static_cast<QComboBox*>(control(c.FadeOption)), &QComboBox::activated, this,
                [this, track] { cbForegroundSoundFadeOptionChange(track); });
    }
    onClick("cbxUseTexture", [this] { cbxUseTextureClick(); });
    onClick("btnChangeTexture", [this] { btnChangeTextureClick(); });
}

TSlideSound* TPropertyTabs::selectedTrack(int track) const {
    TSlide* slide = firstSelected();
    if (!slide)
        return nullptr;
    // Only the first selected slide is used: 0 gives TrackA, and any other value TrackB.
    return track == 0 ? &slide->TrackA : &slide->TrackB;
}

const TPropertyBinding* TPropertyTabs::bindingOf(const char* name) const {
    // A linear search by control name. It returns the first match, or nullptr when no binding
    // names the control.
    for (const TPropertyBinding& binding : PropertyBindings())
        if (qstrcmp(binding.Control, name) == 0)
            return &binding;
    return nullptr;
}

// ---- Captions ----

bool TPropertyTabs::EditCaption(TSlideCaption& Caption, QWidget* parent) {
    TSlideShow* show = show_.Get();
    if (!show)
        return false;
    // Without a parent the dialog is shown over the window holding the tabs. The show's StyleSheet
    // is passed along with the caption.
    const bool ok = EditCaptionDialog(parent ? parent : window(), Caption, show->StyleSheet);
    if (ok)
        show->Modified = true;
    // Runs whether or not the dialog was accepted.
    updateControlStates();
    return ok;
}

void TPropertyTabs::cbxShow_CaptionClick() {
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    TSlide* slide = firstSelected();
    const int index = captions->currentIndex();
    // The list's entries follow the order of the first slide's Captions, so the combo index
    // doubles as the index into Captions. It is checked against both before use.
    if (slide && index >= 0 && index < static_cast<int>(slide->Captions.size())) {
        slide->Captions[static_cast<std::size_t>(index)]->Visible =
            static_cast<QAbstractButton*>(control("cbxShow_Caption"))->isChecked();
        show_.Get()->Modified = true;
        emit SlidesChanged();
    }
    updateControlStates();
}

void TPropertyTabs::btnEdit_CaptionClick() {
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    TSlide* slide = firstSelected();
    const int index = captions->currentIndex();
    if (!slide || index < 0 || index >= static_cast<int>(slide->Captions.size()))
        return;
    TSlideCaption& caption = *slide->Captions[static_cast<std::size_t>(index)];
    if (EditCaption(caption)) {
        // The entry's text is rebuilt from the edited lines, although the delegate draws
        // DisplayText().
        captions->setItemText(index, caption.Lines.join(QLatin1Char('\n')));
        emit SlidesChanged();
    }
    captions->update();
}

void TPropertyTabs::btnAdd_CaptionClick() {
    TSlide* slide = firstSelected();
    if (!slide)
        return;
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    auto caption = std::make_unique<TSlideCaption>();
    if (EditCaption(*caption)) {
        // The measured width is clamped into the range of int16_t: a width of 40000 is stored as
        // 32767, and a negative one as 0.
        caption->CaptionWidth = static_cast<std::int16_t>(std::clamp(caption->TextWidth(), 0, 32767));
        {
            // Blocks the list's signals so selecting the new entry does not run the selection
            // handler before the caption is in slide->Captions. cbCaptionsClick is called
            // explicitly once it is.
            const QSignalBlocker quiet(captions);
            captions->addItem(caption->Lines.join(QLatin1Char('\n')),
                              QVariant::fromValue(static_cast<const TPersistent*>(caption.get())));
            captions->setCurrentIndex(captions->count() - 1);
        }
        slide->Captions.push_back(std::move(caption));
        cbCaptionsClick();
        emit SlidesChanged();
    }
    captions->update();
    updateControlStates();
}

void TPropertyTabs::btnDelete_CaptionClick() {
    auto* captions = static_cast<QComboBox*>(control("cbCaptions"));
    TSlide* slide = firstSelected();
    const int index = captions->currentIndex();
    if (!slide || index < 0 || index >= static_cast<int>(slide->Captions.size()))
        return;
    const TSlideCaption& caption = *slide->Captions[static_cast<std::size_t>(index)];
    const QString text =
        QStringLiteral("Do you really want to delete the caption:\r") + caption.DisplayText();
    // No is the default button, and any answer other than Yes leaves the caption.
    if (MessageDlg(QStringLiteral("Confirm delete"), text, mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
        return;
    {
        const QSignalBlocker quiet(captions);
        // The entry and the caption are removed at the same index, which keeps the list and
        // Captions in step. Signals are blocked so the selection handler does not run in between.
        captions->removeItem(index);
        slide->Captions.erase(slide->Captions.begin() + index);
        show_.Get()->Modified = true;
        // The previous entry is selected. Deleting the first entry leaves no selection (-1), even
        // when other captions remain.
        captions->setCurrentIndex(index > 0 ? index - 1 : -1);
    }
    cbCaptionsClick();
    emit SlidesChanged();
    updateControlStates();
    captions->update();
}

void TPropertyTabs::CaptionFont1Click() {
    const TSlide* first = firstSelected();
    TSlideShow* show = show_.Get();
    if (!first || !show)
        return;
    // The dialog starts from the first selected slide's first caption, or from a new caption's
    // font when that slide has none.
    const TFontDesc start = first->Captions.empty() ? TSlideCaption().Font : first->Captions.front()->Font;
    TFontDialogRequest request;
    request.Font = ToQFont(start);
    QFont chosen = request.Font;
    if (DialogService().ChooseFont(window(), request, chosen)) {
        show->Modified = true;
        // Every caption of every selected slide gets this same description, including the starting
        // colour.
        const TFontDesc font = fontDescOf(chosen, start.Color);
        for (TSlide* slide : selectedSlides())
            for (auto& caption : slide->Captions)
                caption->Font = font;
        emit SlidesChanged();
    }
    updateControlStates();
}

void TPropertyTabs::CaptionColor1Click() {
    const TSlide* first = firstSelected();
    TSlideShow* show = show_.Get();
    if (!first || !show)
        return;
    TColorDialogRequest request;
    // Starts from white when the first slide has no captions. On cancel nothing changes and the
    // show is not marked.
    request.Color = toQColor(first->Captions.empty() ? clWhite : first->Captions.front()->BackColor);
    QColor chosen = request.Color;
    if (DialogService().ChooseColor(window(), request, chosen)) {
        show->Modified = true;
        for (TSlide* slide : selectedSlides())
            for (auto& caption : slide->Captions)
                caption->BackColor = toTColor(chosen);
        emit SlidesChanged();
    }
    updateControlStates();
}

void TPropertyTabs::CaptionMatchBackground1Click() {
    TSlideShow* show = show_.Get();
    if (!show)
        return;
    // The show is marked modified even when no selected slide has captions.
    show->Modified = true;
    for (TSlide* slide : selectedSlides())
        for (auto& caption : slide->Captions)
            caption->BackColor = slide->Background.Color;
    emit SlidesChanged();
    updateControlStates();
}

// ---- Sound tracks ----

bool TPropertyTabs::PickSoundFile(int track) {
    TSlideSound* sound = selectedTrack(track);
    TSlideShow* show = show_.Get();
    if (!sound || !show)
        return false;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Pick a Sound File");
    request.Filter = kSoundFilter;
    // The dialog opens on the track's current file; failing that, on the show's folder; otherwise
    // it starts wherever the dialog chooses.
    if (!sound->FileName.isEmpty()) {
        request.Folder = QFileInfo(sound->FileName).absolutePath();
        request.FileName = sound->FileName;
    } else if (!show->FileName.isEmpty()) {
        request.Folder = QFileInfo(show->FileName).absolutePath();
    }
    QStringList files;
    // A cancelled dialog or an empty first name returns false without touching the track. Only the
    // first chosen file is used.
    if (!DialogService().OpenFileNames(window(), request, files) || files.isEmpty() ||
        files.constFirst().isEmpty()) {
        updateControlStates();
        return false;
    }
    const QString name = files.constFirst();
    // Modified only when the name differs. The start and stop points are reset to 0 even when the
    // same file is picked again.
    show->Modified = show->Modified || name != sound->FileName;
    sound->FileName = name;
    sound->StartPoint = 0;
    sound->StopPoint = 0;
    static_cast<QLabel*>(control(kTrackControls[track].FileLabel))->setText(sound->FileNamePart());
    updateControlStates();
    return true;
}

void TPropertyTabs::btnChangeForegroundSoundClick(int track) {
    if (PickSoundFile(track))
        emit SlidesChanged();
}

void TPropertyTabs::cbxPlayForegroundSoundClick(int track) {
    TSlideSound* sound = selectedTrack(track);
    TSlideShow* show = show_.Get();
    if (!sound || !show)
        return;
    const TTrackControls& c = kTrackControls[track];
    auto* box = static_cast<TMixedCheckBox*>(control(c.PlayBox));
    bool checked = box->isChecked();
    // Checking the box with no file opens the picker, and cancelling it leaves the box unchecked.
    // The blocker keeps SetState from running this handler again.
    if (checked && sound->FileName.isEmpty()) {
        checked = PickSoundFile(track);
        const QSignalBlocker quiet(box);
        box->SetState(checked);
    }
    // An unchecked track shows no file name, though FileName itself is kept.
    static_cast<QLabel*>(control(c.FileLabel))->setText(checked ? sound->FileNamePart() : QString());
    show->Modified = show->Modified || checked != sound->Play_Sound;
    sound->Play_Sound = checked;
    // The window's rules enable the track's Change, Sample and Start/Stop buttons by the box.
    emit SlidesChanged();
    updateControlStates();
}

void TPropertyTabs::btnPlayForegroundSoundClick(int track) {
    const TSlideSound* sound = selectedTrack(track);
    if (!sound)
        return;
    // A new sample replaces the one still playing.
    sample_.reset();
    // Called before each sample with an 800 ms buffer, so a sample can play even if no sound was
    // played before.
    InitSoundSystem(kSampleBufferMs);
    const QString failed =
        QStringLiteral("File ") + sound->FileName + QStringLiteral(" could not be played.");
    // Without a sound device no file plays: that, not the file, is what the user must fix.
    if (!SoundSystemStarted) {
        ErrorBox(QStringLiteral("Playback Error"),
                 failed + QStringLiteral("\rNo sound device is available."));
        return;
    }
    // The sample is kept in sample_ so it goes on playing after this returns. On failure the local
    // pointer frees it and sample_ stays empty from the reset above.
    auto sample = std::make_unique<TSound>(sound->FileName, 0);
    if (!sample->Open() || !sample->Play(sound->Volume, 0, false, SampleMilliseconds)) {
        ErrorBox(QStringLiteral("Playback Error"), failed + QStringLiteral("\rThe file may not be on disk."));
        return;
    }
    sample_ = std::move(sample);
}

void TPropertyTabs::cbForegroundSoundFadeOptionChange(int track) {
    TSlideShow* show = show_.Get();
    if (!show || selection_.isEmpty())
        return;
    const TTrackControls& c = kTrackControls[track];
    const int option = static_cast<QComboBox*>(control(c.FadeOption))->currentIndex();
    // -1 means the box has no current entry; nothing is written then.
    if (option < 0)
        return;
    const TSlidePart part = track == 0 ? TSlidePart::TrackA : TSlidePart::TrackB;
    bool changed = writeOrdinal("FadeOption", part, -1, option);
    // The volume bar's own change handler writes the new volume to every selected slide.
    auto* volume = static_cast<QSlider*>(control(c.Volume));
    // The volume bar jumps to its maximum for a fade-up and its minimum for a fade-down; any other
    // option leaves it where it is.
    if (option == foFadeUp)
        volume->setValue(volume->maximum());
    else if (option == foFadeDown)
        volume->setValue(volume->minimum());

    bool defaulted = false;
    // Every selected slide's track with no positive fade time gets 4000 ms. With fade times of 0
    // and 2500, only the first slide changes, and one message covers all of them.
    for (TSlide* slide : selectedSlides()) {
        TSlideSound& sound = track == 0 ? slide->TrackA : slide->TrackB;
        if (sound.FadeTime <= 0) {
            sound.FadeTime = kDefaultFadeTime;
            defaulted = true;
        }
    }
    if (defaulted) {
        show->Modified = true;
        changed = true;
        MessageDlg(QStringLiteral("Warning"),
                   QStringLiteral("One or more fade times have been set to a default value"), mtInformation,
                   {mbOK});
        ImageListBoxClick();
    }
    if (changed)
        emit SlidesChanged();
}

// ---- Texture ----

void TPropertyTabs::cbxUseTextureClick() {
    TSlideShow* show = show_.Get();
    TSlide* slide = firstSelected();
    if (!show || !slide)
        return;
    auto* box = static_cast<TMixedCheckBox*>(control("cbxUseTexture"));
    // Written to every selected slide before the texture check, so the box takes effect even if
    // the picker below is cancelled.
    bool changed = writeOrdinal("Use_Texture", TSlidePart::Background, -1, box->isChecked() ? 1 : 0);
    // Only the first selected slide's texture decides whether the picker opens.
    if (box->isChecked() && slide->Background.Texture.isEmpty()) {
        btnChangeTextureClick();
        if (slide->Background.Texture.isEmpty()) {
            {
                const QSignalBlocker quiet(box);
                box->SetState(false);
            }
            // The box is now unchecked, so the nested call writes 0 for Use_Texture, skips this
            // branch and emits SlidesChanged itself; the recursion goes one level deep.
            cbxUseTextureClick();
            return;
        }
    }
    ImageListBoxClick();
    if (changed)
        emit SlidesChanged();
}

void TPropertyTabs::btnChangeTextureClick() {
    TSlideShow* show = show_.Get();
    TSlide* slide = firstSelected();
    if (!show || !slide)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Choose an Image File for Texture");
    request.Filter = QStringLiteral("Bitmap files (*.bmp)");
    QStringList files;
    // A cancelled dialog or an empty name returns with nothing changed.
    if (!DialogService().OpenFileNames(window(), request, files) || files.isEmpty() ||
        files.constFirst().isEmpty())
        return;
    const QString file = files.constFirst();
    // The suffix is lowercased and compared with ".bmp". "wall.BMP" passes, while "wall.png", or
    // "wall" with no suffix (giving "."), is refused.
    if (QLatin1Char('.') + QFileInfo(file).suffix().toLower() != QLatin1String(".bmp")) {
        ErrorBox(QStringLiteral("Please choose a bitmap"),
                 QStringLiteral("The texture file must be a bitmap."));
        return;
    }
    // Only the first selected slide gets the texture.
    slide->Background.Texture = file;
    static_cast<QLabel*>(control("lbTexture"))->setText(QFileInfo(file).fileName());
    show->Modified = true;
    emit SlidesChanged();
}

// ---- Style sheet parts ----

void TPropertyTabs::ApplyStyleSheetPart(int part) {
    TSlideShow* show = show_.Get();
    // Parts outside 0..ssImageBorder are ignored; this keeps 1u << part within the masks' range.
    if (!show || part < 0 || part > ssImageBorder)
        return;
    const auto bit = static_cast<TStyleSheetOptions>(part);
    const unsigned mask = 1u << part;
    for (TSlide* slide : selectedSlides()) {
        if (mask & kSlideParts) {
            // Modified only when some slide or caption lacked the flag. Including a flag that is
            // already there changes nothing.
            show->Modified = show->Modified || !slide->Style_Sheet_Options.Contains(bit);
            slide->Style_Sheet_Options.Include(bit);
        }
        if (mask & kCaptionParts) {
            for (auto& caption : slide->Captions) {
                show->Modified = show->Modified || !caption->OwnStyleFlags.Contains(bit);
                caption->OwnStyleFlags.Include(bit);
            }
        }
    }
    ImageListBoxClick();
    emit SlidesChanged();
    // Checking the page's box runs its handler, which writes the same bit and refreshes the pages.
    if (const char* name = styleSheetBoxOf(part)) {
        auto* box = static_cast<TMixedCheckBox*>(control(name));
        {
            const QSignalBlocker quiet(box);
            box->SetState(true);
        }
        // With no binding for the box, the box is only checked, without running its handler.
        if (const TPropertyBinding* binding = bindingOf(name))
            styleSheetBoxClick(*binding);
    }
}
