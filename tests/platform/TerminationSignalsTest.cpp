// SIGTERM, SIGINT and SIGHUP reach the GUI thread as a Qt signal, close the program's windows as
// their close boxes do (also a window shown after the signal), and give the exit status.

#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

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
