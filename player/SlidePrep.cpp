// The player window: construction, the window modes, painting, and the modal run.

#include "player/SlidePrep.h"

#include "base/Messages.h"
#include "compose/ImageControl.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "platform/ScreenSaverInhibit.h"
#include "platform/Settings.h"
#include "player/ClipPlayer.h"
#include "player/ImageLoadThread.h"
#include "player/PlayerKeys.h"
#include "player/Sound.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

bool Silent = true;
bool HideMouseCursor = true;

void ReadScreenSaverSettings(const TSettings& settings) {
    Silent = settings.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true);
    HideMouseCursor =
        settings.RegReadBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), true);
}

const char* PlayerStateName(TPlayerState state) {
    switch (state) {
    case TPlayerState::Created:
        return "Created";
    case TPlayerState::Starting:
        return "Starting";
    case TPlayerState::Changing:
        return "Changing";
    case TPlayerState::Showing:
        return "Showing";
    case TPlayerState::PlayingClip:
        return "PlayingClip";
    case TPlayerState::Paused:
        return "Paused";
    case TPlayerState::Closing:
        return "Closing";
    case TPlayerState::Closed:
        return "Closed";
    }
    return "?";
}

namespace {

// The window's design: its client area and the banner buttons.
constexpr QSize kDesignClientSize(435, 263);
constexpr QRect kResumeButtonRect(0, 0, 113, 25);
constexpr QRect kAbortButtonRect(0, 25, 113, 25);

} // namespace

TSlidePrepForm::TSlidePrepForm(const TPlayerOptions& Options, const QList<TSlideShow*>& Shows,
                               const TPlayerServices& Services)
    : QWidget(nullptr), services_(Services),
      clock_(Services.Clock ? *Services.Clock : TPlayerClock::System()), ShowQueue_(Shows),
      RepeatQueue_(Options.RepeatQueue), StartIndex_(Options.StartIndex),
      currentShow_(Shows.isEmpty() ? nullptr : Shows.first()), PlaySize_(Options.PlaySize),
      windowed_(Options.Windowed), screenSaverMode_(Options.ScreenSaver), Archive_(Options.Archive) {
    ReturnIndex = StartIndex_;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // A show in a window has a sizeable frame with the system menu and maximise (no minimise:
    // the show holds the designer until it ends); full screen has no frame at all.
    if (windowed_)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    else
        setWindowFlag(Qt::FramelessWindowHint);

    SlideCanvas_ = new TImage(this);
    SlideCanvas_->setMouseTracking(true);
    SlideCanvas_->setFocusPolicy(Qt::NoFocus);

    btnResume_ = new QPushButton(this);
    btnResume_->setGeometry(kResumeButtonRect);
    btnResume_->hide();
    btnAbort_ = new QPushButton(tr("Click here to abort."), this);
    btnAbort_->setGeometry(kAbortButtonRect);
    btnAbort_->hide();
    connect(btnResume_, &QPushButton::clicked, this, &TSlidePrepForm::btnResumeClick);
    connect(btnAbort_, &QPushButton::clicked, this, &TSlidePrepForm::btnAbortClick);
    // The form sees every key first, also while a banner button has the focus.
    btnResume_->installEventFilter(this);
    btnAbort_->installEventFilter(this);

    buildPopupMenu();

    SlideTimer_ = clock_.CreateTimer();
    SlideTimer_->OnTimer = [this] { SlideTimerTimer(); };
    StartDelay_ = clock_.CreateTimer();
    Animate1_ = std::make_unique<TClipPlayer>(clock_);
    Animate1_->OnNotify = [this] { Animate1Stop(); };

    inhibitor_ = Services.Inhibitor;
    closeResult_ = 1;
    ResetPlayState();
    LastMouseX_ = -1;
    LastMouseY_ = -1;
    resize(kDesignClientSize);
}

TSlidePrepForm::~TSlidePrepForm() {
    // Nothing the window started may outlive it: the tracks call back into it.
    SlideTimer_->SetEnabled(false);
    StartDelay_->SetEnabled(false);
    Animate1_->Close();
    StopSounds();
    ImageThread_.reset();
    ShowMouseCursor(true);
    releaseScreenSaver();
}

void TSlidePrepForm::ResetPlayState() {
    ChangedRegion_ = QRegion();
    showEnd_ = TShowEnd::None;
    paused_ = false;
    preparedSlide_.reset();
    ImageThread_.reset();
    ImageStream_.clear();
    imageStreamValid_ = false;
    closePending_ = false;
    ++generation_;
}

int TSlidePrepForm::ShowModal() {
    QEventLoop loop;
    modalLoop_ = &loop;
    FormShow();
    const int result = modalResult_ ? *modalResult_ : loop.exec();
    modalLoop_ = nullptr;
    hide();
    return result;
}

void TSlidePrepForm::FormShow() {
    setWindowModality(Qt::ApplicationModal);
    if (windowed_) {
        setWindowTitle(QStringLiteral("Lumenvale - Slide Show"));
        showNormal();
    } else {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        showFullScreen();
    }
    if (screenSaverMode_) {
        // The show starts over the frozen desktop where the platform lets us see it.
        SlideCanvas_->setGeometry(rect());
        QImage desktop;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            desktop = screen->grabWindow(0).toImage();
        if (desktop.isNull())
            fillCanvasBlack();
        else
            SlideCanvas_->SetPicture(desktop.scaled(SlideCanvas_->size()));
    } else {
        inhibitScreenSaver();
    }
    activateWindow();
    setFocus();
    FormActivate();
    setState(TPlayerState::Starting);
    postMessage(lvmsg::StartShow);
}

void TSlidePrepForm::resizeEvent(QResizeEvent*) {
    fitCanvas();
}

// Keeps the canvas at the show's shape inside the window; a window is brought to that shape.
void TSlidePrepForm::fitCanvas() {
    if (!currentShow_)
        return;
    const QRect fit = FitToAspect(currentShow_->CurrentSize, rect());
    // A window manager may refuse the size asked for: ask once, then letterbox.
    if (windowed_ && fit != rect() && fit.size() != requestedClientSize_) {
        requestedClientSize_ = fit.size();
        resize(fit.size());
        return;
    }
    SlideCanvas_->setGeometry(fit);
    if (SlideCanvas_->Picture().size() != fit.size() && !fit.isEmpty()) {
        const QImage old = SlideCanvas_->Picture();
        if (old.isNull())
            fillCanvasBlack();
        else
            SlideCanvas_->SetPicture(old.scaled(fit.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    btnResume_->resize(width(), btnResume_->height());
    btnAbort_->resize(width(), btnAbort_->height());
}

void TSlidePrepForm::fillCanvasBlack() {
    if (SlideCanvas_->size().isEmpty())
        return;
    QImage black(SlideCanvas_->size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    SlideCanvas_->SetPicture(black);
}

void TSlidePrepForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width() + 1, height() + 1), Qt::black);
}

void TSlidePrepForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fitCanvas();
}

// The close box and Alt+F4 act as Esc: the close is refused and the Esc path closes the window
// on its next tick, ending the whole queue (also on the last slide of a show, when the show is
// already finished). The window's own close comes as its close message instead.
void TSlidePrepForm::closeEvent(QCloseEvent* e) {
    if (state_ == TPlayerState::Closed) {
        e->accept();
        return;
    }
    e->ignore();
    FormKeyDown(kKeyEscape);
}

// The queue moves on: the next show starts in the same window, or the window closes.
void TSlidePrepForm::FormClose() {
    if (state_ == TPlayerState::Closed)
        return;
    Animate1_->Close();
    SlideTimer_->SetEnabled(false);
    StartDelay_->SetEnabled(false);
    StopSounds();
    preparedSlide_.reset();
    ImageThread_.reset();
    ImageStream_.clear();
    imageStreamValid_ = false;
    ChangedRegion_ = QRegion();
    if (currentShow_)
        currentShow_->SetPlaying(false);
    if (!ShowQueue_.isEmpty()) {
        ShowQueue_.removeFirst();
        if (RepeatQueue_ && currentShow_)
            ShowQueue_.append(currentShow_);
    }
    if (ShowQueue_.isEmpty() || closeResult_ == 2) {
        WorkBitmap_ = QImage();
        ShowMouseCursor(true);
        releaseScreenSaver();
        setState(TPlayerState::Closed);
        modalResult_ = closeResult_;
        if (modalLoop_)
            modalLoop_->exit(closeResult_);
        return;
    }
    currentShow_ = ShowQueue_.first();
    ResetPlayState();
    fitCanvas();
    setState(TPlayerState::Starting);
    postMessage(lvmsg::StartShow);
}
