// lvtool play ended by the desktop: SIGTERM, SIGINT and SIGHUP stop the show as Esc does, and
// the player exits at once with the signal's status instead of playing on.
//
// The signal is sent as soon as the player has its handlers in place (read from
// /proc/<pid>/status), which may be while the show still loads or once a slide is on screen;
// both must end the show. The show lasts 90 s, so an exit within a few seconds of the signal
// can only be the signal's doing: no bound near the one second the player needs, which a loaded
// machine could break.

#include "PlayerFixtures.h"

#include "showfile/ShowFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Three slides of 30 s each.
constexpr int kSlideMs = 30000;
// Far less than one slide: the show did not run out by itself.
constexpr qint64 kEndedSoonMs = 10000;

QString writeLongShow() {
    auto show = playertest::makeShow(
        playertest::testFolder(),
        {{sdTimeElapsed, kSlideMs}, {sdTimeElapsed, kSlideMs}, {sdTimeElapsed, kSlideMs}});
    const QString file = playertest::testFolder() + QStringLiteral("/long.sho");
    EXPECT_TRUE(WriteShowFile(*show, file, false, TShowScreen::Current()).Ok());
    return file;
}

// True once the process catches signalNumber (its bit in the "SigCgt" mask of its status).
bool catches(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

struct SignalCase {
    int signalNumber;
    int exitCode;
};

} // namespace

TEST(LvToolPlaySignal, EndsTheShowAtOnceWithTheSignalsStatus) {
    const QString file = writeLongShow();
    for (const SignalCase& c : {SignalCase{SIGTERM, 0}, SignalCase{SIGINT, 130}, SignalCase{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(c.signalNumber));
        QProcess tool;
        tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), {QStringLiteral("play"), file});
        ASSERT_TRUE(tool.waitForStarted());
        // No event tells another process that the handlers are in: their mask is looked at.
        QElapsedTimer waited;
        waited.start();
        while (!catches(tool.processId(), c.signalNumber) && tool.state() == QProcess::Running &&
               waited.elapsed() < kSlideMs)
            QThread::msleep(5);
        ASSERT_TRUE(catches(tool.processId(), c.signalNumber)) << "lvtool never caught the signal";

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), c.signalNumber), 0);
        ASSERT_TRUE(tool.waitForFinished(3 * kSlideMs)) << "lvtool still runs";
        const qint64 endedAfter = sinceSignal.elapsed();
        std::printf("[          ] %s: lvtool ended %lld ms after the signal\n", strsignal(c.signalNumber),
                    static_cast<long long>(endedAfter));

        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit)
            << "ended by the signal itself, not by its handler";
        EXPECT_EQ(tool.exitCode(), c.exitCode) << tool.readAllStandardError().toStdString();
        EXPECT_LT(endedAfter, kEndedSoonMs);
        // The statistics are still printed; the last slide never came.
        const QStringList lines =
            QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QStringList last = lines.last().split('\t');
        ASSERT_EQ(last.size(), 5) << lines.last().toStdString();
        EXPECT_EQ(last[0], QStringLiteral("2"));
        EXPECT_EQ(last[4], QStringLiteral("0")) << "the show went on to its last slide";
    }
}
