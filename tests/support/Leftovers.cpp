#include "Leftovers.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>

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
            const qsizetype state = stat.lastIndexOf(')') + 2;
            return stat.isEmpty() || (state < stat.size() && stat[state] == 'Z');
        },
        10000);
}

} // namespace lvtest
