/*
 * Builds a two-picture show with the command-line tool, exports it as a runnable program and runs
 * that program as its own process from a folder other than the show's, then checks how it ends.
 * SetUp must come first: it writes the pictures and the show that exportAs times and exports.
 * start goes through startUnattended and also starts the ticker that wakes the polling waits. The
 * two expect methods poll the process state and the unpacked show file in the work folder, and
 * both require that folder to be gone at the end.
 */
#include "ExportedProgram.h"

#include "LvToolRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>

#include <csignal>

namespace lvtest {

void startUnattended(QProcess& process, const QString& program, const QStringList& args,
                     const QString& folder, const EnvironmentChange& change) {
    // Starts from the test process's own environment; the three fixed entries are set before
    // change runs, so change can replace or remove any of them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("LUMENVALE_MESSAGES", "stderr");
    if (change)
        change(environment);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // Merged channels put the program's message lines and its other output into one readAll
    // stream, which the checks print when they fail.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ASSERT_TRUE(process.waitForStarted(10000));
}

void ExportedProgram::SetUp() {
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(path("pictures"));
    QDir().mkpath(path("elsewhere"));
    QStringList pictures;
    // Red is saved before blue, so the show built below has slide 0 red and slide 1 blue, the two
    // slides whose time exportAs sets.
    for (const auto& [name, colour] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        pictures << path(QStringLiteral("pictures/") + name);
        ASSERT_TRUE(picture.save(pictures.last()));
    }
    show = path("Trip.sho");
    const ToolRun add = runLvTool(QStringList{"show", "add", show} + pictures);
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
}

void ExportedProgram::exportAs(const QString& program, const QString& kind, int slideMs) {
    // Each slide's own time: the style sheet's applies only to slides that take it from there.
    const ToolRun set =
        runLvTool({"show", "set", show, QStringLiteral("styleSheet.DurationTime=%1").arg(slideMs),
                   QStringLiteral("slides.0.Additional_Time=%1").arg(slideMs),
                   QStringLiteral("slides.1.Additional_Time=%1").arg(slideMs)});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const ToolRun made = runLvTool({"export", show, program, "--kind", kind});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(QFileInfo(program).isExecutable());
}

void ExportedProgram::start(QProcess& process, const QString& program, const QStringList& args,
                            const EnvironmentChange& change) {
    startUnattended(process, program, args, path("elsewhere"), change);
    // The waits of the tests look at files, which send no events: the ticks wake them.
    ticker.start(10);
}

void ExportedProgram::expectEndsByItself(QProcess& process, const QString& work) {
    bool unpacked = false;
    EXPECT_TRUE(waitFor(
        [&] {
            // Sampled on every poll, so a show file seen once still counts after the program has
            // removed its folder again.
            unpacked = unpacked || QFileInfo(work + "/LMVLFSS.BLD").isFile();
            return process.state() == QProcess::NotRunning;
        },
        60000));
    // Stops before the exit checks, which mean nothing for a program that is still running.
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the program did not end by itself";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_TRUE(unpacked) << "the show was not unpacked into " << work.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
}

void ExportedProgram::expectTerminationEndsTheShow(QProcess& process, const QString& work, int limitMs) {
    ASSERT_TRUE(waitFor([&] { return QFileInfo(work + "/LMVLFSS.BLD").isFile(); }, 30000))
        << process.readAll().toStdString();
    // The show file is unpacked last before the play: a moment later the first slide is up.
    waitFor([] { return false; }, 1500);
    ASSERT_EQ(process.state(), QProcess::Running);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    QElapsedTimer timer;
    // Timed from the signal: with limitMs 5000 and a 60 s slide, an end within 5 s shows the slide
    // was cut short. The wait allows limitMs plus 10 s, so a slow end is still reported by the
    // check below.
    timer.start();
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs + 10000));
    EXPECT_LT(timer.elapsed(), limitMs) << "a 60-second slide was not cut short";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
}

} // namespace lvtest
