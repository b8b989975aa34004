// SIGTERM, SIGINT and SIGHUP reach the GUI thread as a Qt signal, stop the running jobs, close the
// program's windows as their close boxes do (also a window shown after the signal), and give the
// exit status.

#include "platform/TerminationSignals.h"

#include "platform/RunningJobs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

// A window that counts the closes asked of it and, like the player, may refuse them.
class TCountingWindow : public QWidget {
public:
    int closes = 0;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

// Raises signalNumber in this process and waits for the object to tell of it.
bool raiseAndWait(TTerminationSignals& termination, int signalNumber) {
    QSignalSpy spy(&termination, &TTerminationSignals::Requested);
    if (::raise(signalNumber) != 0)
        return false;
    return spy.wait(10000) && spy.size() == 1 && spy[0][0].toInt() == signalNumber;
}

} // namespace

TEST(TerminationSignals, ExitStatusIsZeroForTermAndTheShellsForTheOthers) {
    EXPECT_EQ(TTerminationSignals::ExitStatusFor(SIGTERM), 0);
    EXPECT_EQ(TTerminationSignals::ExitStatusFor(SIGINT), 130);
    EXPECT_EQ(TTerminationSignals::ExitStatusFor(SIGHUP), 129);
}

TEST(TerminationSignals, EachSignalReachesTheEventLoopOnce) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        TTerminationSignals termination(false);
        EXPECT_EQ(termination.Received(), 0);
        EXPECT_EQ(termination.ExitStatus(7), 7);
        ASSERT_TRUE(raiseAndWait(termination, signalNumber));
        EXPECT_EQ(termination.Received(), signalNumber);
        EXPECT_EQ(termination.ExitStatus(7), TTerminationSignals::ExitStatusFor(signalNumber));
    }
    // The handlers are gone with the object: the default action would end this test program, so
    // only the disposition is looked at.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(TerminationSignals, ClosesOpenWindowsAndWindowsShownLater) {
    TCountingWindow open;
    open.refuse = true; // the player refuses and ends itself through its Esc path
    open.show();
    TTerminationSignals termination;
    ASSERT_TRUE(raiseAndWait(termination, SIGTERM));
    EXPECT_EQ(open.closes, 1);
    EXPECT_TRUE(open.isVisible());

    TCountingWindow later;
    later.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(later.closes, 1);
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(termination.ExitStatus(), 0);
}

// The jobs under way when the signal comes are asked to stop before anything else happens; a
// job that has ended is not, and one started afterwards runs on.
TEST(TerminationSignals, TheRunningJobsAreStoppedBeforeTheProgramHearsOfTheSignal) {
    QStringList events;
    TTerminationSignals termination(false);
    QObject::connect(&termination, &TTerminationSignals::Requested, [&events] { events << "requested"; });
    std::optional<TRunningJob> ended;
    ended.emplace([&events] { events << "ended job stopped"; });
    ended.reset();
    {
        const TRunningJob video([&events] { events << "video stopped"; });
        const TRunningJob burn([&events] { events << "burn stopped"; });
        ASSERT_TRUE(raiseAndWait(termination, SIGINT));
    }
    EXPECT_EQ(events.join(", ").toStdString(), "video stopped, burn stopped, requested");
    const TRunningJob later([&events] { events << "later job stopped"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(events.join(", ").toStdString(), "video stopped, burn stopped, requested");
}

// Ending at once leaves the event loops for good, so these run in a process of their own.

// Every event loop running is left, and one entered later returns at once: main() is reached
// (the exit code 42 stands for main()'s own end) after the handlers have kept their work.
TEST(TerminationSignalsDeathTest, EndAtOnceLeavesEveryEventLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTerminationSignals termination;
            termination.EndAtOnce(std::chrono::seconds(30));
            bool kept = false;
            QObject::connect(&termination, &TTerminationSignals::Requested, [&kept] { kept = true; });
            QEventLoop outer;
            QEventLoop inner;
            QTimer::singleShot(0, [&inner] {
                QTimer::singleShot(0, [] { ::raise(SIGINT); });
                inner.exec(); // a dialog's loop inside the main one
            });
            outer.exec();
            QEventLoop later; // a dialog opened on the way out
            QTimer::singleShot(20000, &later, [&later] { later.exit(1); });
            const int laterResult = later.exec();
            std::_Exit(kept && laterResult != 1 && termination.ExitStatus() == 130 ? 42 : 1);
        },
        testing::ExitedWithCode(42), "");
}

// A program that does not reach its end (stuck outside any event loop) ends by itself when the
// grace time is over, with the signal's exit status; a second signal does not cut it short.
TEST(TerminationSignalsDeathTest, EndAtOnceEndsAProgramThatDoesNotEndItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTerminationSignals termination;
            termination.EndAtOnce(std::chrono::milliseconds(300));
            QTimer::singleShot(0, [] { ::raise(SIGHUP); });
            QEventLoop loop;
            QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
            if (loop.exec() == 1)
                std::_Exit(1); // the signal never came through
            ::raise(SIGHUP);   // caught and ignored
            for (;;)
                ::pause();
        },
        testing::ExitedWithCode(129), "");
}
