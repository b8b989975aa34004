// The saver on the session bus: playing as the screen saver it is the screen saver, so it keeps
// nothing of the desktop's away (the desktop may still blank or lock the screen over it: the
// saver itself ends on any key). A screen-saver service of our own on a private session bus
// records every call.

#include "ScreenSaverFixtures.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace savertest;

namespace {

class RecordingScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return 7;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    mutable std::mutex mutex_;
    QStringList calls_;
};

// The service on a thread of its own, so that blocking callers get their answers.
class ServiceThread : public QThread {
public:
    explicit ServiceThread(QString address) : address_(std::move(address)) {}
    ~ServiceThread() override {
        quit();
        wait();
    }

    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return service_ ? service_->calls() : QStringList();
    }
    QSemaphore ready;
    bool registered = false;

protected:
    void run() override {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("recording-saver"));
            RecordingScreenSaver service;
            registered = bus.isConnected() &&
                         bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                            QDBusConnection::ExportAllSlots) &&
                         bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
            {
                std::lock_guard lock(mutex_);
                service_ = &service;
            }
            ready.release();
            exec();
            std::lock_guard lock(mutex_);
            service_ = nullptr;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("recording-saver"));
    }

private:
    QString address_;
    mutable std::mutex mutex_;
    RecordingScreenSaver* service_ = nullptr; // guarded by mutex_
};

class PrivateBus {
public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    QString address;

private:
    QProcess daemon_;
};

} // namespace

TEST(ScreenSaverBus, PlayingAsTheScreenSaverKeepsNothingAway) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    ServiceThread service(bus.address);
    service.start();
    service.ready.acquire();
    ASSERT_TRUE(service.registered);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show =
        writeColourShow(folder.filePath(QStringLiteral("bus.sho")), {Qt::red, Qt::blue}, 300);
    ASSERT_FALSE(show.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    for (const QStringList& line : {QStringList{"/s", "--frames", "3", "--show", show},
                                    QStringList{"/p", "0", "--frames", "2", "--show", show}}) {
        SCOPED_TRACE(line.join(QLatin1Char(' ')).toStdString());
        const SaverRun run = runSaver(line);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_EQ(service.calls(), QStringList());

    // The bus is reached: an ordinary show played by the same player keeps the screen saver away.
    QProcess player;
    player.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), {QStringLiteral("play"), show});
    ASSERT_TRUE(player.waitForFinished(60000));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    EXPECT_EQ(service.calls(), (QStringList{QStringLiteral("Inhibit Lumenvale: A slide show is playing"),
                                            QStringLiteral("UnInhibit 7")}));
}

#include "ScreenSaverBusTest.moc"
