#pragma once

#include "player/PlayerClock.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TImage;

namespace lvvideo {
class VideoPlayback;
}

// The player window's video-clip player: plays a clip into a rectangle of the slide canvas,
// paced by the player's clock, with its sound on the sound library when it has a free channel.
// It can pause, resume and close, and reports the clip's end through OnNotify when Notify is set.
//
// GUI thread only. The canvas belongs to the window; the player draws into its picture.
class TClipPlayer {
public:
    enum class TMode { NotReady, Playing, Paused, Stopped };

    explicit TClipPlayer(TPlayerClock& clock);
    ~TClipPlayer();

    TClipPlayer(const TClipPlayer&) = delete;
    TClipPlayer& operator=(const TClipPlayer&) = delete;

    // Opens FileName to be shown in Rect of Display (the canvas's coordinates). False when the
    // clip cannot be played.
    bool Open(const QString& FileName, TImage* Display, const QRect& Rect);
    // Starts playing from the start; false when nothing is open.
    bool Play();
    void Pause();
    void Resume();
    // Stops and closes; nothing is reported.
    void Close();

    TMode Mode() const { return mode_; }
    bool IsPlaying() const { return mode_ == TMode::Playing; }
    bool IsPaused() const { return mode_ == TMode::Paused; }

    // Frames drawn since the clip was opened (for checks).
    int FramesShown() const { return framesShown_; }

    bool Notify = false;
    std::function<void()> OnNotify; // the clip played to its end

private:
    void tick();
    std::int64_t elapsed() const;
    void openSound(const QString& fileName);
    void closeSound();

    TPlayerClock& clock_;
    std::unique_ptr<TPlayerTimer> timer_;
    std::unique_ptr<lvvideo::VideoPlayback> video_;
    QPointer<TImage> display_;
    QRect rect_;
    TMode mode_ = TMode::NotReady;
    std::int64_t startTick_ = 0;  // when the clip started, moved on by the time spent paused
    std::int64_t pausedTick_ = 0; // when the pause began
    int soundStream_ = 0;
    int soundChannel_ = -1;
    int framesShown_ = 0;
};
