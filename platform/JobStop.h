#pragma once

// What stops a long job (an export, a burn, a video, a disc): its own Stop (a dialog's button) or
// a termination signal to the program (SIGTERM, SIGINT, SIGHUP). While a TJobStop lives the job is
// one of the process's running jobs (platform/RunningJobs.h), so the program's signal handling
// (platform/TerminationSignals.h) stops it with every other job under way; the job then removes
// what it made on its own way out (its write gate does, see platform/WriteGate.h).
//
// The step under way is stopped through Stop, which the job sets and clears as it goes from step
// to step (an outside tool's abort, the burner's cancel, a gathering's terminate). A stop that
// comes from a signal runs Stop on the GUI thread from the event loop: jobs that turn it (outside
// tools, the burner's polling, a gathering's wait) hear it at once, and long work on this thread
// calls Poll now and then.
//
// One object per job run, made and used on the GUI thread. A signal that came before the object
// was made (while the job loaded its show) counts: Requested is true from the start.

#include <QString>

#include <functional>
#include <memory>

class TRunningJob;

class TJobStop {
public:
    TJobStop();
    ~TJobStop();
    TJobStop(const TJobStop&) = delete;
    TJobStop& operator=(const TJobStop&) = delete;

    // What stops the step under way; empty between steps.
    std::function<void()> Stop;

    // Asks the job to stop, as its Stop button does: Stop runs now (when set).
    void Request();
    // True once the job was asked to stop.
    bool Requested() const;
    // The termination signal that asked, 0 while none did.
    int Signal() const;
    // 128 + Signal(), as shells report a program a signal ended (143, 130, 129).
    int ExitStatus() const { return 128 + Signal(); }
    // Serves the pending events (a signal's among them) at most every 50 ms; true once a stop
    // was requested.
    bool Poll();

private:
    struct TState;
    std::shared_ptr<TState> state_;
    std::unique_ptr<TRunningJob> running_;
};
