#include "platform/TerminationSignals.h"

#include "platform/RunningJobs.h"
#include "platform/WriteGate.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// The pipe's ends. Only the handler and the one TTerminationSignals object touch them; the
// handler needs them as plain globals.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
TTerminationSignals* current = nullptr;

extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on: losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(bool closeWindows, QObject* parent)
    : QObject(parent), closeWindows_(closeWindows) {
    if (readEnd >= 0)
        throw std::logic_error("one TTerminationSignals at a time");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the termination signals");
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TTerminationSignals::readPipe);

    // Interrupted system calls go on; a repeated signal takes its default course.
    installHandlers(SA_RESTART | SA_RESETHAND, true);
    current = this;
}

TTerminationSignals* TTerminationSignals::Current() {
    return current;
}

void TTerminationSignals::installHandlers(int flags, bool keepPrevious) {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, keepPrevious ? &previous_[i] : nullptr);
}

void TTerminationSignals::EndAtOnce(std::chrono::milliseconds grace) {
    endGrace_ = std::max(grace, std::chrono::milliseconds(0));
    // The watchdog is the way out of a program that does not end: repeated signals stay caught.
    installHandlers(SA_RESTART, false);
}

TTerminationSignals::~TTerminationSignals() {
    current = nullptr;
    // The program has reached its end by itself: the watchdog stands down.
    if (watchdog_.joinable()) {
        watchdog_.request_stop();
        watchdog_.join();
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    notifier_.reset();
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

int TTerminationSignals::ExitStatus(int normalStatus) const {
    return received_ ? ExitStatusFor(received_) : normalStatus;
}

int TTerminationSignals::ExitStatusFor(int signalNumber) {
    return signalNumber == SIGTERM ? 0 : 128 + signalNumber;
}

void TTerminationSignals::readPipe() {
    unsigned char byte = 0;
    int first = 0;
    while (::read(readEnd, &byte, 1) == 1)
        if (!first)
            first = byte;
    if (!first || received_)
        return;
    const auto arrived = std::chrono::steady_clock::now();
    received_ = first;
    // The jobs under way stop first: each removes what it made as its loops return.
    TRunningJob::StopAll();
    emit Requested(first);
    if (endGrace_.count() >= 0) {
        endAtOnce(arrived);
        return;
    }
    if (!closeWindows_)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QCoreApplication::instance()->installEventFilter(this);
        closeWindows();
    } else {
        QCoreApplication::exit(ExitStatus()); // no windows: the event loop is the program
    }
}

void TTerminationSignals::endAtOnce(std::chrono::steady_clock::time_point received) {
    // What Requested's handlers kept (a recovery file being renamed into place) is never cut
    // short by the watchdog: it gets a short moment after them even when they took the grace.
    constexpr std::chrono::milliseconds kAfterHandlers{200};
    const auto deadline = std::max(received + endGrace_, std::chrono::steady_clock::now() + kAfterHandlers);
    const int status = ExitStatus();
    watchdog_ = std::jthread([deadline, status](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_until(lock, stop, deadline, [] { return false; });
        if (!stop.stop_requested()) {
            TWriteGate::RemoveAllInProgress();
            ::_exit(status);
        }
    });
    // Leaves every event loop running now, and makes those entered later return at once.
    QCoreApplication::exit(status);
}

void TTerminationSignals::closeWindows() {
    // A window's close may delete others: each is checked again before its turn.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible())
            window->close();
}

// After the signal, a window that appears is closed as soon as it is up.
bool TTerminationSignals::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            QTimer::singleShot(0, widget, &QWidget::close);
    }
    return QObject::eventFilter(watched, event);
}
