// One screen saver at a time: a second run started while the first plays ends at once, the
// first one plays on; a SIGTERM ends the playing saver at once with status 0.

#include "ScreenSaverFixtures.h"

#include "platform/App_Common.h"
#include "platform/WorkFolder.h"
#include "players/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace savertest;

TEST(SingleInstance, TheFirstHoldsTheNameUntilItEnds) {
    auto first = std::make_unique<TSingleInstance>(QStringLiteral("Trip_2"));
    EXPECT_TRUE(first->IsFirst());
    EXPECT_TRUE(first->LockFileName().endsWith(QLatin1String("/Trip_2.instance.lock")))
        << first->LockFileName().toStdString();
    {
        const TSingleInstance second(QStringLiteral("Trip_2"));
        EXPECT_FALSE(second.IsFirst());
        const TSingleInstance other(QStringLiteral("Holiday"));
        EXPECT_TRUE(other.IsFirst());
    }
    first.reset();
    const TSingleInstance again(QStringLiteral("Trip_2"));
    EXPECT_TRUE(again.IsFirst());
}

// A free-standing program and a screen saver of one name: the saver's lock is not the program's
// work-folder lock, so neither keeps the other from running.
TEST(SingleInstance, AWorkFolderOfTheSameNameIsAnotherLock) {
    TWorkFolder work;
    ASSERT_TRUE(work.Take(GetTempFolder() + QStringLiteral("Trip")));
    EXPECT_EQ(work.Path(), GetTempFolder() + QStringLiteral("Trip"));
    {
        const TSingleInstance saver(QStringLiteral("Trip"));
        EXPECT_TRUE(saver.IsFirst());
        TWorkFolder second;
        ASSERT_TRUE(second.Take(GetTempFolder() + QStringLiteral("Trip")));
        EXPECT_NE(second.Path(), work.Path()) << "two jobs share one work folder";
    }
    work.Remove();
    const TSingleInstance saver(QStringLiteral("Trip"));
    TWorkFolder again;
    ASSERT_TRUE(again.Take(GetTempFolder() + QStringLiteral("Trip")));
    EXPECT_EQ(again.Path(), GetTempFolder() + QStringLiteral("Trip"));
    EXPECT_TRUE(saver.IsFirst());
}

// A name that cannot be a file name makes no lock and does not stop the program.
TEST(SingleInstance, ANameThatIsNoFileNameRuns) {
    for (const char* name : {"", "..", "a/b"}) {
        SCOPED_TRACE(name);
        const TSingleInstance instance{QString::fromLatin1(name)};
        EXPECT_TRUE(instance.IsFirst());
        EXPECT_TRUE(instance.LockFileName().isEmpty());
    }
}

// The show lasts far longer than the test: a saver that ends within seconds of the signal
// can only have ended by it.
TEST(SingleInstance, ASecondSaverEndsAtOnceAndSigtermEndsTheFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show =
        writeColourShow(folder.filePath(QStringLiteral("long.sho")), {Qt::red, Qt::blue}, 60000);
    ASSERT_FALSE(show.isEmpty());

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(saverProgram(), {QStringLiteral("/s"), QStringLiteral("--show"), show});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The handlers are installed right before the lock is taken; wait for both.
    QElapsedTimer waited;
    waited.start();
    const QString lock = GetTempFolder() + QStringLiteral("lmvlss.instance.lock");
    while ((!catchesSignal(first.processId(), SIGTERM) || !QFile::exists(lock)) &&
           first.state() == QProcess::Running && waited.elapsed() < 30000)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(lock)) << "the first saver never took the lock " << lock.toStdString();

    const SaverRun second = runSaver({QStringLiteral("/s"), QStringLiteral("--show"), show}, 30000);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first saver ended with the second";

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(30000)) << "the saver plays on after SIGTERM";
    EXPECT_LT(sinceSignal.elapsed(), 20000);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // The lock went with it: the next saver runs (and plays its one slide).
    const QString shortShow = writeColourShow(folder.filePath(QStringLiteral("short.sho")), {Qt::green}, 200);
    const SaverRun third = runSaver({QStringLiteral("/s"), QStringLiteral("--frames"), QStringLiteral("1"),
                                     QStringLiteral("--show"), shortShow});
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
}
