/*
 * Runs a dialog that times a show's slides against one sound track: the user plays the sound and
 * presses Advance each time the next slide should appear, and each press writes the sound position
 * and a sound-sync duration rule into the slide on show in the work show. The strip's current row
 * is the slide on show, and state_ moves from Ready through Playing and Paused to Done; each
 * button handler checks state_ first. ShowSlide displays prepared_, which Prepare composes one
 * slide ahead, so a slide must be prepared before it is shown. A backup copy taken when the dialog
 * is shown lets Back Up restore a slide's earlier timing, and Done closes the sound, gives the
 * last slide the sound-ended rule and enables OK and Cancel.
 */
#include "designer/SoundSyncForm.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "compose/DrawSlideListItem.h"
#include "compose/ImageControl.h"
#include "compose/RenderSlide.h"
#include "compose/TransitionRun.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "model/StoredPath.h"
#include "model/TransitionUnit.h"
#include "player/PlayerClock.h"
#include "player/Sound.h"
#include "widgets/CustomForms.h"
#include "widgets/FormPieces.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// btnPauseClick compares the button's text with these captions to choose Pause or Resume, so the
// caption is the button's mode.
const QString kPauseCaption = QStringLiteral("&Pause");
const QString kResumeCaption = QStringLiteral("&Resume");

// Layout of the client area. The strip, the progress bar, the slide panel and the column of
// buttons with the instructions below them follow the client size (resizeEvent).
constexpr int kMargin = 10;
constexpr int kFileNameTop = 8;
constexpr int kFileNameHeight = 16;
constexpr int kDesignStripHeight = 80;
constexpr int kProgressHeight = 16;
constexpr int kGap = 6;
constexpr int kButtonColumnWidth = 200;
constexpr int kButtonWidth = 95;
constexpr int kButtonHeight = 25;
constexpr int kButtonRowStep = 31;
constexpr int kCanvasInset = 8; // SlideCanvas's left and top inside Panel1
constexpr int kInstructionPixels = 13;

// The strip's columns are as wide as a thumbnail and its frame.
constexpr int kColumnExtra = 16;
// An item is two text lines, the thumbnail and this much tall; the strip is kStripExtra taller
// than an item, e.g. thumbnail 64 and text height 14 give items 80 wide and 114 tall in a strip
// 122 tall.
constexpr int kItemExtra = 22;
constexpr int kStripExtra = 8;

// Track 0 maps to the fore rule and any other number to the back rule, e.g. syncRule(1) gives
// sdBackSoundSync.
TSlideDurationType syncRule(std::uint8_t track) {
    return track == 0 ? sdForeSoundSync : sdBackSoundSync;
}

TSlideDurationType endRule(std::uint8_t track) {
    return track == 0 ? sdForeSoundEnded : sdBackSoundEnded;
}

// Texts keep the line breaks of the instructions ("\r") as a label shows them.
QString labelText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The system colour of selected cells.
constexpr TColor kHighlight = clSystemColor | 13;

} // namespace

// Each "\r" becomes a line break through labelText when setInstruction shows the text.
const QString TSoundSyncForm::kReadyInstruction = QStringLiteral("Press Play when you're ready to start.");
const QString TSoundSyncForm::kAdvanceInstruction =
    QStringLiteral("Click Advance when the sound reaches the point where you want to advance to the next "
                   "slide.\rClick Pause to take a break.\rClick Done when you reach the slide which should "
                   "remain until the sound ends, or just to stop.");
const QString TSoundSyncForm::kWaitInstruction =
    QStringLiteral("Please wait until the transition is complete.");
const QString TSoundSyncForm::kResumeInstruction =
    QStringLiteral("Click Resume to Continue or Done to stop.\rClick Back Up to resume at a previous slide.");
const QString TSoundSyncForm::kDoneInstruction =
    QStringLiteral("The sound being synchronized ends with the current slide.\rClick Ok to accept your "
                   "changes, or Cancel to discard them.");

// Draws the strip's items as the slide grid draws its cells: the work show's slide with its
// thumbnail, name, number and sound marks, on the button face.
class TSoundSyncForm::StripDelegate final : public QStyledItemDelegate {
public:
    // The form is the delegate's QObject parent, so Qt deletes the delegate with the form.
    explicit StripDelegate(TSoundSyncForm& form) : QStyledItemDelegate(&form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // When workSlide gives null for the row, nothing is drawn.
        const TSlide* slide = form_.workSlide(index.row());
        if (!slide)
            return;
        // The cell is the item's own height, whatever height the row gives it.
        const QRect r(option.rect.topLeft(), QSize(form_.columnWidth_, form_.itemHeight_));
        // The slide on show stands out as a selected cell of the slide grid does, although the
        // strip itself is disabled (it only shows).
        const bool current = index.row() == form_.CurrentIndex();
        // Saving and restoring keeps this cell's brush from reaching the next item painted.
        painter->save();
        painter->setBrush(toQColor(current ? kHighlight : clBtnFace));
        // The TRect's right and bottom are left plus width and top plus height.
        DrawSlideListItem(*painter, slide, index.row(), form_.workShow_->StyleSheet, current,
                          TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Matches the grid size FormShow sets, so every column is the same width and setTopIndex
        // can scroll by whole columns.
        return QSize(form_.columnWidth_, form_.itemHeight_);
    }

private:
    TSoundSyncForm& form_;
};

// Every button starts disabled except Play and Cancel, the two that work in the Ready state; the
// timer comes from clock when one is given, otherwise from the system clock.
TSoundSyncForm::TSoundSyncForm(QWidget* parent, TPlayerClock* clock) : QDialog(parent) {
    setObjectName(QStringLiteral("SoundSyncForm"));
    setWindowTitle(QStringLiteral("Sound Synchronization"));
    setProperty("HelpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    ThumbnailStrip = new TNoScrolllistbox(this);
    ThumbnailStrip->setObjectName(QStringLiteral("ThumbnailStrip"));

    pbSoundPassed = new QProgressBar(this);
    pbSoundPassed->setObjectName(QStringLiteral("pbSoundPassed"));
    pbSoundPassed->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar show a busy indicator until FormShow sets the sound's
    // range.
    pbSoundPassed->setRange(0, 0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SlideCanvas = new TImage(Panel1);
    SlideCanvas->setObjectName(QStringLiteral("SlideCanvas"));
    SlideCanvas->move(kCanvasInset, kCanvasInset);
    // The canvas stays hidden until Play.
    SlideCanvas->hide();

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setEnabled(false);
        return b;
    };
    btnPlay = button("btnPlay", QStringLiteral("&Play"));
    btnPause = button("btnPause", kPauseCaption);
    btnAdvance = button("btnAdvance", QStringLiteral("&Advance"));
    btnBackup = button("btnBackup", QStringLiteral("&Back Up"));
    btnDone = button("btnDone", QStringLiteral("&Done"));
    btnOk = button("btnOk", QStringLiteral("OK"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    btnPlay->setEnabled(true);
    btnCancel->setEnabled(true);

    lblInstruction = new QLabel(this);
    lblInstruction->setObjectName(QStringLiteral("lblInstruction"));
    lblInstruction->setWordWrap(true);
    lblInstruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont instructionFont = lblInstruction->font();
    instructionFont.setPixelSize(kInstructionPixels);
    lblInstruction->setFont(instructionFont);

    Timer1 = (clock ? *clock : TPlayerClock::System()).CreateTimer();
    Timer1->SetInterval(kTimerInterval);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    FormCreate();
    connectHandlers();
    resize(kClientWidth, kClientHeight);
    CentreOnScreen(*this);
}

TSoundSyncForm::~TSoundSyncForm() {
    // The track goes first: it must not call back into a half-destroyed dialog.
    sound_.reset();
    // The timer goes after the sound, so no tick can run against a track that is half freed.
    Timer1.reset();
}

void TSoundSyncForm::FormCreate() {
    thumbnails_ = std::make_unique<TImageList>();
    workShow_ = std::make_unique<TSlideShow>(nullptr, thumbnails_.get());
    // A working copy takes no number from the new, unnamed shows.
    TSlideShow::GiveBackShowNumber();

    // Only the height lasts: layoutControls sets left, top and width but keeps the strip's height,
    // which FormShow later sets from the thumbnail size.
    ThumbnailStrip->setGeometry(48, 40, 580, kDesignStripHeight);
    ThumbnailStrip->setFrameShape(QFrame::NoFrame);
    // Being disabled, the strip takes no clicks; its current row changes only through setCurrent.
    ThumbnailStrip->setEnabled(false); // it only shows
    ThumbnailStrip->setSelectionMode(QAbstractItemView::SingleSelection);
    ThumbnailStrip->setFlow(QListView::LeftToRight);
    ThumbnailStrip->setWrapping(false);
    ThumbnailStrip->setUniformItemSizes(true);
    ThumbnailStrip->setSpacing(0);
    ThumbnailStrip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Auto scroll is off so setting the current row never scrolls; scrolling goes through
    // setTopIndex, whose pixel position relies on per-pixel scrolling.
    ThumbnailStrip->setAutoScroll(false);
    QPalette palette = ThumbnailStrip->palette();
    // The Disabled group needs the colour too, because the strip is always disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, toQColor(clBtnFace));
    ThumbnailStrip->setPalette(palette);
    ThumbnailStrip->setItemDelegate(new StripDelegate(*this));

    setInstruction(kReadyInstruction);
}

void TSoundSyncForm::connectHandlers() {
    connect(btnPlay, &QPushButton::clicked, this, &TSoundSyncForm::btnPlayClick);
    connect(btnPause, &QPushButton::clicked, this, &TSoundSyncForm::btnPauseClick);
    connect(btnAdvance, &QPushButton::clicked, this, &TSoundSyncForm::btnAdvanceClick);
    connect(btnBackup, &QPushButton::clicked, this, &TSoundSyncForm::btnBackupClick);
    connect(btnDone, &QPushButton::clicked, this, &TSoundSyncForm::Done);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Only the fields are copied; the track itself is not kept.
void TSoundSyncForm::SetTrack(const TSlideSound& track) {
    trackFileName_ = track.FileName;
    trackStartPoint_ = track.StartPoint;
    trackStopPoint_ = track.StopPoint;
    trackNumber_ = track.TrackNumber;
}

int TSoundSyncForm::CurrentIndex() const {
    // -1 while no row has been made current.
    return ThumbnailStrip->currentRow();
}

TSlide* TSoundSyncForm::workSlide(int index) const {
    return workShow_->Slides().Slide(index);
}

TSlideSound& TSoundSyncForm::workTrack(TSlide& slide) const {
    // Number 0 edits TrackA and any other number TrackB, the same choice syncRule and endRule
    // make.
    return trackNumber_ == 0 ? slide.TrackA : slide.TrackB;
}

bool TSoundSyncForm::advanceAllowed() const {
    // E.g. with startIndex_ 2 and endIndex_ 5, Advance is allowed on slides 2, 3 and 4; from 4 it
    // moves to 5 and calls Done.
    return CurrentIndex() < endIndex_;
}

void TSoundSyncForm::setInstruction(const QString& text) {
    lblInstruction->setText(labelText(text));
}

// ---- Showing ----

void TSoundSyncForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only; later shows, such as after a minimize, do nothing
    // more.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TSoundSyncForm::FormShow() {
    const TSlideList& slides = workShow_->Slides();
    const int thumbnailSize = workShow_->ThumbnailSize;

    // The strip: one column per slide, each as tall as a slide grid cell.
    QFont stripFont(QStringLiteral("Arial"));
    stripFont.setPointSize(8);
    ThumbnailStrip->setFont(stripFont);
    // E.g. thumbnails 64 and a text height 14 give columns 80 wide and items 114 tall.
    const int textHeight = QFontMetrics(stripFont).height();
    columnWidth_ = thumbnailSize + kColumnExtra;
    itemHeight_ = 2 * textHeight + thumbnailSize + kItemExtra;
    ThumbnailStrip->setGridSize(QSize(columnWidth_, itemHeight_));
    ThumbnailStrip->resize(ThumbnailStrip->width(), itemHeight_ + kStripExtra);
    ThumbnailStrip->clear();
    for (int i = 0; i < slides.Count(); ++i)
        ThumbnailStrip->addItem(slides.Text(i));

    // The start slide's copy of the track plays once: the slides are timed against one pass.
    if (TSlide* start = workSlide(startIndex_))
        workTrack(*start).Loop = false;

    // The range ends before the next slide that starts a sound of its own on the same track.
    endIndex_ = slides.Count() - 1;
    for (int i = startIndex_ + 1; i < slides.Count(); ++i) {
        if (workTrack(*slides.Slide(i)).Play_Sound) {
            endIndex_ = i - 1;
            break;
        }
    }

    InitSoundSystem(kSoundBufferMs);
    lblFileName->setText(StoredFileName(trackFileName_));
    // The sound opens on the same track number as the slide track edited.
    sound_ = std::make_unique<TSound>(ResolveStoredPath(trackFileName_), trackNumber_);
    if (!sound_->Open()) {
        // The box comes once the dialog is on screen; then it closes with Cancel.
        QMetaObject::invokeMethod(this, &TSoundSyncForm::soundOpenFailed, Qt::QueuedConnection);
        // Returning here skips the resize and the backup copy, so backupShow_ stays null;
        // soundOpenFailed then rejects.
        return;
    }
    // A StopMs of 0 or less leaves the range 0 to 0, the busy indicator.
    pbSoundPassed->setRange(0, std::max(sound_->StopMs, 0));
    pbSoundPassed->setValue(0);

    // The window grows or shrinks by the thumbnails' difference from kDesignThumbnailSize, e.g. 20
    // px larger thumbnails make it 20 px taller.
    resize(width(), height() + thumbnailSize - kDesignThumbnailSize);
    layoutControls(); // the strip is taller now, whether or not the window grew

    // Taken after the start slide's Loop change and before any Advance, the backup holds each
    // slide's timing as it stood when the dialog opened.
    backupShow_ = std::make_unique<TSlideShow>();
    TSlideShow::GiveBackShowNumber();
    backupShow_->AssignShow(*workShow_, false);

    // Laying out the items now gives the scroll bar its range before setTopIndex sets a value,
    // which the bar clamps to that range.
    ThumbnailStrip->doItemsLayout();
    setCurrent(startIndex_);
    setTopIndex(startIndex_);
}

// Also reached when Play fails, not only when opening fails; in both cases the box is followed by
// a reject.
void TSoundSyncForm::soundOpenFailed() {
    QString text = QStringLiteral("File ") + trackFileName_ + QStringLiteral(" could not be opened.") +
                   QStringLiteral("\r") + QStringLiteral("The file may not be on disk.");
    // The track's own reason is added only when it has one.
    if (sound_ && !sound_->OpenError().isEmpty())
        text += QStringLiteral("\r") + sound_->OpenError();
    MessageDlg(QStringLiteral("Sound Open Error"), text, mtError, {mbOK});
    reject();
}

void TSoundSyncForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

void TSoundSyncForm::layoutControls() {
    const int w = width();
    const int h = height();
    lblFileName->setGeometry(0, kFileNameTop, w, kFileNameHeight);
    const int stripTop = kFileNameTop + kFileNameHeight + kMargin;
    ThumbnailStrip->setGeometry(kMargin, stripTop, std::max(w - 12, 1), ThumbnailStrip->height());
    // E.g. a strip 684 wide with 80 px columns gives 8 whole columns; a strip narrower than one
    // column still counts 1.
    columns_ = std::max(ThumbnailStrip->width() / std::max(columnWidth_, 1), 1);
    const int progressTop = stripTop + ThumbnailStrip->height() + kGap;
    pbSoundPassed->setGeometry(ThumbnailStrip->x(), progressTop, ThumbnailStrip->width(), kProgressHeight);

    // Everything below the progress bar starts at this top; the buttons sit in a column
    // kButtonColumnWidth wide at the right, and the panel fills the rest.
    const int panelTop = progressTop + kProgressHeight + kGap + 2;
    const int buttonsLeft = w - kButtonColumnWidth - kMargin;
    Panel1->setGeometry(kMargin, panelTop, std::max(buttonsLeft - 2 * kMargin, 1),
                        std::max(h - panelTop - kMargin, 1));
    // The canvas takes the show's shape inside the panel's margin.
    const QRect bounds(kCanvasInset, kCanvasInset, Panel1->width() - 2 * kCanvasInset,
                       Panel1->height() - 2 * kCanvasInset);
    SlideCanvas->setGeometry(FitToAspect(workShow_->DesignSize, bounds));

    // Four rows of up to two buttons, kButtonRowStep apart from the panel's top; Done stands
    // alone, and the instructions fill the space under the last row.
    QPushButton* const rows[][2] = {
        {btnPlay, btnPause}, {btnAdvance, btnBackup}, {btnDone, nullptr}, {btnOk, btnCancel}};
    int y = panelTop;
    for (const auto& row : rows) {
        for (int c = 0; c < 2; ++c)
            if (row[c])
                row[c]->setGeometry(buttonsLeft + c * (kButtonWidth + kMargin), y, kButtonWidth,
                                    kButtonHeight);
        y += kButtonRowStep;
    }
    lblInstruction->setGeometry(buttonsLeft, y + kGap, kButtonColumnWidth,
                                std::max(h - y - kGap - kMargin, 1));
    // The scroll position is set again because a new strip width can change the scroll bar's range
    // and clamp the old value.
    setTopIndex(topIndex_);
}

// Esc closes like Cancel, and only while Cancel can be pressed.
void TSoundSyncForm::keyPressEvent(QKeyEvent* event) {
    // With Cancel disabled, Esc is swallowed; otherwise QDialog handles it, closing with Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !btnCancel->isEnabled()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSoundSyncForm::done(int result) {
    // The timer stops before the sound is freed; afterwards Timer1Timer and AbortQuery see a null
    // sound_ and leave the bar as it is.
    Timer1->SetEnabled(false);
    // Freeing the track closes it quietly: no end callback reaches the closing dialog.
    sound_.reset();
    QDialog::done(result);
}

// ---- The strip ----

void TSoundSyncForm::setCurrent(int index) {
    ThumbnailStrip->setCurrentRow(index);
    // Only a move back past the first visible column scrolls here; scrolling forward is done by
    // btnAdvanceClick.
    if (index >= 0 && index < topIndex_)
        setTopIndex(index);
    // The viewport is repainted so the delegate moves the highlight to the new current row.
    ThumbnailStrip->viewport()->update();
}

void TSoundSyncForm::setTopIndex(int index) {
    topIndex_ = std::max(index, 0);
    // The scroll position is in pixels, e.g. index 3 with 80 px columns gives 240.
    ThumbnailStrip->horizontalScrollBar()->setValue(topIndex_ * columnWidth_);
}

// ---- Composing and showing slides ----

void TSoundSyncForm::Prepare(int index) {
    const TSlide* slide = workSlide(index);
    const QSize size = SlideCanvas->size();
    // With no slide, or a canvas of no size, prepared_ is a null image and ShowSlide shows black.
    if (!slide || size.isEmpty()) {
        prepared_ = QImage();
        return;
    }
    // Rendering works on a separate TSlide built by ApplyStyleSheet, not on the work slide.
    TSlide copy;
    copy.ApplyStyleSheet(*slide, workShow_->StyleSheet, false);
    prepared_ = QImage(size, QImage::Format_RGB32);
    prepared_.fill(Qt::black);
    preparedArea_ = TRect{};
    // A spacer shows as a hatched frame and leaves preparedArea_ empty.
    if (copy.Spacer) {
        QPainter painter(&prepared_);
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(Qt::white, Qt::BDiagPattern));
        painter.drawRect(prepared_.rect().adjusted(0, 0, -1, -1));
        return;
    }
    copy.RenderSlide(prepared_, nullptr, rsDrawAll, nullptr);
    preparedArea_ = copy.ChangedArea;
}

void TSoundSyncForm::ShowSlide(bool WithTransition) {
    const int current = CurrentIndex();
    const TSlide* slide = workSlide(current);
    if (!slide)
        return;
    TSlide copy;
    copy.ApplyStyleSheet(*slide, workShow_->StyleSheet, false);
    // The transition animates the area the composition at the canvas's size changed.
    copy.ChangedArea = prepared_.size() == SlideCanvas->size() ? preparedArea_ : TRect{};

    QImage bitmap(SlideCanvas->size(), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    if (!prepared_.isNull()) {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The prepared image is scaled to the canvas, which matters only when their sizes differ.
        painter.drawImage(bitmap.rect(), prepared_);
    }

    if (WithTransition && !copy.Spacer) {
        // A Pan would travel across a picture larger than the canvas, which this small view
        // does not compose: it is shown as a Slide here, and the slide keeps its Pan.
        TTransition shown;
        shown.Assign(copy.Transition);
        // The replacement is made on the copy run here, so the slide keeps its Pan.
        if (shown.TransitionType() == ttPan)
            shown.TransitionNumber = shown.TtSlideIndex();
        // The hook receives the transition actually run, after any Pan replacement.
        if (OnShowTransition)
            OnShowTransition(shown);
        RunTransition(
            shown, bitmap, *SlideCanvas, &copy,
            [this](TTransitionEffect&, bool& Abort) { AbortQuery(Abort); }, workShow_->StyleSheet.RandomSet);
    } else {
        SlideCanvas->SetPicture(bitmap);
        SlideCanvas->update();
    }

    // The next slide is prepared while this one is on show; slide endIndex_ itself is never
    // prepared, because Advance reaching it calls Done instead of showing it.
    if (current + 1 < endIndex_)
        Prepare(current + 1);
}

// While a transition runs on the GUI thread the progress bar keeps following the sound; the
// transition is never cut short.
void TSoundSyncForm::AbortQuery(bool& Abort) {
    Abort = false;
    // A missing sound or a negative position leaves the bar as it is; larger positions are held to
    // the bar's maximum.
    const int position = sound_ ? sound_->GetPosition() : -1;
    if (position < 0)
        return;
    pbSoundPassed->setValue(std::min(position, pbSoundPassed->maximum()));
    // repaint paints at once, where update would wait for the event loop that the running
    // transition holds up.
    pbSoundPassed->repaint();
}

void TSoundSyncForm::Timer1Timer() {
    const int position = sound_ ? sound_->GetPosition() : -1;
    // Each tick moves the bar to the sound's position, held to the bar's maximum.
    if (position >= 0)
        pbSoundPassed->setValue(std::min(position, pbSoundPassed->maximum()));
}

// ---- The buttons ----

void TSoundSyncForm::btnPlayClick() {
    if (state_ != TSyncState::Ready || !sound_)
        return;
    btnPlay->setEnabled(false);
    btnCancel->setEnabled(false);
    SlideCanvas->show();
    // The start slide is composed and shown before the sound starts.
    Prepare(CurrentIndex());
    ShowSlide(true);

    sound_->EndCallback = [this](TSound*) { Done(); };
    // state_ becomes Playing before Play starts, so Done reached through the end callback does not
    // return at once as it does in Ready.
    state_ = TSyncState::Playing;
    if (!sound_->Play(255, trackStartPoint_, false, trackStopPoint_)) {
        // A failed Play goes back to Ready before the error box and the reject.
        state_ = TSyncState::Ready;
        soundOpenFailed();
        return;
    }
    btnAdvance->setEnabled(advanceAllowed());
    btnPause->setEnabled(true);
    btnDone->setEnabled(true);
    // Back Up works only while paused or after Done.
    btnBackup->setEnabled(false);
    Timer1->SetEnabled(true);
    setInstruction(kAdvanceInstruction);
    btnAdvance->setFocus();
}

void TSoundSyncForm::btnPauseClick() {
    if (btnPause->text() == kPauseCaption)
        Pause();
    else
        Resume();
}

void TSoundSyncForm::Pause() {
    if (state_ != TSyncState::Playing)
        return;
    state_ = TSyncState::Paused;
    sound_->Pause();
    btnPause->setText(kResumeCaption);
    btnAdvance->setEnabled(false);
    // Back Up is offered only past the start slide, which has no earlier slide in the range.
    btnBackup->setEnabled(CurrentIndex() > startIndex_);
    Timer1->SetEnabled(false);
    setInstruction(kResumeInstruction);
}

// The sound goes back to the moment the slide on show appeared, and the slide comes back
// without its transition.
void TSoundSyncForm::Resume() {
    if (state_ != TSyncState::Paused)
        return;
    const int current = CurrentIndex();
    const TSlide* previous = current > startIndex_ ? workSlide(current - 1) : nullptr;
    // The previous slide's Additional_Time is the moment Advance brought the current slide on,
    // e.g. slide 3 timed at 12000 makes slide 4 resume at 12000 ms; on the start slide it is the
    // track's start point.
    const int position = previous ? previous->Additional_Time : trackStartPoint_;
    sound_->SetPosition(position);
    // prepared_ holds the next slide at this point, so the current one is composed again.
    Prepare(current);
    ShowSlide(false);
    sound_->Resume();
    state_ = TSyncState::Playing;
    btnPause->setText(kPauseCaption);
    btnAdvance->setEnabled(advanceAllowed());
    btnBackup->setEnabled(false);
    setInstruction(kAdvanceInstruction);
    btnAdvance->setFocus();
    pbSoundPassed->setValue(std::clamp(position, 0, pbSoundPassed->maximum()));
    Timer1->SetEnabled(true);
}

void TSoundSyncForm::btnAdvanceClick() {
    // A one-slide range never advances: the next slide lies outside the range.
    if (state_ != TSyncState::Playing || !advanceAllowed())
        return;
    // A negative position from the sound is stored as 0.
    const int position = std::max(sound_->GetPosition(), 0);
    btnAdvance->setEnabled(false);
    btnPause->setEnabled(false);
    setInstruction(kWaitInstruction);
    // The wait text is painted now, before the transition holds the GUI thread.
    lblInstruction->repaint();

    const int current = CurrentIndex();
    if (TSlide* slide = workSlide(current)) {
        // The slide being left gets the sync rule and the moment it should give way.
        slide->Duration = syncRule(trackNumber_);
        slide->Additional_Time = position;
    }

    const int next = current + 1;
    setCurrent(next);
    // The strip scrolls one column once the new slide reaches the last whole visible column, e.g.
    // topIndex_ 0 and 8 columns scroll at slide 7.
    if (next >= topIndex_ + columns_ - 1 && topIndex_ < ThumbnailStrip->count())
        setTopIndex(topIndex_ + 1);

    // Reaching the range's last slide ends synchronization; that slide is given the end rule
    // without being shown.
    if (next >= endIndex_) {
        Done();
        return;
    }
    ShowSlide(true);
    // The sound may have ended while the transition ran.
    if (state_ == TSyncState::Done)
        return;
    btnPause->setEnabled(true);
    btnDone->setEnabled(true);
    // With the caption at Resume, the paused instructions stay and Advance stays off.
    if (btnPause->text() != kResumeCaption) {
        btnAdvance->setEnabled(advanceAllowed());
        setInstruction(kAdvanceInstruction);
    } else {
        setInstruction(kResumeInstruction);
    }
}

void TSoundSyncForm::btnBackupClick() {
    const int current = CurrentIndex();
    TSlide* slide = workSlide(current);
    // The backup holds the slide at the same index as it was when the dialog opened; with no
    // backup the timing is left as it is.
    const TSlide* saved = backupShow_ ? backupShow_->Slides().Slide(current) : nullptr;
    if (slide && saved) {
        slide->Duration = saved->Duration;
        slide->Additional_Time = saved->Additional_Time;
    }
    // The slide left is given its old timing back before the current row moves back one.
    setCurrent(current - 1);
    // Back Up stays enabled while the current slide is still past the start slide.
    btnBackup->setEnabled(CurrentIndex() > startIndex_);
}

void TSoundSyncForm::Done() {
    // Returning in Done ignores the repeat call from Close and any later end callback; returning
    // in Ready ignores Done before Play.
    if (state_ == TSyncState::Done || state_ == TSyncState::Ready)
        return;
    state_ = TSyncState::Done;
    Timer1->SetEnabled(false);
    // Closing calls the end callback (this function) once more; it returns at once.
    if (sound_)
        sound_->Close(false);
    setInstruction(kDoneInstruction);
    btnAdvance->setEnabled(false);
    btnPause->setEnabled(false);
    btnDone->setEnabled(false);
    // After Done, Back Up can still undo the last timings before OK or Cancel.
    btnBackup->setEnabled(true);
    btnOk->setEnabled(true);
    btnCancel->setEnabled(true);
    // The bar is shown full whether the sound ended or Done was pressed.
    pbSoundPassed->setValue(pbSoundPassed->maximum());
    if (TSlide* slide = workSlide(CurrentIndex())) {
        // The slide on show stays until the sound ends, so it takes the end rule and no time of
        // its own.
        slide->Duration = endRule(trackNumber_);
        slide->Additional_Time = 0;
    }
}
