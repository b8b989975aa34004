#pragma once

// Ending a program cleanly when the desktop or a terminal asks it to: SIGTERM (the session
// ends, a screen saver or player is stopped), SIGINT (Ctrl+C) and SIGHUP (the terminal or the
// session went away).
//
// The handlers only write the signal's number into a pipe; a QSocketNotifier on the pipe's other
// end brings it to the GUI thread, where the program is ended the way its user ends it: every
// window is closed as its close box closes it (the player takes that as Esc: the show and its
// sound stop and the screen saver is let go), and so is every window shown afterwards (a signal
// may come while a show is still loading). Work is then undone on the normal way out: the jobs
// under way (platform/RunningJobs.h: a video being made, a disc burned, an outside program) are
// stopped before anything else, the event loops return and the owners of temporary files and
// folders remove them.
//
// A second signal of the same kind is not caught: it ends the process at once, for a program
// that does not close.
//
// A program whose windows ask before they close (the designer's save question) ends at once
// instead (EndAtOnce): it keeps what must be kept in its Requested handler, then every event loop
// of the GUI thread is left (a dialog's, a running show's, the main one) and any loop entered
// later returns at once, so main() is reached however deep the program was. Should the process
// still be there when the grace time after the signal is over (a loop that is not an event loop,
// a call that hangs), it ends on the spot with its exit status, after the files the write gates
// have in progress are removed (TWriteGate::RemoveAllInProgress). Further signals are then caught
// and ignored: a second signal (a logout sends one) must not cut the first one's saving short.
//
// One object at a time per process, made and destroyed on the GUI thread once the application
// object exists. A program's main() makes one and returns its ExitStatus:
//
//     TTerminationSignals termination;
//     ...
//     return termination.ExitStatus(app.exec());

#include <QObject>

#include <array>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Without closeWindows only Requested is emitted, for callers that end
    // their work themselves.
    explicit TTerminationSignals(bool closeWindows = true, QObject* parent = nullptr);
    // Puts the handlers that were there before back.
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Ends the program at once on the first signal, as the header says; the process ends by
    // itself grace after the signal at the latest (and never sooner than a short moment after
    // Requested's handlers have returned, so that what they keep is kept). Call it right after
    // construction.
    void EndAtOnce(std::chrono::milliseconds grace);

    // The first signal that arrived, 0 while none has.
    int Received() const { return received_; }

    // The process's object, null while there is none. GUI thread.
    static TTerminationSignals* Current();

    // Whether a signal closes the windows (see the constructor); a program that handles signals
    // for its whole run switches it on for the part that shows windows (lvtool's play).
    void SetCloseWindows(bool closeWindows) { closeWindows_ = closeWindows; }

    // The program's exit status: normalStatus while no signal arrived, else the signal's own
    // (ExitStatusFor).
    int ExitStatus(int normalStatus = 0) const;

    // 0 for SIGTERM: being asked to end is a normal end. 128 + the number for the others (130
    // for SIGINT, 129 for SIGHUP), as shells report a program that a signal ended.
    static int ExitStatusFor(int signalNumber);

signals:
    // On the GUI thread, once for the first signal, after the running jobs were asked to stop
    // and before any window is closed.
    void Requested(int signalNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installHandlers(int flags, bool keepPrevious);
    void readPipe();
    void closeWindows();
    void endAtOnce(std::chrono::steady_clock::time_point received);

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    bool closeWindows_;
    std::chrono::milliseconds endGrace_{-1}; // negative: close the windows instead of ending at once
    int received_ = 0;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::jthread watchdog_; // ends the process when an end at once does not reach main() in time
};
