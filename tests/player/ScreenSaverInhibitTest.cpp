// The desktop's screen saver is kept away while a show plays: Inhibit when the window opens,
// UnInhibit when it closes, seen by a screen-saver service of our own on a private session bus
// that the test starts.

#include "PlayerFixtures.h"

#include "platform/ScreenSaverInhibit.h"
#include "platform/Settings.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace playertest;

namespace {

// The freedesktop.org screen-saver interface, recording its calls. It lives on a thread of its
// own, so that the player's blocking calls from the GUI thread get their answers.
class FakeScreenSaver : public QObject {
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
        return 42;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    mutable std::mutex mutex_;
    QStringList calls_;
};

class ServiceThread : public QThread {
public:
    explicit ServiceThread(QString address) : address_(std::move(address)) {}

    FakeScreenSaver* saver = nullptr;
    QSemaphore ready;
    bool registered = false;

protected:
    void run() override {
        {
            QDBusConnection bus =
                QDBusConnection::connectToBus(address_, QStringLiteral("fake-screen-saver"));
            FakeScreenSaver service;
            registered = bus.isConnected() &&
                         bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                            QDBusConnection::ExportAllSlots) &&
                         bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
            saver = &service;
            ready.release();
            exec();
            bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
            saver = nullptr;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-screen-saver"));
    }

private:
    QString address_;
};

// A session bus of the test's own.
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

TEST(ScreenSaverInhibit, AShowKeepsTheDesktopsScreenSaverAwayWhileItPlays) {
    PrivateBus privateBus;
    ASSERT_FALSE(privateBus.address.isEmpty());
    ServiceThread service(privateBus.address);
    service.start();
    service.ready.acquire();
    ASSERT_TRUE(service.registered);

    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver ? "as a screen saver" : "a show");
        const QString name = screenSaver ? QStringLiteral("player-saver") : QStringLiteral("player-show");
        QStringList during, after;
        {
            TScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(privateBus.address, name));
            auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
            PlayerRecorder recorder;
            recorder.services.Inhibitor = &inhibitor;
            const QString settings = testFolder() + QStringLiteral("/inhibit.ini");
            TSettings quiet(settings, settings + QStringLiteral(".system"));
            recorder.services.Settings = &quiet;
            recorder.at(500, [&] { during = service.saver->calls(); });
            if (screenSaver)
                recorder.at(2000, [] { currentForm()->close(); });
            const QStringList before = service.saver->calls();
            show->Play(0, true, false, screenSaver, 0, nullptr, &recorder.services);
            during = during.mid(before.size());
            after = service.saver->calls().mid(before.size());
        }
        QDBusConnection::disconnectFromBus(name);
        if (screenSaver) {
            // A screen saver is the screen saver: it keeps nothing away.
            EXPECT_TRUE(during.isEmpty());
            EXPECT_TRUE(after.isEmpty());
        } else {
            EXPECT_EQ(during, QStringList{QStringLiteral("Inhibit Lumenvale: A slide show is playing")});
            EXPECT_EQ(after, (QStringList{QStringLiteral("Inhibit Lumenvale: A slide show is playing"),
                                          QStringLiteral("UnInhibit 42")}));
        }
    }
    service.quit();
    service.wait();
}

TEST(ScreenSaverInhibit, ABusWithoutTheServiceDoesNotStopTheShow) {
    PrivateBus privateBus;
    ASSERT_FALSE(privateBus.address.isEmpty());
    {
        TScreenSaverInhibitor inhibitor(
            QDBusConnection::connectToBus(privateBus.address, QStringLiteral("lonely")));
        EXPECT_FALSE(inhibitor.Inhibit(QStringLiteral("Lumenvale"), QStringLiteral("test")));
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        PlayerRecorder recorder;
        recorder.services.Inhibitor = &inhibitor;
        show->Play(0, true, false, false, 0, nullptr, &recorder.services);
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 1250);
        EXPECT_FALSE(inhibitor.IsInhibited());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
    // No bus at all.
    TScreenSaverInhibitor nowhere(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(nowhere.Inhibit(QStringLiteral("Lumenvale"), QStringLiteral("test")));
}

#include "ScreenSaverInhibitTest.moc"
