/*
 * Plays a video clip into a rectangle of a window's canvas, paced by a timer from the player's
 * clock. Open loads the clip and, when the sound library is running, a sound stream for it. Play
 * records the start tick, starts the sound channel and the timer, and each tick paints whatever
 * frame the video says is due at the elapsed time, stopping and notifying once the last frame's
 * time has passed. Pause and Resume move the start tick on by the paused span, so elapsed time
 * leaves pauses out. Close, also run by Open and the destructor, stops the timer and frees the
 * sound and the video.
 */
#include "player/ClipPlayer.h"

#include "compose/ImageControl.h"
#include "platform/SoundLibrary.h"
#include "platform/VideoPlayback.h"
#include "player/Sound.h"

#include <QPainter>

#include <algorithm>

TClipPlayer::TClipPlayer(TPlayerClock& clock) : clock_(clock), timer_(clock.CreateTimer()) {
    timer_->OnTimer = [this] { tick(); };
}

TClipPlayer::~TClipPlayer() {
    Close();
}

bool TClipPlayer::Open(const QString& FileName, TImage* Display, const QRect& Rect) {
    // Closing first drops any previous clip's stream and stops the shared timer, so one player can
    // be reopened.
    Close();
    video_ = std::make_unique<lvvideo::VideoPlayback>();
    QString error;
    // On failure the mode stays NotReady, as Close left it.
    if (!Display || !video_->open(FileName, error)) {
        video_.reset();
        return false;
    }
    display_ = Display;
    // An empty Rect draws the clip at its own frame size in the canvas's top-left corner.
    rect_ = Rect.isEmpty() ? QRect(QPoint(0, 0), video_->frameSize()) : Rect;
    framesShown_ = 0;
    if (video_->hasAudio())
        openSound(FileName);
    mode_ = TMode::Stopped;
    return true;
}

// The clip's sound goes through the sound library like the tracks; without a free channel (both
// tracks playing) or without sound at all (a silent show) the clip plays mute.
void TClipPlayer::openSound(const QString& fileName) {
    lvsound::SoundLibrary* library = LoadedSoundLibrary();
    // Without a started library soundStream_ stays 0, which every later sound call reads as "no
    // stream", so the clip plays mute.
    if (!library || !library->isStarted())
        return;
    soundStream_ = library->openStream(fileName, false, nullptr, lvsound::SoundSource::VideoClip);
}

void TClipPlayer::closeSound() {
    lvsound::SoundLibrary* library = LoadedSoundLibrary();
    if (library && soundStream_ != 0)
        library->closeStream(soundStream_);
    // Stream and channel are reset even when no library is loaded, so a later Play finds no stale
    // ids.
    soundStream_ = 0;
    soundChannel_ = -1;
}

bool TClipPlayer::Play() {
    if (!video_)
        return false;
    // Play always restarts timing from now, even after a pause; the direct tick() below draws the
    // first frame without waiting an interval.
    startTick_ = clock_.TickCount();
    mode_ = TMode::Playing;
    if (lvsound::SoundLibrary* library = LoadedSoundLibrary(); library && soundStream_ != 0)
        soundChannel_ = library->playStream(soundStream_, false);
    // The max keeps the interval at least 1 ms when the clip reports a zero frame interval.
    timer_->SetInterval(std::max(1, video_->frameIntervalMs()));
    timer_->SetEnabled(true);
    tick();
    return true;
}

void TClipPlayer::Pause() {
    if (mode_ != TMode::Playing)
        return;
    pausedTick_ = clock_.TickCount();
    timer_->SetEnabled(false);
    if (lvsound::SoundLibrary* library = LoadedSoundLibrary(); library && soundChannel_ != -1)
        library->setPaused(soundChannel_, true);
    mode_ = TMode::Paused;
}

void TClipPlayer::Resume() {
    if (mode_ != TMode::Paused)
        return;
    // Example: started at 1000, paused at 4000, resumed at 6000 gives startTick_ 3000, so elapsed
    // at 6000 is 3000, the same as when the pause began.
    startTick_ += clock_.TickCount() - pausedTick_;
    if (lvsound::SoundLibrary* library = LoadedSoundLibrary(); library && soundChannel_ != -1)
        library->setPaused(soundChannel_, false);
    mode_ = TMode::Playing;
    timer_->SetEnabled(true);
}

void TClipPlayer::Close() {
    timer_->SetEnabled(false);
    closeSound();
    video_.reset();
    display_ = nullptr;
    mode_ = TMode::NotReady;
}

std::int64_t TClipPlayer::elapsed() const {
    return clock_.TickCount() - startTick_;
}

// Draws the frame that is due, and ends the clip once its last frame has had its time.
void TClipPlayer::tick() {
    if (mode_ != TMode::Playing || !video_)
        return;
    const std::int64_t now = elapsed();
    const QImage frame = video_->takeFrameDueAt(now);
    if (!frame.isNull() && display_) {
        QImage& canvas = display_->Canvas();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect_, frame);
        painter.end();
        display_->update(rect_);
        ++framesShown_;
    }
    // Both tests are needed: the video may have run out of frames while the last one still has
    // screen time left.
    if (video_->finished() && now >= video_->lastFrameEndMs()) {
        timer_->SetEnabled(false);
        mode_ = TMode::Stopped;
        // Only a clip that plays to its end is reported, and only when Notify is set.
        if (Notify && OnNotify)
            OnNotify();
    }
}
