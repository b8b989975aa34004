// A free-standing program made by the export (lvtool export --kind exe) run as its own process
// from another folder, as a user starts it: it plays its show once, exits 0 and leaves no work
// folder; a termination signal during the show ends it at once, also without a work folder; the
// player as shipped says that it carries no show.

#include "ExportedProgram.h"
#include "TestSupport.h"

#include "platform/App_Common.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

const QString kBin = QStringLiteral(LUMENVALE_BIN_DIR);

class LmvlsaProcess : public lvtest::ExportedProgram {
protected:
    void exportProgram(const QString& program, int slideMs) {
        exportAs(program, QStringLiteral("exe"), slideMs);
    }
};

TEST_F(LmvlsaProcess, AnExportedProgramPlaysItsShowByItselfAndRemovesItsWorkFolder) {
    const QString program = path("out/Trip_2");
    QDir().mkpath(path("out"));
    exportProgram(program, 300);
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    const QString work = GetTempFolder() + "Trip_2";

    QProcess process;
    start(process, program);
    expectEndsByItself(process, work);
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty()) << "nothing is written into the current folder";
}

TEST_F(LmvlsaProcess, TerminationDuringTheShowEndsItAtOnceWithoutAWorkFolder) {
    const QString program = path("Long Show");
    exportProgram(program, 60000);
    const QString work = GetTempFolder() + "Long Show";

    QProcess process;
    start(process, program);
    expectTerminationEndsTheShow(process, work, 5000);
}

// A program killed with SIGKILL leaves its work folder and lock behind; the next start of a
// program of another name removes them, and never touches the folder of a program still playing.
TEST_F(LmvlsaProcess, AKilledProgramsWorkFolderIsRemovedByTheNextProgramOfAnyName) {
    QDir().mkpath(path("out"));
    exportProgram(path("out/Killed"), 60000);
    exportProgram(path("out/Playing"), 60000);
    exportProgram(path("out/Other"), 200);
    const QString killedWork = GetTempFolder() + "Killed";
    const QString playingWork = GetTempFolder() + "Playing";
    const auto unpacked = [](const QString& work) {
        return lvtest::waitFor([&] { return QFileInfo(work + "/LMVLFSS.BLD").isFile(); }, 30000);
    };

    QProcess killed;
    start(killed, path("out/Killed"));
    ASSERT_TRUE(unpacked(killedWork)) << killed.readAll().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.processId()), SIGKILL), 0);
    ASSERT_TRUE(lvtest::waitFor([&] { return killed.state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(QFileInfo(killedWork).isDir());
    ASSERT_TRUE(QFileInfo(killedWork + ".lock").isFile());

    QProcess playing;
    start(playing, path("out/Playing"));
    ASSERT_TRUE(unpacked(playingWork)) << playing.readAll().toStdString();

    QProcess other;
    start(other, path("out/Other"));
    expectEndsByItself(other, GetTempFolder() + "Other");
    EXPECT_FALSE(QFileInfo::exists(killedWork)) << "the killed program's work folder stays";
    EXPECT_FALSE(QFileInfo::exists(killedWork + ".lock"));
    EXPECT_TRUE(QFileInfo(playingWork + "/LMVLFSS.BLD").isFile()) << "a playing program's folder was touched";
    EXPECT_TRUE(QFileInfo(playingWork + ".lock").isFile());

    ASSERT_EQ(::kill(static_cast<pid_t>(playing.processId()), SIGTERM), 0);
    EXPECT_TRUE(lvtest::waitFor([&] { return playing.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(playing.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(playingWork));
}

// TMPDIR naming a folder that does not exist, or nothing: the program plays from the system's
// /tmp, as the C library would have it, not from a folder it makes in "/".
TEST_F(LmvlsaProcess, ATmpdirThatNamesNoFolderPlaysFromTmp) {
    const QString name = QStringLiteral("Tmpdir_%1").arg(QCoreApplication::applicationPid());
    const QString program = path(name);
    exportProgram(program, 200);
    const QString work = QStringLiteral("/tmp/lumenvale-%1/").arg(::getuid()) + name;
    for (const QString& tmpdir : {path("no/such/folder"), QString()}) {
        SCOPED_TRACE(tmpdir.toStdString());
        QProcess process;
        start(process, program, {}, [&tmpdir](QProcessEnvironment& environment) {
            environment.insert(QStringLiteral("TMPDIR"), tmpdir);
        });
        expectEndsByItself(process, work);
    }
}

TEST_F(LmvlsaProcess, ThePlayerAsShippedCarriesNoShow) {
    const QString copy = path("elsewhere/Plain");
    ASSERT_TRUE(QFile::copy(kBin + "/lmvlsa", copy));
    QProcess process;
    start(process, copy);
    ASSERT_TRUE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAll().contains("There's no slide show attached to this program!"));
    EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + "Plain"));
}

} // namespace
