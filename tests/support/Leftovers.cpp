/*
 * Reads what a job left behind: directory listings through QDirIterator, and process state and
 * open descriptors read straight from /proc.
 */
#include "Leftovers.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <dirent.h>
#include <unistd.h>

namespace lvtest {

QStringList entriesBelow(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

pid_t pidIn(const QString& file) {
    return static_cast<pid_t>(readFile(file).trimmed().toInt());
}

bool processGone(pid_t pid) {
    return waitFor(
        [pid] {
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            // The state letter follows ") " after the command name; the last ')' is searched
            // because a name may contain one. An empty read means /proc has no such process.
            const qsizetype state = stat.lastIndexOf(')') + 2;
            return stat.isEmpty() || (state < stat.size() && stat[state] == 'Z');
        },
        10000);
}

bool writesInto(qint64 pid, const QString& folder) {
    const QByteArray descriptors = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* dir = ::opendir(descriptors.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[4096] = {};
        const ssize_t length = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target - 1);
        // Matching folder plus '/' keeps a sibling such as /tmp/ab from matching /tmp/a; '.' and
        // '..' are not links, so their length is not positive and they never match.
        if (length > 0 && QFile::decodeName(QByteArray(target, length)).startsWith(folder + QLatin1Char('/')))
            found = true;
    }
    ::closedir(dir);
    return found;
}

} // namespace lvtest
