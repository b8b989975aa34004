// The jobs' list in a debug build: a stop function runs with the list locked, so one that starts
// or ends a job on its own thread, or waits for events, ends the program with a message instead
// of hanging it. A build without Qt's debugging (the test stages build so) has no such checks.

#include "platform/RunningJobs.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

#ifndef QT_NO_DEBUG

TEST(RunningJobsDeathTest, AStopFunctionThatStartsOrEndsAJobIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const TRunningJob job([] { const TRunningJob another([] {}); });
            TRunningJob::StopAll();
        },
        "a job was started inside a stop function");
    EXPECT_DEATH(
        {
            std::optional<TRunningJob> other;
            other.emplace([] {});
            const TRunningJob job([&other] { other.reset(); });
            TRunningJob::StopAll();
        },
        "a job ended inside a stop function");
}

TEST(RunningJobsDeathTest, AStopFunctionThatWaitsForEventsIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const TRunningJob job([] {
                QEventLoop loop;
                QTimer::singleShot(10, &loop, &QEventLoop::quit);
                loop.exec();
            });
            TRunningJob::StopAll();
        },
        "a stop function waits for events");
}

#endif

} // namespace
