/*
 * Dialog that plays one sound track so the user can pick its start and stop points in
 * milliseconds. SelectSoundStart runs it modally on a TSlideSound. On the first show, FormShow
 * opens the sound and calls Play, Timer1 then moves the slider along with playback, and a user
 * move of the slider pauses and seeks. Two triangle pointers under the slider show start_ and
 * stop_: their positions are scaled from milliseconds onto the handle's travel, and scaled back
 * when a pointer is dragged. OK writes the points into the track, and done stops the timer and
 * releases the sound whatever closes the dialog.
 */
#include "designer/SoundStartForm.h"

#include "base/AsmTrunc.h"
#include "base/MessageService.h"
#include "model/SlideSound.h"
#include "player/Sound.h"
#include "widgets/FormPieces.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>
#include <cstdint>

namespace {

// btnPlayClick compares the button text with kPlayCaption to choose between play and pause, so the
// two captions must stay different.
const QString kPlayCaption = QStringLiteral("&Play");
const QString kPauseCaption = QStringLiteral("&Pause");
const QString kReadyInstruction = QStringLiteral("Press Play when you're ready to start.");
const QString kPlayingInstruction =
    QStringLiteral("Click on Set Start or drag the green pointer to set the start point.\n"
                   "Click on Set Stop or drag the red pointer to set the stop point.\n"
                   "Move the slider to change the position within the playback.\n"
                   "Click Cancel to cancel the operation.");
const QString kPausedInstruction =
    QStringLiteral("Click on Ok to set the start and stop points at their current positions.\n"
                   "Click Play to resume playback.\n"
                   "Move the slider to change the position within the playback.\n"
                   "Click Cancel to cancel the operation.");

// The sound is listened to at full volume.
constexpr int kFullVolume = 255;

// The designed layout.
constexpr int kMargin = 16;
constexpr int kSliderTop = 40;
constexpr int kSliderHeight = 28;
constexpr int kMarkWidth = 11;
constexpr int kMarkHeight = 12;
// The pointers hang from the slider's bottom edge at 68 (40 + 28) and, being 12 high, end at 80,
// above the points label at 86.
constexpr int kPointsTop = 86;
constexpr int kButtonTop = 112;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
// Starts below the button row, which ends at 138 (112 + 26).
constexpr int kInstructionTop = 152;

// A pointer: a triangle pointing up at the slider.
QPixmap markPixmap(const QColor& color) {
    QPixmap pixmap(kMarkWidth, kMarkHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(color);
    // The half-pixel offsets put the one-pixel outline on pixel centres so antialiasing keeps it
    // sharp. The apex sits at x 5.5 for the 11-pixel width.
    const QPointF points[] = {
        {kMarkWidth / 2.0, 0.5}, {kMarkWidth - 0.5, kMarkHeight - 0.5}, {0.5, kMarkHeight - 0.5}};
    painter.drawPolygon(points, 3);
    return pixmap;
}

QLabel* makeMark(QWidget* parent, const char* name, const QColor& color, const QString& hint, int tag) {
    auto* mark = new QLabel(parent);
    mark->setObjectName(QLatin1String(name));
    mark->setPixmap(markPixmap(color));
    mark->setFixedSize(kMarkWidth, kMarkHeight);
    mark->setToolTip(hint);
    // Tag 0 marks the start pointer and 1 the stop pointer; markMouseMove reads it to tell them
    // apart.
    mark->setProperty("Tag", tag);
    return mark;
}

} // namespace

TSoundStartForm::TSoundStartForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSoundStartForm"));
    setWindowTitle(QStringLiteral("Select Sound Start"));
    setProperty("HelpContext", kHelpContext);
    // WarningBeep is a replaceable callback, and by default it sounds the system beep. Set Start
    // and Set Stop call it when they refuse a point.
    WarningBeep = [] { QApplication::beep(); };

    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblStartPoint = new QLabel(this);
    lblStartPoint->setObjectName(QStringLiteral("lblStartPoint"));
    tbPlayback = new QSlider(Qt::Horizontal, this);
    tbPlayback->setObjectName(QStringLiteral("tbPlayback"));
    // The range is 0 to 0 until FormShow knows the sound's length.
    tbPlayback->setRange(0, 0);
    tbPlayback->setPageStep(1000);
    tbPlayback->setTickPosition(QSlider::NoTicks);
    imgStartMark = makeMark(this, "imgStartMark", QColor(0, 128, 0), QStringLiteral("Start Point"), 0);
    imgStopMark = makeMark(this, "imgStopMark", Qt::red, QStringLiteral("Stop Point"), 1);
    btnPlay = MakeButton(this, "btnPlay", kPlayCaption);
    btnSetStart =
        MakeButton(this, "btnSetStart", QStringLiteral("&Set Start"), QStringLiteral("Set the start point"));
    btnSetStop =
        MakeButton(this, "btnSetStop", QStringLiteral("&Set Stop"), QStringLiteral("Set the stop point"));
    btnReset = MakeButton(this, "btnReset", QStringLiteral("&Reset"));
    btnOk = MakeButton(this, "btnOk", QStringLiteral("OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"));
    lblInstruction = new QLabel(kReadyInstruction, this);
    lblInstruction->setObjectName(QStringLiteral("lblInstruction"));
    lblInstruction->setWordWrap(true);
    lblInstruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerMs);

    resize(kWidth, kHeight);
    layoutControls();
    // The pointers' centres stand under the slider handle's centre at either end of its groove.
    QStyleOptionSlider option;
    option.initFrom(tbPlayback);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 1000;
    option.sliderPosition = 0;
    const QRect first =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, tbPlayback);
    option.sliderPosition = option.maximum;
    option.sliderValue = option.maximum;
    const QRect last =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, tbPlayback);
    leftOffset_ = first.left() + first.width() / 2 - kMarkWidth / 2;
    rightOffset_ = tbPlayback->width() - (last.left() + last.width() / 2 - kMarkWidth / 2);
    // Must follow layoutControls, because updateEnds reads the slider's geometry.
    updateEnds();

    for (QLabel* mark : {imgStartMark, imgStopMark})
        mark->installEventFilter(this);
    connect(btnPlay, &QPushButton::clicked, this, &TSoundStartForm::btnPlayClick);
    connect(btnSetStart, &QPushButton::clicked, this, &TSoundStartForm::btnSetStartClick);
    connect(btnSetStop, &QPushButton::clicked, this, &TSoundStartForm::btnSetStopClick);
    connect(btnReset, &QPushButton::clicked, this, &TSoundStartForm::btnResetClick);
    connect(btnOk, &QPushButton::clicked, this, &TSoundStartForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // valueChanged fires on every change, programmatic ones included. Timer1Timer and FormShow
    // therefore block the slider's signals, or their updates would be taken as user seeks.
    connect(tbPlayback, &QSlider::valueChanged, this, &TSoundStartForm::tbPlaybackChange);
    connect(Timer1, &QTimer::timeout, this, &TSoundStartForm::Timer1Timer);
}

TSoundStartForm::~TSoundStartForm() = default;

void TSoundStartForm::layoutControls() {
    const int w = width();
    const int h = height();
    const int inner = std::max(w - 2 * kMargin, 0);
    lblFileName->setGeometry(kMargin, 12, inner, 20);
    tbPlayback->setGeometry(kMargin, kSliderTop, inner, kSliderHeight);
    lblStartPoint->setGeometry(kMargin, kPointsTop, inner, 20);
    int x = kMargin;
    for (QPushButton* button : {btnPlay, btnSetStart, btnSetStop, btnReset}) {
        button->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
    // OK and Cancel sit on the bottom row, and the instruction label stretches down to that row,
    // with its height clamped at 0.
    const int bottom = h - kMargin - kButtonHeight;
    lblInstruction->setGeometry(kMargin, kInstructionTop, inner,
                                std::max(bottom - kButtonGap - kInstructionTop, 0));
    btnCancel->setGeometry(w - kMargin - kButtonWidth, bottom, kButtonWidth, kButtonHeight);
    btnOk->setGeometry(w - kMargin - 2 * kButtonWidth - kButtonGap, bottom, kButtonWidth, kButtonHeight);
}

void TSoundStartForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent comes again after each hide and show. shown_ makes sure the sound is opened only
    // once.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TSoundStartForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
    updateEnds();
}

void TSoundStartForm::FormShow() {
    // Without a track, the reject is queued so that it runs once exec's event loop is going.
    if (!track_) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    InitSoundSystem(kSoundBufferMs);
    lblFileName->setText(QFileInfo(track_->FileName).fileName());
    sound_ = std::make_unique<TSound>(track_->FileName, track_->TrackNumber);
    if (!sound_->Open()) {
        soundOpenError(sound_->OpenError());
        return;
    }
    // A negative StopMs counts as length 0, which turns off pointer placement, dragging and
    // rewinding.
    length_ = std::max(sound_->StopMs, 0);
    {
        // Blocked so that setting the range and the value does not call tbPlaybackChange, which
        // would pause and seek.
        const QSignalBlocker quiet(tbPlayback);
        tbPlayback->setRange(0, length_);
        tbPlayback->setValue(0);
    }
    start_ = track_->StartPoint;
    // A stored stop of 0 means the sound's end; btnOkClick writes it back the same way. For
    // example, length 90000 with StopPoint 0 gives stop_ 90000.
    stop_ = track_->StopPoint != 0 ? track_->StopPoint : length_;
    updateEnds();
    watchEnd();
    if (!sound_->Play(kFullVolume, 0, true, 0))
        soundOpenError(sound_->OpenError());
}

// The end arrives while the track closes itself; the rewind waits until the close is over, so
// that it can hand the track its end callback again for the next time round. A sound without
// length ends as soon as it starts: it is not rewound, or it would start and end for ever.
void TSoundStartForm::watchEnd() {
    if (length_ <= 0)
        return;
    sound_->EndCallback = [this](TSound*) {
        QMetaObject::invokeMethod(this, &TSoundStartForm::Rewind, Qt::QueuedConnection);
    };
}

void TSoundStartForm::soundOpenError(const QString& reason) {
    const QString path = track_ ? track_->FileName : QString();
    // The sound is released at once, so every handler that checks sound_ returns early until the
    // queued message closes the dialog.
    sound_.reset();
    QString text = QStringLiteral("File ") + path + QStringLiteral(" could not be opened.") +
                   QStringLiteral("\r") + QStringLiteral("The file may not be on disk.");
    if (!reason.isEmpty())
        text += QStringLiteral("\r") + reason;
    // Told once the dialog is up, then it closes: a dialog cannot end while it is being shown.
    QTimer::singleShot(0, this, [this, text] {
        ErrorBox(QStringLiteral("Sound Open Error"), text);
        reject();
    });
}

// ---- Pointers ----

bool TSoundStartForm::canPlaceByPosition() const {
    // Both conditions rule out division by zero in placeMark and markMouseMove.
    return length_ > 0 && rightEnd_ > leftEnd_;
}

void TSoundStartForm::updateEnds() {
    // The ends are in dialog coordinates, the slider's x plus the offsets, because the pointers
    // are children of the dialog.
    leftEnd_ = tbPlayback->x() + leftOffset_;
    rightEnd_ = tbPlayback->x() + tbPlayback->width() - rightOffset_;
    placeMark(imgStartMark, start_);
    placeMark(imgStopMark, stop_);
}

void TSoundStartForm::placeMark(QLabel* mark, int position) {
    int left = leftEnd_;
    // A sound without length or a slider without travel has no scale: the pointers rest at the
    // left end.
    if (canPlaceByPosition()) {
        // Worked example: ends 20 and 420 with a length of 80000 give a scale of 400 / 80000 =
        // 0.005. A position of 20000 then maps to 20 + 100 = 120.
        const long double scale = static_cast<long double>(rightEnd_ - leftEnd_) / length_;
        left = leftEnd_ + roundHalfEven32(position * scale);
        // A stored point beyond the sound's end stays drawn at the end of the travel.
        left = std::clamp(left, leftEnd_, rightEnd_);
    }
    mark->move(left, tbPlayback->y() + tbPlayback->height());
    // Every placement refreshes the label, so the label always shows the current start_ and stop_.
    showPoints();
}

void TSoundStartForm::showPoints() {
    lblStartPoint->setText(QStringLiteral("Start=") + QString::number(start_) + QStringLiteral("  Stop=") +
                           QString::number(stop_));
}

bool TSoundStartForm::eventFilter(QObject* watched, QEvent* event) {
    auto* mark = qobject_cast<QLabel*>(watched);
    if (mark != imgStartMark && mark != imgStopMark)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            markMouseDown(mark, mouse->position().toPoint().x());
        // The press is consumed for any button, so it never reaches the label itself.
        return true;
    }
    case QEvent::MouseMove:
        markMouseMove(mark, static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseButtonRelease:
        markMouseUp();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TSoundStartForm::markMouseDown(QLabel* mark, int x) {
    if (!canPlaceByPosition())
        return;
    // x is in the pointer's own coordinates; adding mark->x() converts it to the dialog's.
    // Subtracting half the width centres the pointer on the mouse.
    grabOffset_ = mark->width() / 2;
    // The pointer jumps under the mouse.
    mark->move(x + mark->x() - grabOffset_, mark->y());
    dragging_ = true;
}

void TSoundStartForm::markMouseMove(QLabel* mark, int x) {
    if (!dragging_ || !canPlaceByPosition())
        return;
    const int newLeft = x + mark->x() - grabOffset_;
    // A move outside the ends is ignored, so the pointer stays at its last valid place.
    if (newLeft < leftEnd_ || newLeft > rightEnd_)
        return;
    const bool isStart = mark->property("Tag").toInt() == 0;
    // Pointers may neither cross nor share a pixel.
    if (isStart ? newLeft >= imgStopMark->x() : newLeft <= imgStartMark->x())
        return;
    // 64-bit because the product can exceed int. For example, 700 pixels times 3600000 ms is
    // 2.52e9.
    const std::int64_t scaled = static_cast<std::int64_t>(newLeft - leftEnd_) * length_;
    // Reverse of placeMark: with newLeft 120, ends 20 and 420, and a length of 80000, the position
    // is 100 * 80000 / 400 = 20000.
    const int position = roundHalfEven32(static_cast<long double>(scaled) / (rightEnd_ - leftEnd_));
    // With fewer milliseconds than pixels two lefts can round to one position: the start stays
    // below the stop.
    if (isStart ? position >= stop_ : position <= start_)
        return;
    (isStart ? start_ : stop_) = position;
    // placeMark redraws from the rounded position, so the pointer can settle a pixel away from
    // newLeft.
    placeMark(mark, position);
}

void TSoundStartForm::markMouseUp() {
    dragging_ = false;
}

// ---- Listening ----

int TSoundStartForm::soundPosition() const {
    // The clamp keeps Set Start and Set Stop within 0 to length_.
    return sound_ ? std::clamp(sound_->GetPosition(), 0, length_) : 0;
}

void TSoundStartForm::btnPlayClick() {
    if (!sound_)
        return;
    if (btnPlay->text() == kPlayCaption) {
        btnPlay->setText(kPauseCaption);
        // OK stays disabled while playing; pausing, seeking or rewinding enables it again.
        btnOk->setEnabled(false);
        sound_->Resume();
        Timer1->start(kTimerMs);
        lblInstruction->setText(kPlayingInstruction);
        // Focus goes to the slider so the keyboard can move it during playback.
        tbPlayback->setFocus();
    } else {
        btnPlay->setText(kPlayCaption);
        btnOk->setEnabled(true);
        sound_->Pause();
        Timer1->stop();
        lblInstruction->setText(kPausedInstruction);
    }
}

void TSoundStartForm::Timer1Timer() {
    if (!sound_)
        return;
    // Without the blocker, every tick would reach tbPlaybackChange and pause playback.
    const QSignalBlocker notAUserMove(tbPlayback);
    tbPlayback->setValue(sound_->GetPosition());
}

// Any user move of the slider pauses, seeks and returns the buttons to the paused state. The
// instruction text is left as it was.
void TSoundStartForm::tbPlaybackChange() {
    if (!sound_)
        return;
    sound_->Pause();
    sound_->SetPosition(tbPlayback->value());
    btnPlay->setText(kPlayCaption);
    btnOk->setEnabled(true);
    Timer1->stop();
}

// Runs queued from the end callback: it stops the sound, plays it again and registers the callback
// again for the next end.
void TSoundStartForm::Rewind() {
    if (!sound_)
        return;
    sound_->Stop();
    if (!sound_->Play(kFullVolume, 0, true, 0)) {
        soundOpenError(sound_->OpenError());
        return;
    }
    watchEnd();
    btnPlay->setEnabled(true);
    btnOk->setEnabled(true);
    // Going to 0 counts as a user's move: playback waits there.
    if (tbPlayback->value() != 0)
        tbPlayback->setValue(0);
    else
        tbPlaybackChange();
}

void TSoundStartForm::btnSetStartClick() {
    const int position = soundPosition();
    // The comparison is strict. With stop_ at 30000, a position of 30000 beeps and is not stored.
    if (position < stop_) {
        start_ = position;
        placeMark(imgStartMark, start_);
    } else {
        WarningBeep();
    }
}

void TSoundStartForm::btnSetStopClick() {
    const int position = soundPosition();
    if (start_ < position) {
        stop_ = position;
        placeMark(imgStopMark, stop_);
    } else {
        WarningBeep();
    }
}

// Covers the whole sound: 0 to length_.
void TSoundStartForm::btnResetClick() {
    start_ = 0;
    stop_ = length_;
    placeMark(imgStartMark, start_);
    placeMark(imgStopMark, stop_);
}

void TSoundStartForm::btnOkClick() {
    if (!track_ || !sound_)
        return;
    track_->StartPoint = start_;
    // For example, with a length of 90000, a stop of 90000 is stored as 0 and a stop of 60000 as
    // 60000.
    track_->StopPoint = stop_ < length_ ? stop_ : 0;
    accept();
}

// Every close passes through here, whether accept, reject or a queued reject, so the timer stops
// and the sound is released each time.
void TSoundStartForm::done(int result) {
    Timer1->stop();
    sound_.reset();
    QDialog::done(result);
}

// The dialog lives on the stack for the modal run. track must outlive exec, and the function
// returns true only when OK was pressed.
bool SelectSoundStart(QWidget* parent, TSlideSound& track) {
    TSoundStartForm dialog(parent);
    dialog.SetTrack(&track);
    return dialog.exec() == QDialog::Accepted;
}
