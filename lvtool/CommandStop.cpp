#include "CommandStop.h"

#include "LvTool.h"

#include <QCoreApplication>

TCommandStop::TCommandStop() {
    // The process's running jobs (outside tools, videos) have been stopped by then.
    QObject::connect(&termination_, &TTerminationSignals::Requested, [this](int) {
        if (Stop)
            Stop();
    });
    QCoreApplication::processEvents(); // a signal that came while the command started
}

bool TCommandStop::Poll() {
    constexpr std::chrono::milliseconds kPollInterval{50};
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ >= kPollInterval) {
        lastPoll_ = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return Received() != 0;
}

int TCommandStop::Stopped(const QString& command) {
    lvErr() << "lvtool " << command << ": stopped by signal " << Received() << "; what it made was removed\n";
    return ExitStatus();
}
