#pragma once

// SIGTERM, SIGINT and SIGHUP for lvtool's writing commands, as `lvtool export` takes them: a
// signal stops the jobs under way (the process's running jobs: outside tools, a video being
// made; and what the command has set as Stop), the command removes what it made and exits with ExitStatus,
// 128 + the signal's number (143, 130, 129), as shells report a program a signal ended.
//
// The signal arrives through the event loop: jobs that turn it (outside tools, the burner's
// polling) hear it at once, and long work on this thread calls Poll now and then.
//
// One object per command run, on the GUI thread.

#include "platform/TerminationSignals.h"

#include <QString>

#include <chrono>
#include <functional>

class TCommandStop {
public:
    TCommandStop();
    TCommandStop(const TCommandStop&) = delete;
    TCommandStop& operator=(const TCommandStop&) = delete;

    // What stops the job under way; set and cleared as the command goes from step to step.
    std::function<void()> Stop;

    // The signal that came, 0 while none has.
    int Received() const { return termination_.Received(); }
    int ExitStatus() const { return 128 + Received(); }
    // Serves the pending events (a signal's among them) at most every 50 ms; true once a signal
    // has come.
    bool Poll();
    // The command's end after a signal: says on stderr that it was stopped, returns ExitStatus.
    int Stopped(const QString& command);

private:
    TTerminationSignals termination_{false};
    std::chrono::steady_clock::time_point lastPoll_{};
};
