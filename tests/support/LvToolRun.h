#pragma once

// Runs the lvtool test driver as a separate process, the way an outside check runs it.

#include <QByteArray>
#include <QStringList>

namespace lvtest {

struct ToolRun {
    int exitCode = -1; // -1 when lvtool did not end by itself within the time allowed
    QByteArray out, err;
};

// Runs lvtool with args on the pinned 1024 x 768 screen at 96 dots per inch (tests/data), so that
// show files load and render the same on every machine. Waits up to a minute.
ToolRun runLvTool(const QStringList& args);

} // namespace lvtest
