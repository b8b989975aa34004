// What stops a long job: its own stop, or a termination signal to the program, which stops the
// step under way on the GUI thread and gives the shell's exit status; a signal that came before
// the job started counts from its start, and a job that has ended is left alone.

#include "platform/JobStop.h"

#include "platform/RunningJobs.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

bool raiseAndWait(TTerminationSignals& termination, int signalNumber) {
    QSignalSpy spy(&termination, &TTerminationSignals::Requested);
    return ::raise(signalNumber) == 0 && spy.wait(10000);
}

} // namespace

TEST(JobStop, ASignalStopsTheStepUnderWayOnTheGuiThread) {
    TTerminationSignals termination(false);
    TJobStop stop;
    int stopped = 0;
    stop.Stop = [&stopped] { ++stopped; };
    EXPECT_FALSE(stop.Requested());
    EXPECT_EQ(stop.Signal(), 0);
    ASSERT_TRUE(raiseAndWait(termination, SIGHUP));
    EXPECT_TRUE(stop.Requested());
    EXPECT_EQ(stop.Signal(), SIGHUP);
    EXPECT_EQ(stop.ExitStatus(), 129);
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped, 1);
    // Long work on this thread hears of it when it polls.
    EXPECT_TRUE(stop.Poll());
}

TEST(JobStop, ASignalBeforeTheJobStartedCountsFromItsStart) {
    TTerminationSignals termination(false);
    ASSERT_TRUE(raiseAndWait(termination, SIGINT));
    const TJobStop stop;
    EXPECT_TRUE(stop.Requested());
    EXPECT_EQ(stop.Signal(), SIGINT);
    EXPECT_EQ(stop.ExitStatus(), 130);
}

TEST(JobStop, ItsOwnRequestStopsAtOnceAndAnEndedJobIsLeftAlone) {
    int stopped = 0;
    {
        TJobStop stop;
        stop.Stop = [&stopped] { ++stopped; };
        stop.Request();
        EXPECT_EQ(stopped, 1);
        EXPECT_TRUE(stop.Requested());
        EXPECT_EQ(stop.Signal(), 0);
    }
    std::optional<TJobStop> ended;
    ended.emplace();
    ended->Stop = [&stopped] { ++stopped; };
    ended.reset();
    TRunningJob::StopAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped, 1);
}
