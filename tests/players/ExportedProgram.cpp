#include "ExportedProgram.h"

#include "LvToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>

namespace lvtest {

void ExportedProgram::SetUp() {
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
    show = path("Trip.sho");
    const ToolRun add = runLvTool(QStringList{"show", "add", show} + pictures);
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
}

void ExportedProgram::exportAs(const QString& program, const QString& kind, int slideMs) {
    const ToolRun set =
        runLvTool({"show", "set", show, QStringLiteral("styleSheet.DurationTime=%1").arg(slideMs)});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const ToolRun made = runLvTool({"export", show, program, "--kind", kind});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(QFileInfo(program).isExecutable());
}

void ExportedProgram::start(QProcess& process, const QString& program, const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("LUMENVALE_MESSAGES", "stderr");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(path("elsewhere"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ASSERT_TRUE(process.waitForStarted(10000));
    // The waits of the tests look at files, which send no events: the ticks wake them.
    ticker.start(10);
}

} // namespace lvtest
