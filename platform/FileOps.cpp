/*
 * Path comparison, protected-path checks, and the copy, trash, clear and find-and-delete routines
 * for files and folders. Paths are compared in two forms: absolutePath keeps a link in the last
 * component as it stands, while ResolvedPath follows links when the file exists and otherwise
 * falls back to the cleaned absolute path. TProtectedPaths stores both forms of each added path,
 * and ClearFolder asks it about every entry before listing that entry for removal. ClearFolder,
 * FindAndDeleteFiles and IsFolderEmpty all list folders through visibleEntries, so they skip
 * dot-names alike.
 */
#include "platform/FileOps.h"

#include "base/FilePaths.h"
#include "base/WildMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// canonicalFilePath is empty when the file does not exist, so a missing path still gives a
// comparable cleaned absolute path; for example "a/../b" under "/home" gives "/home/b".
QString ResolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

namespace {

// The path made absolute and clean, without following a link in its last component.
QString absolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A link to a folder counts as a file here, so callers remove or trash the link itself and never
// descend through it.
bool isRealFolder(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

// Entries of a folder whose names do not begin with "."; symbolic links are reported as what
// they are, never followed.
QFileInfoList visibleEntries(const QString& folder) {
    const QDir dir(folder);
    QFileInfoList out;
    // Hidden entries are requested and names starting with "." are dropped afterwards, so the rule
    // depends only on the name, not on the platform's idea of hidden.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!info.fileName().startsWith(QLatin1Char('.')))
            out << info;
    return out;
}

// What clearing a read-only attribute means here: the owner may write the file again.
void makeWritable(const QFileInfo& info) {
    // A link's permissions are those of its target, so links are left alone; a missing entry has
    // nothing to change.
    if (info.isSymLink() || !info.exists())
        return;
    const QFile::Permissions p = QFile::permissions(info.absoluteFilePath());
    if (!(p & QFile::WriteOwner))
        QFile::setPermissions(info.absoluteFilePath(), p | QFile::WriteOwner);
}

} // namespace

bool SameFolder(const QString& a, const QString& b) {
    // Two empty paths are never the same folder, even though both would resolve to the current
    // folder.
    return !a.isEmpty() && !b.isEmpty() && ResolvedPath(a) == ResolvedPath(b);
}

bool IsInFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Checking both forms catches a path reached through a link into folder and a folder given
    // through a link; either match is enough.
    return IsPathWithin(absolutePath(path), absolutePath(folder)) ||
           IsPathWithin(ResolvedPath(path), ResolvedPath(folder));
}

void TProtectedPaths::Add(const QString& path) {
    if (path.isEmpty())
        return;
    // Both forms are stored so that Protects can match an entry named either through a link or by
    // its real path.
    paths_.insert(absolutePath(path));
    paths_.insert(ResolvedPath(path));
}

bool TProtectedPaths::Protects(const QString& path) const {
    if (paths_.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString absolute = absolutePath(path);
    if (paths_.contains(absolute))
        return true;
    // A link whose own path is not protected is never protected because of its target.
    if (info.isSymLink())
        return false; // removing a link never touches what it points to
    const QString resolved = ResolvedPath(path);
    if (paths_.contains(resolved))
        return true;
    // Only a real folder can hold a protected path; for example, a kept "/s/a/x.wav" makes the
    // folder "/s/a" protected, so it is cleared around the file but never removed.
    if (!isRealFolder(info))
        return false;
    for (const QString& kept : paths_)
        if (IsPathWithin(kept, absolute) || IsPathWithin(kept, resolved))
            return true;
    return false;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    // The device-and-inode check catches hard links and other paths that resolve differently to
    // one file; if either stat fails, only the path comparison counts.
    return ResolvedPath(a) == ResolvedPath(b) || (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
                                                  ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
                                                  sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
}

bool copyFileReplacing(const QString& source, const QString& target, QString* errorText,
                       TCopyFailure* failure, TWriteGate* gate) {
    QString error;
    TCopyFailure side = TCopyFailure::None;
    bool copied = false;
    // With a caller's gate the copy is only staged and is committed with the job's other files;
    // without one, a private gate declares target, stages and commits at once, and a failed commit
    // is reported as the target side failing.
    if (gate) {
        copied = gate->StageCopy(source, target, error, &side);
    } else {
        TWriteGate own;
        own.Write(target, source);
        copied = own.StageCopy(source, target, error, &side);
        if (copied && !own.CommitAll(error)) {
            copied = false;
            side = TCopyFailure::Target;
        }
    }
    if (failure)
        *failure = side;
    if (!copied && errorText)
        *errorText = error;
    return copied;
}

QStringList RecycleFiles(const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths)
        if (!QFile::moveToTrash(path))
            kept << path;
    return kept;
}

QStringList ClearFolder(const QString& folder, bool deleteNow, bool recursive, const TProtectedPaths& keep) {
    QStringList failed;
    QFileInfoList listed;
    for (const QFileInfo& entry : visibleEntries(folder)) {
        const QString path = entry.absoluteFilePath();
        const bool protectedEntry = keep.Protects(path);
        if (isRealFolder(entry)) {
            // A folder is cleared first (even one that holds protected files, around them),
            // then listed itself unless it holds something protected.
            if (recursive)
                failed << ClearFolder(path, deleteNow, true, keep);
            if (!protectedEntry)
                listed << entry;
        } else if (!protectedEntry) {
            // The owner's write bit is restored on each unprotected file before it is removed or
            // trashed.
            makeWritable(entry);
            listed << entry;
        }
    }
    if (!deleteNow) {
        QStringList paths;
        for (const QFileInfo& entry : listed)
            paths << entry.absoluteFilePath();
        // Recursion has already handled the contents of sub-folders, so only this level's entries
        // are trashed here; failures from deeper levels come first in the result.
        return failed << RecycleFiles(paths);
    }
    for (const QFileInfo& entry : listed) {
        const QString path = entry.absoluteFilePath();
        // rmdir fails on a folder that is not empty, so without recursive a folder with contents
        // stays and is reported as failed.
        const bool gone = isRealFolder(entry) ? QDir().rmdir(path) : QFile::remove(path);
        if (!gone)
            failed << path;
    }
    return failed;
}

namespace {

bool matchesMask(const QString& name, const QString& pattern) {
    // These two masks bypass the matcher, so "*.*" also matches names without a dot.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    TWildMatch match;
    return match.Matches(name, pattern);
}

} // namespace

void FindAndDeleteFiles(const QString& mask, QStringList* list, bool recursive, bool listFolders, bool del) {
    // folder keeps its trailing separator, so folder + name forms a path; an empty folder means
    // the current one.
    const QString folder = ExtractFilePath(mask);
    const QString pattern = ExtractFileName(mask);
    const QFileInfoList entries = visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QFileInfo& entry : entries) {
        // Folders are skipped in this pass whatever their name; they are handled after every file
        // at this level.
        if (isRealFolder(entry) || !matchesMask(entry.fileName(), pattern))
            continue;
        if (list)
            list->append(folder + entry.fileName());
        if (del) {
            makeWritable(entry);
            QFile::remove(entry.absoluteFilePath());
        }
    }
    if (listFolders || recursive) {
        for (const QFileInfo& entry : entries) {
            if (!isRealFolder(entry))
                continue;
            if (listFolders && list)
                list->append(folder + entry.fileName());
            // Each sub-folder is searched with the same pattern, one level deeper per call.
            if (recursive)
                FindAndDeleteFiles(folder + entry.fileName() + QLatin1Char('/') + pattern, list, recursive,
                                   listFolders, del);
        }
    }
    // rmdir removes only an empty folder, so the folder stays if anything remains, including
    // dot-names that were never deleted; with recursion the innermost folders go first, letting
    // their parents become empty.
    if (del && !folder.isEmpty())
        QDir().rmdir(folder);
}

bool IsFolderEmpty(const QString& path) {
    // For "/a/b.txt" the folder is "/a/"; a missing folder lists no entries and so counts as
    // empty.
    const QString folder = ExtractFilePath(path);
    return visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder).isEmpty();
}
