#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Paths that come from files (shows, play lists) were often written on another system: with
// "\" between the components and in whatever letter case the user typed. Such a path is tried
// as written, then with "\" read as "/", then by matching each component in its folder without
// regard to letter case. Paths are stored as given and never lower-cased.

// Remembers folder listings across many lookups (one show load), so resolving thousands of
// paths lists each folder once. Not thread-safe; use one per thread.
class TFolderListingCache {
public:
    // The names in folder (hidden ones included), or an empty list when it cannot be listed.
    const QStringList& Entries(const QString& folder);

private:
    QHash<QString, QStringList> listings_;
};

// The path under which path exists on this system, or path itself when it exists as written or
// cannot be found. An empty path stays empty.
QString ResolveStoredPath(const QString& path, TFolderListingCache* cache = nullptr);

// The last component of a stored path, taking both "/" and "\" as separators.
QString StoredFileName(const QString& path);

// True for a name that may stand for a bare file name: not empty, no "/" or "\", not "." or
// "..", no NUL, and not absolute.
bool IsBareFileName(const QString& name);
