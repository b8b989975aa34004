// The show loop: the start and next-slide messages, the slide change, the slide timer and the
// timing statistics.

#include "player/SlidePrep.h"

#include "base/Messages.h"
#include "compose/ImageControl.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "player/ClipPlayer.h"
#include "player/PlayerKeys.h"
#include "player/SlideTiming.h"
#include "player/Sound.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <limits>

namespace {

// How long the window stays black before a show's first slide.
constexpr int kStartDelayMs = 250;
// A slide waiting for the sync position of a track that is not playing moves on after this.
constexpr int kMissingSyncTrackMs = 1500;
// A video clip whose rule waits for a sound is timed like this instead.
constexpr int kClipSoundRuleMs = 3000;
// The end planned for the start slide before any slide is shown.
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int32_t>::max();

// One of the window's own messages. It carries the number of the show it was posted for (the
// queue plays several shows in one window), so a message left over from a show that has ended
// is dropped instead of acting on the next one.
class PlayerMessage final : public QEvent {
public:
    PlayerMessage(int message, std::uint64_t show) : QEvent(lvmsg::eventType(message)), show(show) {}
    PlayerMessage* clone() const override { return new PlayerMessage(*this); }
    const std::uint64_t show;
};

bool isSoundRule(TSlideDurationType rule) {
    return rule >= sdForeSoundEnded && rule <= sdBackSoundSync;
}

} // namespace

void TSlidePrepForm::postMessage(int message) {
    QCoreApplication::postEvent(this, new PlayerMessage(message, generation_));
}

bool TSlidePrepForm::event(QEvent* e) {
    const int message = lvmsg::messageOf(e->type());
    if (message == lvmsg::StartShow || message == lvmsg::NextSlide || message == kCloseMessage) {
        if (static_cast<PlayerMessage*>(e)->show != generation_ || state_ == TPlayerState::Closed)
            return true;
        if (message == lvmsg::StartShow)
            WMStartShow();
        else if (message == lvmsg::NextSlide)
            WMShowNextSlide();
        else
            closeRequested();
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

void TSlidePrepForm::setState(TPlayerState state) {
    if (state == state_)
        return;
    state_ = state;
    if (services_.OnStateChanged)
        services_.OnStateChanged(state, shownIndex_, tick());
}

int TSlidePrepForm::slideCount() const {
    return currentShow_ ? currentShow_->Slides().Count() : 0;
}

TSlide* TSlidePrepForm::slideAt(int index) const {
    return index >= 0 && index < slideCount() ? currentShow_->Slides().Slide(index) : nullptr;
}

// A show starts: a black screen for a moment, then its first slide.
void TSlidePrepForm::WMStartShow() {
    WorkBitmap_ = QImage(showScreenSize(), QImage::Format_RGB32);
    WorkBitmap_.fill(Qt::black);
    if (!screenSaverMode_)
        fillCanvasBlack();
    StartDelay_->SetInterval(kStartDelayMs);
    StartDelay_->OnTimer = [this] {
        StartDelay_->SetEnabled(false);
        startFirstSlide();
    };
    StartDelay_->SetEnabled(true);
}

void TSlidePrepForm::startFirstSlide() {
    nextIndex_ = StartIndex_;
    ReturnIndex = StartIndex_;
    shownIndex_ = StartIndex_;
    currentShow_->SetPlaying(true);
    // An empty show, or one that has no slide at the start index, is over at once.
    if (!slideAt(nextIndex_)) {
        finishShow();
        AdvanceNow();
        return;
    }
    StartImageLoad();
    PrepareNextSlide();
    StartSounds(nextIndex_);
    ExpectedEnd_ = kNoEnd;
    if (!windowed_)
        ShowMouseCursor(currentShow_->KeepCursorVisible);
    postMessage(lvmsg::NextSlide);
}

// Brings the prepared slide on screen. Also called by the slide timer when the slide's time is up.
void TSlidePrepForm::WMShowNextSlide() {
    const std::int64_t T0 = tick();
    if (paused_) {
        enterPauseState();
        return;
    }
    if (finished()) {
        StopSounds();
        AdvanceNow();
        return;
    }
    RemainingMs_ = 0;
    TSlide* P = slideAt(nextIndex_);
    std::unique_ptr<TSlide> S = std::move(preparedSlide_);
    if (!P || !S) {
        // Nothing left to show (the prepared slide is always there otherwise).
        finishShow();
        AdvanceNow();
        return;
    }
    setState(TPlayerState::Changing);
    cancelSyncWatches();
    if (screenSaverMode_ && S->Duration == sdEnterPressed) {
        S->Duration = sdTimeElapsed;
        S->Additional_Time = 5000;
    }
    const bool arm = RunSlideTransition(*S);

    shownIndex_ = nextIndex_;
    NextPlayableIndex();
    if (nextIndex_ >= slideCount() && LoopShow)
        nextIndex_ = 0;
    if (finished())
        SlideTimerTimer(); // stopped during the change: the window closes
    if (nextIndex_ < slideCount() && !finished())
        StartImageLoad();
    P->PlayState = TPlayState::Measured;

    std::int64_t planned = 0;
    planSlideTime(*S, T0, planned);
    SlideTimer_->SetInterval(SlideTimerInterval(RemainingMs_));
    SlideTimer_->SetEnabled(arm);

    if (nextIndex_ >= slideCount() && !LoopShow)
        showEnd_ = TShowEnd::LastSlide;
    const bool clip = S->IsVideoClip();
    if (clip) {
        // The next slide is composed before the clip takes the machine's attention.
        if (!finished())
            PrepareNextSlide();
        startClip(*S);
    }
    ExpectedEnd_ = T0 + planned;
    if (!finished() && !preparedSlide_)
        PrepareNextSlide();
    recordStatistics(*P, planned);
    if (state_ == TPlayerState::Changing)
        setState(clip && Animate1_->IsPlaying() ? TPlayerState::PlayingClip : TPlayerState::Showing);
}

// Runs the slide's transition and starts its sounds; true when the slide timer is to run (the
// other rules wait for a sound, a clip or the user).
bool TSlidePrepForm::RunSlideTransition(TSlide& S) {
    TTransition& transition =
        S.Style_Sheet_Options.Contains(ssTransition) ? currentShow_->StyleSheet.Transition : S.Transition;
    const bool displayable = S.GetDisplayable();
    if (displayable) {
        TransitionMs_ = transition.TransitionType() == ttFlickerFree ? 0 : transition.Milliseconds;
        const QImage B = pictureForCanvas(WorkBitmap_, transition.TransitionType() == ttPan);
        transition.Region = ChangedRegion_;
        // "Float through" ends on the old look: what was on screen stays.
        const bool floatThrough = transition.TransitionType() == ttFloat && transition.Style() == 1;
        const QImage saved = floatThrough ? SlideCanvas_->Picture() : QImage();
        // A zoom spacer zooms into the picture last composed, its predecessor's.
        transitionRun_.LastPicture = currentShow_->LastPicture();
        RunTransition(
            transitionRun_, transition, B, *SlideCanvas_, &S,
            [this](TTransitionEffect& effect, bool& abort) { AbortQuery(effect, abort); },
            currentShow_->StyleSheet.RandomSet);
        if (floatThrough)
            SlideCanvas_->SetPicture(saved);
        ChangedRegion_ = QRegion();
        transition.Region = QRegion();
    } else {
        TransitionMs_ = 0;
    }
    if (finished())
        return false;

    clipTimedByPlayer_ = false;
    if (S.IsVideoClip() && displayable && isSoundRule(S.Duration)) {
        S.Duration = sdTimeElapsed;
        S.Additional_Time = kClipSoundRuleMs;
        clipTimedByPlayer_ = true;
    }
    ManageSound(S, false, BothTracks);

    if (S.IsVideoClip() && displayable)
        return false; // the clip's end starts the timer
    switch (S.Duration) {
    case sdTimeElapsed:
        return true;
    case sdForeSoundEnded:
    case sdForeSoundSync:
        return ForeSound.isNull();
    case sdBackSoundEnded:
    case sdBackSoundSync:
        return BackSound.isNull();
    default:
        return false;
    }
}

// RemainingMs and the planned time of the slide just shown, by its rule. Rules that wait for a
// track hand the track our end or sync callback.
void TSlidePrepForm::planSlideTime(TSlide& S, std::int64_t T0, std::int64_t& planned) {
    const std::int64_t additional = S.Additional_Time;
    switch (S.Duration) {
    case sdTimeElapsed:
        RemainingMs_ = additional - (tick() - T0);
        planned = additional;
        return;
    case sdForeSoundEnded:
    case sdBackSoundEnded: {
        TSound* track = S.Duration == sdForeSoundEnded ? ForeSound.data() : BackSound.data();
        RemainingMs_ = 0;
        if (track) {
            track->EndCallback = [this](TSound* sound) { SoundEnded(sound); };
            planned = std::int64_t{track->StopMs} + TransitionMs_ + additional - track->GetPosition();
        } else {
            planned = additional;
        }
        return;
    }
    case sdForeSoundSync:
    case sdBackSoundSync: {
        TSound* track = S.Duration == sdForeSoundSync ? ForeSound.data() : BackSound.data();
        if (track) {
            RemainingMs_ = 0;
            planned =
                std::int64_t{track->SyncAt(S.Additional_Time, [this](TSound* s) { SoundSyncReached(s); })} +
                TransitionMs_;
        } else {
            RemainingMs_ = kMissingSyncTrackMs;
            planned = TransitionMs_;
        }
        return;
    }
    default:
        RemainingMs_ = 0;
        planned = 0;
        return;
    }
}

// The slide's statistics, taken after the next slide was composed.
void TSlidePrepForm::recordStatistics(TSlide& P, std::int64_t planned) {
    const std::int64_t left = ExpectedEnd_ - tick();
    P.PlayTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    P.PlayedLate = TransitionMs_ >= planned;
    if (P.PlayCount < std::numeric_limits<std::int32_t>::max())
        ++P.PlayCount;
}

void TSlidePrepForm::NextPlayableIndex() {
    nextIndex_ = ::NextPlayableIndex(nextIndex_, slideCount(), LoopShow,
                                     [this](int index) { return slideAt(index)->Schedule.MayPlayNow(); });
}

// The only place that moves on by time. A slide longer than a minute takes several ticks.
void TSlidePrepForm::SlideTimerTimer() {
    SlideTimer_->SetEnabled(false);
    // A clip paused with its slide stays open to be resumed.
    if (!paused_)
        Animate1_->Close();
    // The last slide keeps its whole time too: the window closes once nothing of it is left.
    RemainingMs_ -= SlideTimer_->Interval();
    if (RemainingMs_ > 0) {
        SlideTimer_->SetInterval(static_cast<int>(std::min<std::int64_t>(RemainingMs_, kMaxTimerStepMs)));
        SlideTimer_->SetEnabled(true);
        return;
    }
    if (finished() && !paused_) {
        postClose();
        return;
    }
    WMShowNextSlide();
}

void TSlidePrepForm::finishShow() {
    if (showEnd_ == TShowEnd::None)
        showEnd_ = TShowEnd::Stop;
}

void TSlidePrepForm::AdvanceNow() {
    SlideTimer_->SetEnabled(false);
    RemainingMs_ = 0;
    SlideTimerTimer();
}

void TSlidePrepForm::postClose() {
    if (closePending_)
        return;
    closePending_ = true;
    setState(TPlayerState::Closing);
    postMessage(kCloseMessage);
}

void TSlidePrepForm::closeRequested() {
    closePending_ = false;
    if (finished())
        FormClose();
    else
        FormKeyDown(kKeyEscape);
}

// A video clip slide: its picture was drawn by the transition (the clip's first frame); now the
// clip plays in the slide's picture rectangle.
void TSlidePrepForm::startClip(TSlide& S) {
    const QSize screen = showScreenSize();
    const QSize canvas = SlideCanvas_->size();
    QRect rect(S.Placement.Left, S.Placement.Top, S.Placement.Width, S.Placement.Height);
    if (screen != canvas && !screen.isEmpty()) {
        // A window shows the slide scaled to the canvas: the clip goes where its picture went.
        const double sx = double(canvas.width()) / screen.width();
        const double sy = double(canvas.height()) / screen.height();
        rect = QRect(int(rect.left() * sx), int(rect.top() * sy), int(rect.width() * sx),
                     int(rect.height() * sy));
    }
    Animate1_->Notify = true;
    if (!Animate1_->Open(S.FileName, SlideCanvas_, rect) || !Animate1_->Play()) {
        // A clip that cannot play ends at once, so the show does not wait for it forever.
        Animate1_->Close();
        Animate1Stop();
    }
}

// The clip has played out: its slide stays its own time more (3000 ms when its sound rule was
// replaced), then the next tick moves on.
void TSlidePrepForm::Animate1Stop() {
    Animate1_->Close();
    const TSlide* shown = slideAt(shownIndex_);
    int interval = clipTimedByPlayer_ ? kClipSoundRuleMs : (shown ? shown->Additional_Time : 0);
    if (interval <= 0)
        interval = 1;
    // One tick of `interval`, then whatever RemainingMs still holds, in steps of at most a minute.
    RemainingMs_ = std::max<std::int64_t>(RemainingMs_, interval);
    SlideTimer_->SetInterval(SlideTimerInterval(RemainingMs_));
    SlideTimer_->SetEnabled(true);
    if (state_ == TPlayerState::PlayingClip)
        setState(TPlayerState::Showing);
}
