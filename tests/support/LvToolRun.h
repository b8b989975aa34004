#pragma once

// Runs the lvtool test driver as a separate process, the way an outside check runs it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QProcess;

namespace lvtest {

struct ToolRun {
    int exitCode = -1; // -1 when lvtool did not end by itself within the time allowed
    QByteArray out, err;
};

// While it lives, the runs below start program (a copy of lvtool lying elsewhere, with the
// program's files beside it) instead of the built lvtool.
class TLvToolProgram {
public:
    explicit TLvToolProgram(const QString& program);
    ~TLvToolProgram();
    TLvToolProgram(const TLvToolProgram&) = delete;
    TLvToolProgram& operator=(const TLvToolProgram&) = delete;

private:
    QString previous_;
};

// Runs lvtool with args on the pinned 1024 x 768 screen at 96 dots per inch (tests/data), so that
// show files load and render the same on every machine. Waits up to a minute.
ToolRun runLvTool(const QStringList& args);

// Runs the command lines one after the other in one lvtool process (`lvtool batch`), each with
// its own exit code and output, as runLvTool would give them: a table of cases starts lvtool once
// instead of once per case (each start maps nearly 200 shared libraries). Commands run in order,
// so each sees the files the ones before it wrote. Waits up to a minute and 5 seconds a command;
// when the batch fails as a whole, every result has exit code -1 and the batch's stderr.
std::vector<ToolRun> runLvToolEach(const std::vector<QStringList>& commandLines);

// Starts lvtool with args in tool, as runLvTool runs it, and returns once underWay says the
// command is at work: true then, false when lvtool ended first or two minutes passed. For tests
// that stop or kill a command on its way.
bool startLvToolUnderWay(QProcess& tool, const QStringList& args, const std::function<bool()>& underWay);

} // namespace lvtest
