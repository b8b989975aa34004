#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The pipe's ends. Only the handler and the one TTerminationSignals object touch them; the
// handler needs them as plain globals.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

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

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; a repeated signal takes its default course.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previous_[i]);
}

TTerminationSignals::~TTerminationSignals() {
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
    received_ = first;
    emit Requested(first);
    if (!closeWindows_)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QCoreApplication::instance()->installEventFilter(this);
        closeWindows();
    } else {
        QCoreApplication::exit(ExitStatus()); // no windows: the event loop is the program
    }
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
