// A screen saver made by the export (lvtool export --kind scr) run as its own process: the run
// unpacks its show into "<name>~s", the preview into "<name>~p", and each removes its folder
// when it ends, also when a SIGTERM ends the show; the saver as shipped carries no show.

#include "ExportedProgram.h"
#include "LvToolRun.h"
#include "ScreenSaverFixtures.h"
#include "TestSupport.h"

#include "platform/App_Common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace savertest;

namespace {

class AttachedSaver : public lvtest::ExportedProgram {
protected:
    void exportSaver(const QString& program, int slideMs) {
        exportAs(program, QStringLiteral("scr"), slideMs);
    }
};

TEST_F(AttachedSaver, RunAndPreviewUnpackIntoTheirOwnFoldersAndRemoveThem) {
    const QString program = path("out/Trip_2.scr");
    QDir().mkpath(path("out"));
    exportSaver(program, 300);
    struct Case {
        QStringList args;
        const char* folder;
    };
    for (const Case& c :
         {Case{{"/s", "--frames", "3"}, "Trip_2~s"}, Case{{"/p", "0", "--frames", "2"}, "Trip_2~p"}}) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const QString work = GetTempFolder() + QLatin1String(c.folder);
        QProcess process;
        start(process, program, c.args);
        expectEndsByItself(process, work);
    }
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty()) << "nothing is written into the current folder";
}

TEST_F(AttachedSaver, SigtermDuringTheShowEndsItAtOnceWithoutAWorkFolder) {
    const QString program = path("Long Show.scr");
    exportSaver(program, 60000);
    const QString work = GetTempFolder() + "Long Show~s";

    QProcess process;
    start(process, program, {"/s"});
    expectTerminationEndsTheShow(process, work, 20000);
}

// The same show exported as the free-standing program "Trip" and the screen saver "Trip.scr":
// while the program plays, the saver started as the desktop starts it plays its own show.
TEST_F(AttachedSaver, ASaverRunsWhileTheProgramOfItsNamePlays) {
    const QString freeStanding = path("out/Trip");
    const QString saver = path("out/Trip.scr");
    QDir().mkpath(path("out"));
    exportAs(freeStanding, QStringLiteral("exe"), 60000);
    exportSaver(saver, 300);

    QProcess playing;
    start(playing, freeStanding);
    const QString programWork = GetTempFolder() + "Trip";
    ASSERT_TRUE(lvtest::waitFor([&] { return QFileInfo(programWork + "/LMVLFSS.BLD").isFile(); }, 30000))
        << playing.readAll().toStdString();

    QProcess process;
    start(process, saver, {"/s", "--frames", "2"});
    expectEndsByItself(process, GetTempFolder() + "Trip~s");

    EXPECT_EQ(playing.state(), QProcess::Running) << "the program ended with the saver";
    ASSERT_EQ(::kill(static_cast<pid_t>(playing.processId()), SIGTERM), 0);
    EXPECT_TRUE(lvtest::waitFor([&] { return playing.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(playing.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(programWork));
}

TEST_F(AttachedSaver, TheSaverAsShippedCarriesNoShow) {
    const QString copy = path("elsewhere/Plain.scr");
    ASSERT_TRUE(QFile::copy(saverProgram(), copy));
    for (const QStringList& args : {QStringList{"/s"}, QStringList{"/p", "0"}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        start(process, copy, args);
        ASSERT_TRUE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAll().contains("There's no slide show attached to this program!"));
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + "Plain~s"));
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + "Plain~p"));
    }
}

} // namespace
