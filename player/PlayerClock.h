#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The player's time: its tick count and its timers. The player window asks this clock for the
// time and for every timer it runs (the slide timer, the start delay, the video-clip pacing),
// so a test can hand it a clock of its own and run a show on a scripted time line.
//
// GUI thread only. Timers call OnTimer on the GUI thread from the event loop, never while a
// transition runs (the engine holds timers back until the run ends).

// A timer as the player's forms use it: an interval and an enabled switch, repeating until it is
// switched off. Changing the interval of an enabled timer starts its countdown again; enabling an
// enabled timer changes nothing.
class TPlayerTimer {
public:
    virtual ~TPlayerTimer() = default;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;

protected:
    // The clock's side: (re)start the countdown of Interval(), or stop it.
    virtual void restart() = 0;
    virtual void stop() = 0;
    // Called by the clock when the interval has passed.
    void fire();

private:
    int interval_ = 1000;
    bool enabled_ = false;
};

class TPlayerClock {
public:
    virtual ~TPlayerClock() = default;

    // Milliseconds since an arbitrary origin; never goes back.
    virtual std::int64_t TickCount() = 0;

    // A new timer, disabled, interval 1000 ms. The caller owns it; it must not outlive the clock.
    virtual std::unique_ptr<TPlayerTimer> CreateTimer() = 0;

    // The steady clock of the process with precise Qt timers.
    static TPlayerClock& System();
};
