#pragma once

// The long jobs under way in this process (a video being made, a disc being burned, an outside
// program being run), each with what stops it, so that a termination signal stops them all
// before the program ends (TTerminationSignals does, before anything else): each job then ends
// the way its Stop button ends it and removes what it made on its own way out.
//
// A job is listed for the life of a TRunningJob object, which its runner keeps on the stack
// around the work. Any thread; StopAll may run on another thread than the jobs it stops.
//
// A stop function only asks for the stop (sets a flag, kills a program, posts to the job's
// thread): it runs with the list locked, so it must not wait for the job, nor start or end
// another job.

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
