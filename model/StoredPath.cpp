/*
 * Makes a path read from a file into one that exists on this system. ResolveStoredPath tries cheap
 * checks first and only then walks the path, matching each component without regard to case. That
 * walk goes through a TFolderListingCache, which lists each folder name once and hands back the
 * same listing to every later lookup.
 */
#include "model/StoredPath.h"

#include "platform/App_Common.h"

#include <QDir>
#include <QFileInfo>

// A folder that cannot be listed is stored as an empty list, so it is never listed again. An empty
// folder name lists the current folder.
const QStringList& TFolderListingCache::Entries(const QString& folder) {
    auto it = listings_.find(folder);
    if (it == listings_.end()) {
        const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
        it = listings_.insert(
            folder, dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
    return *it;
}

namespace {

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// Walks path component by component, taking in each folder the entry whose name matches
// without regard to letter case (an exact match first). Empty when a component has no match.
QString matchIgnoringCase(const QString& path, TFolderListingCache& cache) {
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = absolute ? QStringLiteral("/") : QString();
    QString found = folder;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString match;
        // Dot components are kept as written and not looked up, because NoDotAndDotDot leaves them
        // out of every listing.
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            match = part;
        } else {
            const QStringList& entries = cache.Entries(found);
            if (entries.contains(part)) {
                match = part;
            } else {
                for (const QString& entry : entries)
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        match = entry;
                        break;
                    }
            }
        }
        if (match.isEmpty())
            return {};
        found += match;
        // found is the prefix listed for the next component. For example, /Home/Ann with entries
        // home and ann becomes /home/, then /home/ann.
        if (i + 1 < parts.size())
            found += QLatin1Char('/');
    }
    // Checked once more because a '..' step is never matched against a listing.
    return exists(found) ? found : QString();
}

} // namespace

QString ResolveStoredPath(const QString& path, TFolderListingCache* cache) {
    if (path.isEmpty() || exists(path))
        return path;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tried only when some backslash was replaced, which saves a repeated lookup.
    if (slashed != path && exists(slashed))
        return slashed;
    // Without the caller's cache, a local one lasts for this call only.
    TFolderListingCache local;
    const QString matched = matchIgnoringCase(slashed, cache ? *cache : local);
    return matched.isEmpty() ? path : matched;
}

QString StoredFileName(const QString& path) {
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) returns the whole path. For
    // "a\b/c", the cut comes after the later separator, giving "c".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

bool IsBareFileName(const QString& name) {
    return IsSafeName(name) && !QDir::isAbsolutePath(name);
}
