#pragma once

#include <chrono>
#include <cstdint>

namespace lvfx {

// The engine's time source. The real one reads std::chrono::steady_clock; tests hand an effect a
// clock of their own so that pacing and abort checks run on a scripted time line.
//
// GUI thread only. The clock is not owned by the effects that use it: it must outlive them.
class EngineClock {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    virtual ~EngineClock() = default;

    // Monotonic time since an arbitrary origin.
    virtual Nanoseconds now() = 0;

    // Returns once now() has reached `deadline` (at once when it already has).
    virtual void waitUntil(Nanoseconds deadline) = 0;

    // The process's steady clock. Waiting sleeps until about a millisecond before the deadline and
    // spins for the rest, so frame pacing stays exact without burning a core for whole frames.
    static EngineClock& steady();
};

} // namespace lvfx

// The engine's stopwatch: accumulates running time across Start/Pause, in milliseconds.
class TTEChrono {
public:
    // `clock` null means the steady clock.
    explicit TTEChrono(lvfx::EngineClock* clock = nullptr);

    void setClock(lvfx::EngineClock* clock);

    // Starts or resumes; does nothing while running.
    void Start();
    // Keeps the time so far and stops counting; does nothing when stopped or already paused.
    void Pause();
    // Pauses, then clears the time and marks the stopwatch stopped.
    void Reset();
    // The accumulated time, plus the running time since the last start while running.
    double Milliseconds() const;

    bool Stopped() const { return stopped_; }
    bool Paused() const { return paused_; }

private:
    lvfx::EngineClock* clock_;
    bool stopped_ = true;
    double accumulated_ = 0.0;
    bool paused_ = false;
    lvfx::EngineClock::Nanoseconds startTick_{0};
};
