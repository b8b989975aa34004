#include "LvToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace lvtest {

ToolRun runLvTool(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), args);
    ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

} // namespace lvtest
