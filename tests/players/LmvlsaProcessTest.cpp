// A free-standing program made by the export (lvtool export --kind exe) run as its own process
// from another folder, as a user starts it: it plays its show once, exits 0 and leaves no work
// folder; a termination signal during the show ends it at once, also without a work folder; the
// player as shipped says that it carries no show.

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

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kBin = QStringLiteral(LUMENVALE_BIN_DIR);

class LmvlsaProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("pictures"));
        QDir().mkpath(path("elsewhere"));
        QStringList pictures;
        for (const auto& [name, colour] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(colour);
            pictures << path(QStringLiteral("pictures/") + name);
            ASSERT_TRUE(picture.save(pictures.last()));
        }
        show = path("My Trip.sho");
        const lvtest::ToolRun add = lvtest::runLvTool(QStringList{"show", "add", show} + pictures);
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Sets every slide's time (the style sheet's), then exports the program.
    void exportProgram(const QString& program, int slideMs) {
        const lvtest::ToolRun set = lvtest::runLvTool(
            {"show", "set", show, QStringLiteral("styleSheet.DurationTime=%1").arg(slideMs)});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        const lvtest::ToolRun made = lvtest::runLvTool({"export", show, program, "--kind", "exe"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    // Starts program in the folder "elsewhere" on the offscreen platform, boxes on stderr.
    void start(QProcess& process, const QString& program) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        environment.insert("LUMENVALE_MESSAGES", "stderr");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path("elsewhere"));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        // The waits below look at files, which send no events: the ticks wake them.
        ticker.start(10);
    }

    QTemporaryDir dir;
    QString show;
    QTimer ticker;
};

TEST_F(LmvlsaProcess, AnExportedProgramPlaysItsShowByItselfAndRemovesItsWorkFolder) {
    const QString program = path("out/Trip_2");
    QDir().mkpath(path("out"));
    exportProgram(program, 300);
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    const QString work = GetTempFolder() + "Trip_2";

    QProcess process;
    start(process, program);
    bool unpacked = false;
    EXPECT_TRUE(lvtest::waitFor(
        [&] {
            unpacked = unpacked || QFileInfo(work + "/LMVLFSS.BLD").isFile();
            return process.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the show did not end by itself";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_TRUE(unpacked) << "the show was unpacked into " << work.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty()) << "nothing is written into the current folder";
}

TEST_F(LmvlsaProcess, TerminationDuringTheShowEndsItAtOnceWithoutAWorkFolder) {
    const QString program = path("Long Show");
    exportProgram(program, 60000);
    const QString work = GetTempFolder() + "Long Show";

    QProcess process;
    start(process, program);
    ASSERT_TRUE(lvtest::waitFor([&] { return QFileInfo(work + "/LMVLFSS.BLD").isFile(); }, 30000))
        << process.readAll().toStdString();
    // The show file is unpacked last before the play: a moment later the first slide is up.
    lvtest::waitFor([] { return false; }, 1500);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_LT(timer.elapsed(), 5000) << "a 60-second slide was cut short";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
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
