#pragma once

#include "transitions/teChrono.h"

#include <functional>

// A clock that only moves when told to (or when the engine waits on it). `onAdvance` runs after
// every move, so a test can press keys or post messages at chosen moments of a run.
class FakeClock final : public lvfx::EngineClock {
public:
    Nanoseconds now() override { return now_; }

    void waitUntil(Nanoseconds deadline) override {
        if (deadline > now_)
            moveTo(deadline);
    }

    void advanceMs(double ms) { moveTo(now_ + Nanoseconds(static_cast<long long>(ms * 1e6))); }

    double nowMs() const { return static_cast<double>(now_.count()) / 1e6; }

    std::function<void(double nowMs)> onAdvance;

private:
    void moveTo(Nanoseconds t) {
        now_ = t;
        if (onAdvance)
            onAdvance(nowMs());
    }

    Nanoseconds now_{0};
};
