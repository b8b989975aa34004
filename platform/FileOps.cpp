#include "platform/FileOps.h"

#include "base/FilePaths.h"
#include "base/WildMatch.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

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

// "it is a folder" becomes "It is a folder.".
QString asSentence(const QString& clause) {
    if (clause.isEmpty())
        return clause;
    QString text = clause.at(0).toUpper() + clause.mid(1);
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

bool isRealFolder(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

// Entries of a folder whose names do not begin with "."; symbolic links are reported as what
// they are, never followed.
QFileInfoList visibleEntries(const QString& folder) {
    const QDir dir(folder);
    QFileInfoList out;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!info.fileName().startsWith(QLatin1Char('.')))
            out << info;
    return out;
}

// What clearing a read-only attribute means here: the owner may write the file again.
void makeWritable(const QFileInfo& info) {
    if (info.isSymLink() || !info.exists())
        return;
    const QFile::Permissions p = QFile::permissions(info.absoluteFilePath());
    if (!(p & QFile::WriteOwner))
        QFile::setPermissions(info.absoluteFilePath(), p | QFile::WriteOwner);
}

} // namespace

bool SameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && ResolvedPath(a) == ResolvedPath(b);
}

bool IsInFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return IsPathWithin(absolutePath(path), absolutePath(folder)) ||
           IsPathWithin(ResolvedPath(path), ResolvedPath(folder));
}

void TProtectedPaths::Add(const QString& path) {
    if (path.isEmpty())
        return;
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
    if (info.isSymLink())
        return false; // removing a link never touches what it points to
    const QString resolved = ResolvedPath(path);
    if (paths_.contains(resolved))
        return true;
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
    return ResolvedPath(a) == ResolvedPath(b) || (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
                                                  ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
                                                  sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
}

bool copyFileReplacing(const QString& source, const QString& target, QString* errorText,
                       TCopyFailure* failure) {
    if (failure)
        *failure = TCopyFailure::None;
    if (SameFile(source, target))
        return true;
    QString error;
    TCopyFailure side = TCopyFailure::None;
    QFile in;
    std::int64_t size = 0;
    QString reason;
    QSaveFile out(target);
    if (!openRegularFile(source, in, size, reason)) {
        error = source + QStringLiteral(": ") + asSentence(reason);
        side = TCopyFailure::Source;
    } else if (!openSaveFile(out, &error)) {
        side = TCopyFailure::Target;
    } else {
        QByteArray buffer;
        std::int64_t copied = 0;
        while (error.isEmpty() && !in.atEnd()) {
            buffer = in.read(1 << 20);
            copied += buffer.size();
            if (buffer.isEmpty() && in.error() != QFile::NoError) {
                error = source + QStringLiteral(": ") + in.errorString();
                side = TCopyFailure::Source;
            } else if (buffer.isEmpty()) {
                break; // cut short since it was opened: the size check below tells
            } else if (!writeAll(out, buffer.constData(), buffer.size(), &error)) {
                side = TCopyFailure::Target;
            }
        }
        // A file cut short or written to while it is copied would give a copy that is neither
        // the old file nor the new one.
        if (error.isEmpty() && copied != size) {
            error = source + QStringLiteral(": The file changed while it was copied.");
            side = TCopyFailure::Source;
        }
        if (error.isEmpty() && !commitSaveFile(out, &error))
            side = TCopyFailure::Target;
    }
    if (error.isEmpty())
        return true;
    out.cancelWriting();
    if (errorText)
        *errorText = error;
    if (failure)
        *failure = side;
    return false;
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
            makeWritable(entry);
            listed << entry;
        }
    }
    if (!deleteNow) {
        QStringList paths;
        for (const QFileInfo& entry : listed)
            paths << entry.absoluteFilePath();
        return failed << RecycleFiles(paths);
    }
    for (const QFileInfo& entry : listed) {
        const QString path = entry.absoluteFilePath();
        const bool gone = isRealFolder(entry) ? QDir().rmdir(path) : QFile::remove(path);
        if (!gone)
            failed << path;
    }
    return failed;
}

namespace {

bool matchesMask(const QString& name, const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    TWildMatch match;
    return match.Matches(name, pattern);
}

} // namespace

void FindAndDeleteFiles(const QString& mask, QStringList* list, bool recursive, bool listFolders, bool del) {
    const QString folder = ExtractFilePath(mask);
    const QString pattern = ExtractFileName(mask);
    const QFileInfoList entries = visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QFileInfo& entry : entries) {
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
            if (recursive)
                FindAndDeleteFiles(folder + entry.fileName() + QLatin1Char('/') + pattern, list, recursive,
                                   listFolders, del);
        }
    }
    if (del && !folder.isEmpty())
        QDir().rmdir(folder);
}

bool IsFolderEmpty(const QString& path) {
    const QString folder = ExtractFilePath(path);
    return visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder).isEmpty();
}
