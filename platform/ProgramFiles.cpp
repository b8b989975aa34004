// The program's own files, which no write may replace: the players, the self-extractor stub, the
// applets' files, the help pages beside the program, and the programs themselves.

#include "platform/WriteGateDetail.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

#include <map>
#include <mutex>

namespace lvwritegate {

namespace {

// The names the program's files have in its folder (compared without regard to case), and the
// kinds of file the applets bring.
bool isProgramFileName(const QString& name) {
    static const QStringList names{QStringLiteral("lvmaker"), QStringLiteral("lvtool"),
                                   QStringLiteral("lmvlpp"),  QStringLiteral("lmvlsa"),
                                   QStringLiteral("lmvlss"),  QStringLiteral("zipsfx.bin")};
    const QString lower = name.toLower();
    if (names.contains(lower))
        return true;
    for (const char* suffix : {".debug", ".class", ".jar"})
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

} // namespace

const TIdentities& programFilesIn(const QString& folder) {
    static std::mutex mutex;
    static std::map<QString, TIdentities> cache;
    const std::lock_guard lock(mutex);
    const auto found = cache.find(folder);
    if (found != cache.end())
        return found->second;
    TIdentities& files = cache[folder];
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isProgramFileName(name))
            files.add(dir.filePath(name));
    QDirIterator help(dir.filePath(QStringLiteral("help")), QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (help.hasNext())
        files.add(help.next());
    if (QCoreApplication::instance())
        files.add(QCoreApplication::applicationFilePath());
    return files;
}

} // namespace lvwritegate
