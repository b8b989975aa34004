#pragma once

// Helpers shared by the test programs.

#include "base/MessageService.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lvtest {

// The scripted message service every test process runs with (installed by the test main): a
// question that a test did not script fails that test instead of waiting for a click.
TScriptedMessageService& messages();

// Writes a file (making its folder) and returns its path.
QString writeFile(const QString& path, const QByteArray& content = QByteArray("x"));

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);

// A folder that refuses new files: made (a folder left without write permission), or /sys for a
// user the permissions do not stop (it refuses new files to everyone); empty when neither does.
QString folderRefusingNewFiles(const QString& made);

// Runs the event loop until done() holds or timeoutMs has passed; true when it held. A bound for
// waits on events (a process ending, a bus signal), never a sleep.
bool waitFor(const std::function<bool()>& done, int timeoutMs);

} // namespace lvtest
