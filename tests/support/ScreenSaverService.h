#pragma once

// A session bus of the test's own, and the freedesktop.org screen-saver service on it that records
// every call, so that tests see what a player asks of the desktop's screen saver.

#include <QProcess>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace lvtest {

// dbus-daemon started for the test; its address is empty when it could not start.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    QString address;

private:
    QProcess daemon_;
};

class RecordingScreenSaver;

// The service on a thread of its own, so that callers that block on the bus get their answers.
// Inhibit answers with cookie. start(), then ready.acquire(), then look at registered.
class ScreenSaverService : public QThread {
public:
    ScreenSaverService(QString address, uint cookie);
    ~ScreenSaverService() override;

    // "Inhibit APPLICATION: REASON" and "UnInhibit COOKIE", in order.
    QStringList calls() const;
    QSemaphore ready;
    bool registered = false;

protected:
    void run() override;

private:
    QString address_;
    uint cookie_;
    mutable std::mutex mutex_;
    RecordingScreenSaver* service_ = nullptr; // guarded by mutex_
};

} // namespace lvtest
