#pragma once

// The long jobs under way in this process (a video being made, a disc being burned, an outside
// program being run), each with what stops it, so that a termination signal stops them all
// before the program ends (TTerminationSignals does, before anything else): each job then ends
// the way its Stop button ends it and removes what it made on its own way out.
//
// A job is listed for the life of a TRunningJob object, which its runner keeps on the stack
// around the work. Jobs are listed and unlisted on any thread.
//
// StopAll runs on the thread that heard the signal (the GUI thread: TTerminationSignals calls it
// from its notifier), and calls each stop function with the list locked, so that no job ends in
// the middle of its own stop function, and none is stopped after it ended. A stop function
// therefore only asks for the stop (sets a flag, kills a program, posts to the job's thread) and
// returns at once. It must not:
// - wait for the job, or for events (a nested event loop, a dialog): a job whose runner ends
//   meanwhile waits for the list, on the GUI thread for good;
// - start or end another job on its own thread: the list is locked there already.
// A debug build asserts both: a job listed or unlisted from inside a stop function, and a stop
// function whose thread waits for events, end the program with a message.

#include <functional>

class TRunningJob {
public:
    explicit TRunningJob(std::function<void()> stop);
    ~TRunningJob();
    TRunningJob(const TRunningJob&) = delete;
    TRunningJob& operator=(const TRunningJob&) = delete;

    // Asks every job listed now to stop. Jobs started later run as usual.
    static void StopAll();

private:
    std::function<void()> stop_;
};
