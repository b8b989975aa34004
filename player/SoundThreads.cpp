/*
 * Plans a volume fade as fixed steps and runs it, or waits for a track to reach a position, on
 * worker threads each track owns. runFade reads the volume back before every step and applies
 * nextFadeStep's result, while runWatch polls the position. Both sleep through sleepUnlessStopped,
 * which a stop request cuts short, and a thread calls done only when it was not stopped.
 */
#include "player/SoundThreads.h"

#include "base/AsmTrunc.h"
#include "player/Sound.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kWatchPollMs = 50;

} // namespace

TFadePlan planFade(int FadeMs, int CurrentVolume, int TargetVolume) {
    TFadePlan plan;
    const int diff = std::abs(CurrentVolume - TargetVolume);
    // Equal volumes leave nothing to divide by: the fade sets its target at once.
    if (FadeMs <= 0 || diff == 0)
        return plan;
    // Example: 1000 ms from 200 to 0 gives diff 200 and 5 steps, negated to -5, so a delay of 200
    // ms and an increment of -40; 10000 ms over diff 10 is capped at 10 steps of 1000 ms.
    plan.StepCount = std::min(FadeMs / diff, diff);
    if (TargetVolume < CurrentVolume)
        plan.StepCount = -plan.StepCount;
    if (plan.StepCount == 0)
        return plan; // a fade time in ms shorter than the volume difference
    plan.StepDelay = FadeMs / std::abs(plan.StepCount);
    // StepCount carries the sign, so the increment does too.
    plan.Increment = roundHalfEven32(static_cast<long double>(diff) / plan.StepCount);
    if (plan.Increment == 0)
        plan.Increment = TargetVolume >= CurrentVolume ? 1 : -1;
    return plan;
}

TFadeStep nextFadeStep(int Now, int Increment, int TargetVolume) {
    // In a plain int: a fade down may step below zero before it is clamped to the target.
    TFadeStep step{Now + Increment, false};
    // Example: volume 30 with increment -40 toward 0 gives -10, which is clamped to 0 and ends the
    // fade.
    if ((Increment >= 0 && step.Next >= TargetVolume) || (Increment < 0 && step.Next <= TargetVolume)) {
        step.Next = TargetVolume;
        step.Done = true;
    }
    return step;
}

bool sleepUnlessStopped(std::stop_token stop, int ms) {
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock lock(m);
    // Nothing notifies this local condition variable; because the predicate is always false, only
    // the timeout or a stop request ends the wait.
    wake.wait_for(lock, stop, std::chrono::milliseconds(std::max(ms, 0)), [] { return false; });
    return !stop.stop_requested();
}

void runFade(std::stop_token stop, const TFadePlan& plan, int TargetVolume,
             const std::function<int()>& getVolume, const std::function<void(int)>& applyVolume,
             const std::function<bool(int)>& sleep) {
    if (plan.StepCount == 0) {
        if (!stop.stop_requested())
            applyVolume(TargetVolume);
        return;
    }
    while (!stop.stop_requested()) {
        const TFadeStep step = nextFadeStep(getVolume(), plan.Increment, TargetVolume);
        // Checked again so that a stop requested while the volume was being read skips this step's
        // volume.
        if (stop.stop_requested())
            return;
        applyVolume(step.Next);
        if (step.Done || !sleep(plan.StepDelay))
            return;
    }
}

bool runWatch(std::stop_token stop, int TargetMs, const std::function<int()>& getPosition,
              const std::function<bool(int)>& sleep) {
    while (!stop.stop_requested()) {
        const int remaining = TargetMs - getPosition();
        if (remaining <= 0)
            return true;
        if (remaining > kWatchPollMs) {
            if (!sleep(kWatchPollMs))
                return false;
        } else {
            // Example: target 1000 with position 970 sleeps exactly 30 ms and reports the target
            // reached without reading the position again.
            return sleep(remaining);
        }
    }
    return false;
}

TSyncThread::TSyncThread(TSound* Sound, int TargetMs, std::uint64_t Serial, std::function<void()> done)
    : TargetMs(TargetMs), Sound(Sound), Serial(Serial) {
    // The body reads TargetMs and Sound, which the initializer list sets before the thread starts.
    thread_ = std::jthread([this, done = std::move(done)](std::stop_token stop) {
        const auto position = [this] { return this->Sound->GetPosition(); };
        const auto sleep = [stop](int ms) { return sleepUnlessStopped(stop, ms); };
        if (runWatch(stop, this->TargetMs, position, sleep) && !stop.stop_requested())
            done();
    });
}

TSyncThread::~TSyncThread() {
    // Stopping first makes a pending sleep return at once, so the join does not wait out a step or
    // poll delay.
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

TFadeThread::TFadeThread(TSound* Sound, int FadeMs, int TargetVolume, int CurrentVolume, std::uint64_t Serial,
                         std::function<void()> done)
    : FadeMs(FadeMs), Sound(Sound), TargetVolume(TargetVolume), CurrentVolume(CurrentVolume),
      Plan(planFade(FadeMs, CurrentVolume, TargetVolume)), Serial(Serial) {
    thread_ = std::jthread([this, done = std::move(done)](std::stop_token stop) {
        const auto getVolume = [this] { return this->Sound->GetVolume(); };
        const auto applyVolume = [this](int v) { this->Sound->ApplyVolume(v); };
        const auto sleep = [stop](int ms) { return sleepUnlessStopped(stop, ms); };
        runFade(stop, Plan, this->TargetVolume, getVolume, applyVolume, sleep);
        if (!stop.stop_requested())
            done();
    });
}

TFadeThread::~TFadeThread() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}
