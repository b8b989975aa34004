/*
 * Runs a private session bus and a recording screen-saver service on it. PrivateBus starts
 * dbus-daemon and takes the bus address from the first line it prints. ScreenSaverService::run
 * builds a named connection and a RecordingScreenSaver on its own thread's stack, publishes a
 * pointer to it under mutex_, releases ready and runs an event loop until quit(). calls() reads
 * through that pointer under the same mutex, so it returns an empty list before the service exists
 * and after run has cleared the pointer.
 */
#include "ScreenSaverService.h"

#include <QDBusConnection>

namespace lvtest {

class RecordingScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit RecordingScreenSaver(uint cookie) : cookie_(cookie) {}

    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

public slots:
    // Every Inhibit gets the same cookie, however many times it is called.
    uint Inhibit(const QString& application, const QString& reason) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return cookie_;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    const uint cookie_;
    mutable std::mutex mutex_;
    QStringList calls_;
};

PrivateBus::PrivateBus() {
    // --print-address makes the address the daemon's first output line, and --nofork keeps the
    // daemon as this child process, so kill() in the destructor ends it.
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
        address = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

ScreenSaverService::ScreenSaverService(QString address, uint cookie)
    : address_(std::move(address)), cookie_(cookie) {}

ScreenSaverService::~ScreenSaverService() {
    // quit() ends the exec() in run and wait() joins the thread, so the stack service is gone
    // before this object's members are.
    quit();
    wait();
}

QStringList ScreenSaverService::calls() const {
    std::lock_guard lock(mutex_);
    return service_ ? service_->calls() : QStringList();
}

void ScreenSaverService::run() {
    const QString connection = QStringLiteral("recording-screen-saver");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connection);
        RecordingScreenSaver service(cookie_);
        // Short-circuits: registered is true only when the connection, the object and the service
        // name all succeed.
        registered = bus.isConnected() &&
                     bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                        QDBusConnection::ExportAllSlots) &&
                     bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
        {
            std::lock_guard lock(mutex_);
            service_ = &service;
        }
        // Released even when registration failed, so the waiting caller reads registered instead
        // of blocking.
        ready.release();
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        // service_ is cleared before the stack service goes out of scope, so calls() never reads a
        // destroyed object.
        std::lock_guard lock(mutex_);
        service_ = nullptr;
    }
    // Runs after the inner scope has destroyed the bus handle, so the named connection can be
    // dropped.
    QDBusConnection::disconnectFromBus(connection);
}

} // namespace lvtest

#include "ScreenSaverService.moc"
