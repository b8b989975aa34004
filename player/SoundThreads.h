#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

// The worker threads of a sound track: a fade of its volume (TFadeThread) and the watches that
// wait for a position (TSyncThread) or for the track's end (TEndThread).
//
// Lifetime: a thread object is owned by its TSound and destroyed on the GUI thread. Destroying
// it cancels the thread and joins it; the waits are condition-variable waits that a cancel
// cuts short, so the join returns at once and a worker never outlives (or touches) its track.
// A cancelled thread never reports completion.
//
// Threads: the bodies run on their own thread and reach the track only through the functions
// given to them (which read its position or volume and set its volume through the thread-safe
// sound library). Completion is reported by the done function, called on the worker thread; the
// track turns it into a posted message for the GUI thread.

class TSound;

// The fade's step arithmetic: how many steps, how long between them, and how far each goes.
struct TFadePlan {
    int StepCount = 0; // negative when fading down; 0: set the target at once
    int StepDelay = 0; // milliseconds between steps
    int Increment = 0; // volume change per step
};

// StepCount := FadeMs div |Current - Target|, at most that difference, negated when fading down;
// StepDelay := FadeMs div |StepCount|; Increment := difference / StepCount, rounded half to even.
// Equal volumes or no fade time give StepCount 0 (no division by zero).
TFadePlan planFade(int FadeMs, int CurrentVolume, int TargetVolume);

// One fade step from the volume now: the next volume, and whether the target is reached (the
// target itself is then the next volume).
struct TFadeStep {
    int Next = 0;
    bool Done = false;
};
TFadeStep nextFadeStep(int Now, int Increment, int TargetVolume);

// Sleeps ms milliseconds unless stop is requested first. False when stopped.
bool sleepUnlessStopped(std::stop_token stop, int ms);

// The fade body: sets the volumes of the plan one step at a time until the target is reached.
// Each step reads the volume back, so a volume changed by someone else is continued from.
// sleep is sleepUnlessStopped in the thread; tests pass their own.
void runFade(std::stop_token stop, const TFadePlan& plan, int TargetVolume,
             const std::function<int()>& getVolume, const std::function<void(int)>& applyVolume,
             const std::function<bool(int)>& sleep);

// The watch body: polls the position every 50 ms and sleeps the exact remainder for the last
// stretch. True when TargetMs was reached, false when stopped.
bool runWatch(std::stop_token stop, int TargetMs, const std::function<int()>& getPosition,
              const std::function<bool(int)>& sleep);

class TSyncThread {
public:
    // Starts watching Sound's position for TargetMs; done runs on the worker when it is reached.
    TSyncThread(TSound* Sound, int TargetMs, std::uint64_t Serial, std::function<void()> done);
    virtual ~TSyncThread(); // cancels and joins

    TSyncThread(const TSyncThread&) = delete;
    TSyncThread& operator=(const TSyncThread&) = delete;

    const int TargetMs;
    TSound* const Sound;
    const std::uint64_t Serial; // tells this thread's completion from a later thread's

private:
    std::jthread thread_;
};

// The end watch: a position watch whose completion may close the track.
class TEndThread : public TSyncThread {
public:
    using TSyncThread::TSyncThread;
};

class TFadeThread {
public:
    // Fades Sound from CurrentVolume to TargetVolume over FadeMs; done runs on the worker when
    // the fade has set its last volume.
    TFadeThread(TSound* Sound, int FadeMs, int TargetVolume, int CurrentVolume, std::uint64_t Serial,
                std::function<void()> done);
    ~TFadeThread(); // cancels and joins

    TFadeThread(const TFadeThread&) = delete;
    TFadeThread& operator=(const TFadeThread&) = delete;

    const int FadeMs;
    TSound* const Sound;
    const int TargetVolume;
    const int CurrentVolume;
    const TFadePlan Plan; // StepCount, StepDelay and the increment
    const std::uint64_t Serial;

private:
    std::jthread thread_;
};
