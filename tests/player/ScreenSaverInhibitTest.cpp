// The desktop's screen saver is kept away while a show plays: Inhibit when the window opens,
// UnInhibit when it closes, seen by a screen-saver service of our own on a private session bus
// that the test starts.

#include "PlayerFixtures.h"

#include "platform/ScreenSaverInhibit.h"
#include "platform/Settings.h"

#include "ScreenSaverService.h"

#include <QDBusConnection>
#include <QProcess>

#include <gtest/gtest.h>

using namespace playertest;

// Both passes share one private bus and one screen-saver service; the 42 handed to the service is
// the value the expected UnInhibit call carries in the show pass.
TEST(ScreenSaverInhibit, AShowKeepsTheDesktopsScreenSaverAwayWhileItPlays) {
    lvtest::PrivateBus privateBus;
    ASSERT_FALSE(privateBus.address.isEmpty());
    lvtest::ScreenSaverService service(privateBus.address, 42);
    service.start();
    // Blocks until the service has tried to register on the bus; `registered` then tells whether
    // that worked.
    service.ready.acquire();
    ASSERT_TRUE(service.registered);

    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver ? "as a screen saver" : "a show");
        const QString name = screenSaver ? QStringLiteral("player-saver") : QStringLiteral("player-show");
        QStringList during, after;
        {
            // Each pass connects under its own name. The inhibitor lives in this inner scope, so
            // it is destroyed before that connection is dropped.
            TScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(privateBus.address, name));
            auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
            PlayerRecorder recorder;
            recorder.services.Inhibitor = &inhibitor;
            const QString settings = testFolder() + QStringLiteral("/inhibit.ini");
            TSettings quiet(settings, settings + QStringLiteral(".system"));
            recorder.services.Settings = &quiet;
            // At 500 ms the show is on its first slide, so this snapshot holds the calls made
            // while it plays.
            recorder.at(500, [&] { during = service.calls(); });
            if (screenSaver)
                recorder.at(2000, [] { currentForm()->close(); });
            // The service's call list grows across passes, so each pass cuts off what came before.
            // In the second pass `before` already holds the first pass's two calls.
            const QStringList before = service.calls();
            show->Play(0, true, false, screenSaver, 0, nullptr, &recorder.services);
            during = during.mid(before.size());
            after = service.calls().mid(before.size());
        }
        // The connection name is reused by nobody, but dropping it keeps the next pass from
        // finding a stale connection.
        QDBusConnection::disconnectFromBus(name);
        if (screenSaver) {
            // A screen saver is the screen saver: it keeps nothing away.
            EXPECT_TRUE(during.isEmpty());
            EXPECT_TRUE(after.isEmpty());
        } else {
            // One Inhibit while playing, carrying the application name and the reason, and no
            // UnInhibit yet.
            EXPECT_EQ(during, QStringList{QStringLiteral("Inhibit Lumenvale: A slide show is playing")});
            EXPECT_EQ(after, (QStringList{QStringLiteral("Inhibit Lumenvale: A slide show is playing"),
                                          QStringLiteral("UnInhibit 42")}));
        }
    }
}

TEST(ScreenSaverInhibit, ABusWithoutTheServiceDoesNotStopTheShow) {
    lvtest::PrivateBus privateBus;
    ASSERT_FALSE(privateBus.address.isEmpty());
    {
        TScreenSaverInhibitor inhibitor(
            QDBusConnection::connectToBus(privateBus.address, QStringLiteral("lonely")));
        // With nobody owning the screen-saver name on this bus, Inhibit reports failure.
        EXPECT_FALSE(inhibitor.Inhibit(QStringLiteral("Lumenvale"), QStringLiteral("test")));
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        PlayerRecorder recorder;
        recorder.services.Inhibitor = &inhibitor;
        show->Play(0, true, false, false, 0, nullptr, &recorder.services);
        // 250 ms to the first slide plus its 1000 ms: the failed Inhibit neither delays nor ends
        // the show.
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 1250);
        EXPECT_FALSE(inhibitor.IsInhibited());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
    // No bus at all.
    TScreenSaverInhibitor nowhere(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(nowhere.Inhibit(QStringLiteral("Lumenvale"), QStringLiteral("test")));
}
