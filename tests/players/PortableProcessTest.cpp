// The portable player as its own process, as a user or a disc starts it: with a show file it
// plays the show and ends by itself; with no show (or one that does not load) it opens its window,
// which a termination signal closes. A compilation burned into a disc image by lvtool, extracted
// again, carries a player that plays a show named from the disc's root, and a play list whose
// marked show is the one the window plays.

#include "DvdImage.h"
#include "ExportedProgram.h"
#include "PlayerFixtures.h"
#include "ScreenSaverFixtures.h"
#include "TestSupport.h"

#include "model/Compilation.h"
#include "model/SlideShow.h"
#include "players/PortablePlayer.h"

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

class PortableProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("elsewhere"));
        lvtest::messages().Reset();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A show of two pictures whose slides last slideMs, as show (".sho", pictures beside it).
    void makeShow(const QString& show, QColor colour, int slideMs) {
        const QString folder = QFileInfo(show).absolutePath();
        QDir().mkpath(folder);
        QStringList pictures;
        for (int i = 0; i < 2; ++i) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(i == 0 ? colour : Qt::white);
            pictures << QDir(folder).filePath(QStringLiteral("picture%1.png").arg(i));
            ASSERT_TRUE(picture.save(pictures.last()));
        }
        const std::vector<lvtest::ToolRun> runs = lvtest::runLvToolEach(
            {QStringList{"show", "add", show} + pictures,
             {"show", "set", show, QStringLiteral("styleSheet.DurationTime=%1").arg(slideMs)}});
        for (const lvtest::ToolRun& run : runs)
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    // Starts program with args in the folder "elsewhere" on the offscreen platform, boxes on
    // stderr.
    void start(QProcess& process, const QString& program, const QStringList& args) {
        lvtest::startUnattended(process, program, args, path("elsewhere"));
        ticker.start(10);
    }

    // Runs program with args until it ends by itself (a minute at most).
    void expectEndsByItself(const QString& program, const QStringList& args) {
        QProcess process;
        start(process, program, args);
        EXPECT_TRUE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the player did not end by itself";
            return;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
        EXPECT_TRUE(QDir(path("elsewhere")).isEmpty()) << "nothing is written into the current folder";
    }

    QTemporaryDir dir;
    QTimer ticker;
};

TEST_F(PortableProcess, AShowOnTheCommandLinePlaysWithoutAWindowAndTheProgramEnds) {
    makeShow(path("show/short.sho"), Qt::red, 300);
    const lvtest::ToolRun gather = lvtest::runLvTool({"gather", path("show/short.sho"), path("portable")});
    ASSERT_EQ(gather.exitCode, 0) << gather.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(path("portable/short.bld")));
    expectEndsByItself(kBin + "/lmvlpp", {path("portable/short.bld")});
}

// Without a show to play the window opens and stays until it is closed: here by SIGTERM, sent
// once the player catches it (a loaded machine may take seconds to start it). After a play
// list's run the window comes back, and the program goes on.
TEST_F(PortableProcess, WithoutAShowTheWindowStaysUntilATerminationSignal) {
    makeShow(path("app/trip.sho"), Qt::red, 300);
    lvtest::writeFile(path("app/broken.bld"), "not a show");
    lvtest::writeFile(path("app/playlist.lst"), "*N\r\nY\\trip.sho\r\n");
    const QString program = path("app/lmvlpp");
    ASSERT_TRUE(QFile::copy(kBin + "/lmvlpp", program));
    struct TCase {
        QStringList args;
        int runningMs;      // still running after this long
        const char* output; // a part of the output, or null for none at all
    };
    const std::vector<TCase> cases{
        {{}, 1500, nullptr},
        {{path("app/broken.bld")}, 1500, "broken.bld"},
        {{"\\playlist.lst"}, 6000, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        start(process, program, c.args);
        ASSERT_TRUE(savertest::waitUntilCatches(process, SIGTERM, 60000))
            << "the player ended or never took termination signals: " << process.readAll().toStdString();
        EXPECT_FALSE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, c.runningMs))
            << process.readAll().toStdString();
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(lvtest::waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // The offscreen platform's notes aside, the output is the message boxes.
        QByteArrayList lines = process.readAll().split('\n');
        lines.removeIf(
            [](const QByteArray& line) { return line.isEmpty() || line.contains("propagateSizeHints"); });
        const QByteArray output = lines.join('\n');
        if (c.output)
            EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
        else
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
}

QByteArray isoinfo(const QStringList& args) {
    return lvtest::runProgram(QStringLiteral("isoinfo"), args);
}

// Two shows burned as a compilation, the image's files extracted into a folder as a mounted disc
// shows them (the player executable).
TEST_F(PortableProcess, AnExtractedCompilationDiscPlaysItsMarkedShow) {
    makeShow(path("shows/trip.sho"), Qt::red, 300);
    makeShow(path("shows/party.sho"), Qt::blue, 300);
    TCompilation compilation;
    compilation.Items = {{path("shows/trip.sho"), false}, {path("shows/party.sho"), true}};
    ASSERT_TRUE(WriteCompilationFile(path("Holiday.ssc"), compilation));
    const QString image = path("holiday.iso");
    const lvtest::ToolRun burn =
        lvtest::runLvTool({"compilation", "burn", path("Holiday.ssc"), "--drive", "stdio:" + image});
    ASSERT_EQ(burn.exitCode, 0) << burn.err.toStdString();

    const QString disc = path("disc");
    const QStringList files =
        QString::fromUtf8(isoinfo({"-R", "-f", "-i", image})).split('\n', Qt::SkipEmptyParts);
    for (const QString& file : files) {
        if (!QFileInfo(file).suffix().isEmpty() || file == "/lmvlpp") {
            QDir().mkpath(QFileInfo(disc + file).absolutePath());
            ASSERT_TRUE(lvtest::writeFile(disc + file, isoinfo({"-R", "-i", image, "-x", file})) ==
                        disc + file);
        }
    }
    for (const char* expected :
         {"/lmvlpp", "/playlist.lst", "/autorun.inf", "/trip/trip.bld", "/party/party.bld"})
        EXPECT_TRUE(files.contains(expected)) << expected << "\n" << files.join('\n').toStdString();
    ASSERT_TRUE(QFile::setPermissions(disc + "/lmvlpp", QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    // The disc's own player plays a show named from the disc's root, as its autorun command does.
    expectEndsByItself(disc + "/lmvlpp", {"\\trip\\trip.bld"});

    // Its window reads the play list and plays the marked show, from the disc's folders.
    TPortablePlayerForm form(disc, disc + "/playlist.lst");
    playertest::PlayerRecorder recorder;
    form.Services = recorder.services;
    QStringList played;
    form.BeforePlay = [&](const QList<TSlideShow*>& queue) {
        for (const TSlideShow* show : queue)
            played << QFileInfo(show->FileName).filePath();
    };
    form.show();
    EXPECT_EQ(form.EntryTexts(), (QStringList{"trip", "party"}));
    EXPECT_EQ(form.CheckMarks(), (QList<bool>{false, true}));
    EXPECT_TRUE(lvtest::waitFor([&] { return !played.isEmpty() && form.isVisible(); }, 60000));
    EXPECT_EQ(played, QStringList{disc + "/party/party.bld"});
    EXPECT_EQ(recorder.shown().size(), 2u) << "both slides of the marked show";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "every picture was found on the disc";
    form.close();
}

} // namespace
