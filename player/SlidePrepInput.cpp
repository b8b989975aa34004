// The user's side of the player window: keys, mouse, the popup menu, pause with its banner, the
// slide picker, the mouse cursor, help, and the desktop's screen saver.

#include "player/SlidePrep.h"

#include "base/Messages.h"
#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "platform/Help.h"
#include "platform/ScreenSaverInhibit.h"
#include "player/ClipPlayer.h"
#include "player/GoToSlide.h"
#include "player/PlayerKeys.h"
#include "player/Sound.h"
#include "transitions/TransEff.h"
#include "transitions/TransEffInput.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

bool PasswordVerified = false;

namespace {

// The help page of the player window.
constexpr int kPlayerHelpContext = 2009;

} // namespace

// ---- Keys ----

void TSlidePrepForm::keyPressEvent(QKeyEvent* e) {
    FormKeyDown(playerKeyOf(e->key(), e->modifiers()));
}

// The form sees every key first, also while a banner button has the focus; the button then
// gets the key as well (Space and Enter press it).
bool TSlidePrepForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (watched == btnResume_ || watched == btnAbort_)) {
        const auto* key = static_cast<QKeyEvent*>(e);
        QPointer<QObject> alive(watched);
        FormKeyDown(playerKeyOf(key->key(), key->modifiers()));
        return !alive;
    }
    return QWidget::eventFilter(watched, e);
}

// Two passes: the key first sets the requests (pause, stop, help); a request turns the key into
// Enter, which brings them about; then the moving keys act.
void TSlidePrepForm::FormKeyDown(int Key) {
    // The keypad's 1 is what desktop tools press to keep a screen saver away: not ours to act on.
    if (Key == kKeyNumPad1 && !screenSaverMode_)
        return;
    if (screenSaverMode_) {
        if (!ScreenSaverPasswordOK())
            return;
        Key = kKeyEscape; // any key ends a screen saver
    }
    // Before the first slide is on screen only Esc and help mean anything.
    if (state_ == TPlayerState::Starting && Key != kKeyEscape && Key != kKeyF1)
        return;

    switch (Key) {
    case kKeyPause:
    case kKeySpace:
    case kKeyP:
        paused_ = true;
        break;
    case kKeyEscape:
        showEnd_ = TShowEnd::Stop;
        ReturnIndex = shownIndex_;
        closeResult_ = 2;
        break;
    case kKeyF1:
        showHelp();
        break;
    default:
        break;
    }
    // A request turns the key into Enter. A show that has merely reached its last slide keeps
    // its keys' own meaning: Right ends it, Backspace steps back, F1 only asks for help.
    if (paused_ || showEnd_ == TShowEnd::Stop)
        Key = kKeyEnter;

    switch (Key) {
    case kKeyEnter:
    case kKeyEscape:
    case kKeyRight:
        AdvanceNow();
        break;
    case kKeyBackspace:
    case kKeyLeft:
        stepBack();
        break;
    default:
        break;
    }
}

// Back one slide (from slide 0 to the last one), whatever the loop and the schedules say.
void TSlidePrepForm::stepBack() {
    SlideTimer_->SetEnabled(false);
    nextIndex_ = shownIndex_ > 0 ? shownIndex_ - 1 : slideCount() - 1;
    StartImageLoad();
    PrepareNextSlide();
    showEnd_ = TShowEnd::None;
    StartSounds(nextIndex_);
    AdvanceNow();
}

// ---- Mouse ----

void TSlidePrepForm::mousePressEvent(QMouseEvent* e) {
    SlideCanvasMouseDown(e->button());
}

void TSlidePrepForm::mouseMoveEvent(QMouseEvent* e) {
    SlideCanvasMouseMove(e->globalPosition().toPoint());
}

void TSlidePrepForm::SlideCanvasMouseDown(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        FormKeyDown(kKeyRight);
        return;
    }
    ShowMouseCursor(true);
    SlideTimer_->SetEnabled(false);
    // The menu opens in the middle of the slide. Closing it without a choice leaves the timer
    // off: the slide stays until the next key or click.
    const QRect canvas = SlideCanvas_->geometry();
    const QPoint centre =
        mapToGlobal(QPoint(canvas.left() + canvas.width() / 2, canvas.top() + canvas.height() / 2));
    QAction* chosen = PopupMenu1_->exec(centre);
    if (chosen == Back1_)
        Back1Click();
    else if (chosen == Forward1_)
        Forward1Click();
    else if (chosen == GoToSlide1_)
        GoToSlide1Click();
    else if (chosen == Pause1_)
        Pause1Click();
    else if (chosen == Stop1_)
        Stop1Click();
}

// A screen saver ends when the mouse really moves; the first report only says where it is.
void TSlidePrepForm::SlideCanvasMouseMove(QPoint position) {
    if (LastMouseX_ < 0) {
        LastMouseX_ = position.x();
        LastMouseY_ = position.y();
        return;
    }
    if (!screenSaverMode_ || (position.x() == LastMouseX_ && position.y() == LastMouseY_))
        return;
    LastMouseX_ = position.x();
    LastMouseY_ = position.y();
    FormKeyDown(kKeyEscape);
}

void TSlidePrepForm::buildPopupMenu() {
    PopupMenu1_ = new QMenu(this);
    Back1_ = PopupMenu1_->addAction(tr("Back"));
    Forward1_ = PopupMenu1_->addAction(tr("Forward"));
    GoToSlide1_ = PopupMenu1_->addAction(tr("Go To Slide..."));
    PopupMenu1_->addSeparator();
    Pause1_ = PopupMenu1_->addAction(tr("Pause"));
    Stop1_ = PopupMenu1_->addAction(tr("Stop"));
    PopupMenu1_->setDefaultAction(Back1_);
}

void TSlidePrepForm::Back1Click() {
    ShowMouseCursor(false);
    FormKeyDown(kKeyBackspace);
}

void TSlidePrepForm::Forward1Click() {
    ShowMouseCursor(false);
    FormKeyDown(kKeyRight);
}

void TSlidePrepForm::Stop1Click() {
    ShowMouseCursor(false);
    FormKeyDown(kKeyEscape);
}

void TSlidePrepForm::Pause1Click() {
    ShowMouseCursor(false);
    FormKeyDown(kKeyP);
}

// The slide picker: the chosen slide comes next at once, with the tracks as they would stand
// there. Cancel goes on with the slide that was next.
void TSlidePrepForm::GoToSlide1Click() {
    SlideTimer_->SetEnabled(false);
    for (TSound* track : {ForeSound.data(), BackSound.data()})
        if (track) {
            track->EndCallback = nullptr;
            track->SyncAt(0, nullptr);
        }
    {
        TGoToSlideForm picker(this);
        picker.Show = currentShow_;
        picker.SlideIndex = nextIndex_;
        if (picker.exec() == QDialog::Accepted) {
            nextIndex_ = picker.SlideIndex;
            // The last slide of a show that does not loop has set Finished: a chosen slide
            // is still shown.
            showEnd_ = TShowEnd::None;
        }
    }
    ShowMouseCursor(false);
    StartImageLoad();
    PrepareNextSlide();
    StopSounds();
    StartSounds(nextIndex_);
    AdvanceNow();
}

// ---- Pause ----

void TSlidePrepForm::enterPauseState() {
    ShowMouseCursor(true);
    for (TSound* track : {ForeSound.data(), BackSound.data()})
        if (track)
            track->Pause();
    if (Animate1_->IsPlaying()) {
        Animate1_->Notify = false;
        Animate1_->Pause();
    }
    const TSlide* shown = slideAt(shownIndex_);
    btnResume_->setText(QStringLiteral("Slide Show paused at Slide no. ") + QString::number(shownIndex_ + 1) +
                        QLatin1Char(' ') + (shown ? shown->FileNamePart() : QString()) +
                        QStringLiteral(". Click here to resume."));
    btnResume_->resize(width(), btnResume_->height());
    btnAbort_->resize(width(), btnAbort_->height());
    btnResume_->show();
    btnAbort_->show();
    btnResume_->raise();
    btnAbort_->raise();
    btnResume_->setFocus();
    setState(TPlayerState::Paused);
}

// The next slide comes at once (the rest of the paused slide's time is dropped); a paused clip
// plays on and its end moves the show on.
void TSlidePrepForm::btnResumeClick() {
    btnResume_->hide();
    btnAbort_->hide();
    setFocus();
    paused_ = false;
    ShowMouseCursor(false);
    for (TSound* track : {ForeSound.data(), BackSound.data()})
        if (track)
            track->Resume();
    if (Animate1_->IsPaused()) {
        Animate1_->Notify = true;
        Animate1_->Resume();
        setState(TPlayerState::PlayingClip);
    } else {
        setState(TPlayerState::Showing);
        postMessage(lvmsg::NextSlide);
    }
}

// Ends this show from the pause; a queue goes on with its next show.
void TSlidePrepForm::btnAbortClick() {
    showEnd_ = TShowEnd::Stop;
    paused_ = false;
    ReturnIndex = shownIndex_;
    AdvanceNow();
    btnResume_->hide();
    btnAbort_->hide();
}

// ---- Transitions ----

// Asked by the engine during every slide transition; it only looks at the waiting input, which
// is handled as usual once the transition is over.
void TSlidePrepForm::AbortQuery(TTransitionEffect& effect, bool& Abort) {
    if (abortsTransition(effect.WaitingInput(), screenSaverMode_))
        Abort = true;
}

// ---- Screen saver ----

// There is no screen-saver password on this desktop (the desktop locks the screen itself): the
// check takes its "no password" way and accepts at once.
bool TSlidePrepForm::ScreenSaverPasswordOK() {
    PasswordVerified = true;
    return PasswordVerified;
}

// The desktop's screen saver stays away while a show plays (not while we are the screen saver).
void TSlidePrepForm::inhibitScreenSaver() {
    if (screenSaverMode_ || inhibited_)
        return;
    if (!inhibitor_) {
        ownInhibitor_ = std::make_unique<TScreenSaverInhibitor>();
        inhibitor_ = ownInhibitor_.get();
    }
    inhibited_ = inhibitor_->Inhibit(QStringLiteral("Lumenvale"), QStringLiteral("A slide show is playing"));
}

void TSlidePrepForm::releaseScreenSaver() {
    if (inhibited_ && inhibitor_)
        inhibitor_->UnInhibit();
    inhibited_ = false;
}

// ---- Help and the cursor ----

void TSlidePrepForm::FormActivate() {
    if (screenSaverMode_)
        return;
    const QString folder = services_.ProgramFolder.isEmpty() ? AppFolder() : services_.ProgramFolder;
    helpPage_ = HelpPagePath(folder, kPlayerHelpContext);
}

// F1: the player's help page when the program has one; nothing otherwise.
void TSlidePrepForm::showHelp() {
    if (helpPage_.isEmpty())
        return;
    if (services_.OpenHelpPage)
        services_.OpenHelpPage(helpPage_);
    else
        OpenHelpPage(helpPage_);
}

// Hides the mouse cursor while the show plays (when it is to be hidden), shows it otherwise.
void TSlidePrepForm::ShowMouseCursor(bool Show) {
    const bool hide = !Show && HideCursor;
    if (hide == cursorHidden_)
        return;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    cursorHidden_ = hide;
}
