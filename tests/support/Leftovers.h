#pragma once

// What a stopped or killed job leaves behind, for the tests that stop jobs on their way: the
// entries of its folders, and the processes it started.

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace lvtest {

// Every entry below folder (hidden ones too), as sorted paths relative to it; empty when the
// folder is not there.
QStringList entriesBelow(const QString& folder);

// The process id a stand-in tool wrote into file; 0 while there is none.
pid_t pidIn(const QString& file);

// True once pid has ended, within ten seconds (a process that has ended but waits for its
// parent to take its status counts as ended).
bool processGone(pid_t pid);

// Whether one of process pid's open files lies in folder, by name or as a file that has no name
// yet (one written there to be named when complete).
bool writesInto(qint64 pid, const QString& folder);

} // namespace lvtest
