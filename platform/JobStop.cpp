/*
 * Puts a job among the process's running jobs so that a termination signal, or the job's own
 * Request, sets a shared stop flag and runs the current Stop on the GUI thread. The registered
 * callback holds only a weak reference to TState. Once the TJobStop is gone, its callbacks either
 * find no state or find a null Owner, and they do nothing.
 */
#include "platform/JobStop.h"

#include "platform/RunningJobs.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>

struct TJobStop::TState {
    std::atomic<bool> Requested{false};
    std::atomic<int> Signal{0};
    TJobStop* Owner = nullptr; // GUI thread only; null once the job is over
    std::chrono::steady_clock::time_point LastPoll{};
};

namespace {

// The signal the process's handling received, 0 when none (or there is no handling).
int receivedSignal() {
    const TTerminationSignals* handling = TTerminationSignals::Current();
    return handling ? handling->Received() : 0;
}

} // namespace

TJobStop::TJobStop() : state_(std::make_shared<TState>()) {
    state_->Owner = this;
    // A signal received before the job existed stops it from the start.
    if (const int signal = receivedSignal()) {
        state_->Signal = signal;
        state_->Requested = true;
    }
    // The list of running jobs is locked while this runs: the step's own stop is posted.
    running_ = std::make_unique<TRunningJob>([weak = std::weak_ptr<TState>(state_)] {
        const std::shared_ptr<TState> state = weak.lock();
        if (!state)
            return;
        state->Signal = receivedSignal();
        state->Requested = true;
        // Stop runs through a queued call on the application object, so it runs from the event
        // loop. The state is checked again there because the job may end before the call runs.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    const std::shared_ptr<TState> alive = weak.lock();
                    if (alive && alive->Owner && alive->Owner->Stop)
                        alive->Owner->Stop();
                },
                Qt::QueuedConnection);
    });
}

TJobStop::~TJobStop() {
    // The running job is dropped before Owner is cleared; a queued call that runs later sees the
    // null Owner and skips Stop.
    running_.reset();
    state_->Owner = nullptr;
}

void TJobStop::Request() {
    state_->Requested = true;
    if (Stop)
        Stop();
}

bool TJobStop::Requested() const {
    return state_->Requested;
}

int TJobStop::Signal() const {
    return state_->Signal;
}

bool TJobStop::Poll() {
    constexpr std::chrono::milliseconds kPollInterval{50};
    const auto now = std::chrono::steady_clock::now();
    // LastPoll starts at the clock's epoch, so the first Poll serves events at once. User input is
    // left queued.
    if (now - state_->LastPoll >= kPollInterval) {
        state_->LastPoll = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return Requested();
}
