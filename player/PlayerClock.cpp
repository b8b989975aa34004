/*
 * Implements the timer's interval and enabled switches on top of two hooks, restart and stop. It
 * also provides the process clock: a steady-clock tick count, and timers backed by precise QTimers
 * whose timeout calls fire.
 */
#include "player/PlayerClock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

void TPlayerTimer::SetInterval(int ms) {
    // Negative intervals become 0. An unchanged value returns early, so an enabled timer's
    // countdown is not restarted; SetInterval(-5) on a timer already at 0 does nothing.
    ms = std::max(ms, 0);
    if (ms == interval_)
        return;
    interval_ = ms;
    if (enabled_)
        restart();
}

void TPlayerTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        restart();
    else
        stop();
}

void TPlayerTimer::fire() {
    // A timeout that arrives after the timer was switched off is dropped here.
    if (!enabled_)
        return;
    // The handler may switch the timer off, change it, or free its owner: copy first.
    const std::function<void()> handler = OnTimer;
    if (handler)
        handler();
}

namespace {

class SystemTimer final : public TPlayerTimer {
public:
    SystemTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }

protected:
    void restart() override { timer_.start(Interval()); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

class SystemClock final : public TPlayerClock {
public:
    std::int64_t TickCount() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    std::unique_ptr<TPlayerTimer> CreateTimer() override { return std::make_unique<SystemTimer>(); }
};

} // namespace

TPlayerClock& TPlayerClock::System() {
    // One function-local static is shared by every caller and built on first use.
    static SystemClock clock;
    return clock;
}
