/*
 * Starts lvtool as a child process with QT_QPA_PLATFORM pinned to the offscreen screen from the
 * test data, and gathers its exit code and output. program() keeps the path in a function-local
 * static, which TLvToolProgram swaps for its lifetime and restores on destruction. runLvTool and
 * runLvToolEach both go through runWithInput. The batch form sends all command lines on standard
 * input as one compact JSON array, then splits the JSON array of results back into one ToolRun per
 * command, decoding out and err from base64.
 */
#include "LvToolRun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace lvtest {

namespace {

QString& program() {
    static QString path = QStringLiteral(LUMENVALE_BIN_DIR "/lvtool");
    return path;
}

// How long a run of lvtool may take: a ThreadSanitizer build runs it several times slower, and
// its stage runs the video and web-page commands on a machine busy with other tests.
#if defined(__SANITIZE_THREAD__)
constexpr int kRunMs = 240000;
#else
constexpr int kRunMs = 60000;
#endif

void startLvTool(QProcess& tool, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
    tool.setProcessEnvironment(env);
    tool.start(program(), args);
}

ToolRun runWithInput(const QStringList& args, const QByteArray& input, int waitMs) {
    QProcess tool;
    startLvTool(tool, args);
    tool.write(input);
    tool.closeWriteChannel();
    ToolRun run;
    if (!tool.waitForFinished(waitMs))
        return run;
    // A crash or kill reads as -1, the same as a timeout, never as a real exit code.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

} // namespace

TLvToolProgram::TLvToolProgram(const QString& path) : previous_(program()) {
    program() = path;
}

TLvToolProgram::~TLvToolProgram() {
    program() = previous_;
}

bool startLvToolUnderWay(QProcess& tool, const QStringList& args, const std::function<bool()>& underWay) {
    startLvTool(tool, args);
    if (!tool.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    // Polls every 2 ms until underWay holds, lvtool ends or 120 s pass; underWay is asked again
    // below, so the result reflects the final state.
    while (!underWay() && !tool.waitForFinished(2) && waited.elapsed() < 120000) {
    }
    return tool.state() == QProcess::Running && underWay();
}

ToolRun runLvTool(const QStringList& args) {
    return runWithInput(args, {}, kRunMs);
}

std::vector<ToolRun> runLvToolEach(const std::vector<QStringList>& commandLines) {
    QJsonArray lines;
    for (const QStringList& args : commandLines)
        lines.append(QJsonArray::fromStringList(args));
    // Example: 10 commands may take 60000 + 10 × 5000 = 110000 ms in a normal build.
    const int waitMs = kRunMs + 5000 * static_cast<int>(commandLines.size());
    const ToolRun batch =
        runWithInput({QStringLiteral("batch")}, QJsonDocument(lines).toJson(QJsonDocument::Compact), waitMs);
    const QJsonArray results = QJsonDocument::fromJson(batch.out).array();
    std::vector<ToolRun> runs(commandLines.size());
    // Results cannot be paired with commands when the counts differ, so every entry gets the
    // batch's failure instead.
    if (batch.exitCode != 0 || results.size() != static_cast<qsizetype>(commandLines.size())) {
        for (ToolRun& run : runs)
            run.err = "lvtool batch failed (exit " + QByteArray::number(batch.exitCode) + "): " + batch.err;
        return runs;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const QJsonObject result = results[static_cast<qsizetype>(i)].toObject();
        runs[i].exitCode = result.value(QStringLiteral("exit")).toInt(-1);
        runs[i].out = QByteArray::fromBase64(result.value(QStringLiteral("out")).toString().toLatin1());
        runs[i].err = QByteArray::fromBase64(result.value(QStringLiteral("err")).toString().toLatin1());
    }
    return runs;
}

} // namespace lvtest
