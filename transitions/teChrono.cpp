/*
 * Supplies the process's steady clock as one function-local instance and runs the stopwatch on any
 * EngineClock. Start records a start tick. Pause folds the running time into the accumulated
 * total. Milliseconds adds the time since the last Start to that total while the stopwatch runs. A
 * null clock passed to the constructor or to setClock falls back to the steady clock.
 */
#include "transitions/teChrono.h"

#include <thread>

namespace lvfx {
namespace {

class SteadyClock final : public EngineClock {
public:
    Nanoseconds now() override {
        return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }

    void waitUntil(Nanoseconds deadline) override {
        // Sleeping is only as exact as the scheduler; the last millisecond is spun.
        constexpr Nanoseconds spinMargin = std::chrono::milliseconds(1);
        const Nanoseconds start = now();
        if (deadline - start > spinMargin)
            std::this_thread::sleep_for(deadline - start - spinMargin);
        while (now() < deadline) {
        }
    }
};

} // namespace

EngineClock& EngineClock::steady() {
    static SteadyClock clock;
    return clock;
}

} // namespace lvfx

TTEChrono::TTEChrono(lvfx::EngineClock* clock) : clock_(clock ? clock : &lvfx::EngineClock::steady()) {}

void TTEChrono::setClock(lvfx::EngineClock* clock) {
    clock_ = clock ? clock : &lvfx::EngineClock::steady();
}

void TTEChrono::Start() {
    if (!stopped_ && !paused_)
        return;
    startTick_ = clock_->now();
    stopped_ = false;
    paused_ = false;
}

void TTEChrono::Pause() {
    if (stopped_ || paused_)
        return;
    // This must run before paused_ is set, since Milliseconds still reads the running time here:
    // for example, 100 ms kept plus 40 ms since Start gives 140.
    accumulated_ = Milliseconds();
    paused_ = true;
}

void TTEChrono::Reset() {
    Pause();
    accumulated_ = 0.0;
    stopped_ = true;
}

double TTEChrono::Milliseconds() const {
    if (stopped_ || paused_)
        return accumulated_;
    const auto elapsed = clock_->now() - startTick_;
    return accumulated_ + static_cast<double>(elapsed.count()) / 1.0e6;
}
