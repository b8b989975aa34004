// The saver on the session bus: playing as the screen saver it is the screen saver, so it keeps
// nothing of the desktop's away (the desktop may still blank or lock the screen over it: the
// saver itself ends on any key). A screen-saver service of our own on a private session bus
// records every call.

#include "ScreenSaverFixtures.h"

#include "ScreenSaverService.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace savertest;

TEST(ScreenSaverBus, PlayingAsTheScreenSaverKeepsNothingAway) {
    lvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    lvtest::ScreenSaverService service(bus.address, 7);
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
