// Paths as a write resolves them, and the reasons the gate refuses a target.

#include "platform/WriteGate.h"
#include "platform/WriteGateDetail.h"

#include "base/FilePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace lvwritegate {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Names the kind of an existing file that is not a regular one, for refusal messages; symbolic
// links and any other unlisted type read as "something else".
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("something else");
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a" and "/a" gives "/"; "/" gives "/" again, which is what ends
    // resolvedFolder's climb.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) {
    // Empty when the path ends in a slash; the whole text when it has none.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString& folder, const QString& name) {
    // Avoids a doubled slash when the folder is "/".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// realpath needs the folder to exist, so a missing folder is built from its nearest existing
// ancestor plus the missing names: with only "/home/u" present, "/home/u/new/sub" gives the real
// path of "/home/u" followed by "/new/sub". Failures other than ENOENT set error and give an empty
// string; error must start at 0.
QString resolvedFolder(const QString& folder, int& error) {
    char buffer[PATH_MAX];
    if (::realpath(encoded(folder).constData(), buffer))
        return QFile::decodeName(buffer);
    // errno is saved before anything else can change it.
    const int failure = errno;
    if (failure != ENOENT) {
        error = failure;
        return QString();
    }
    const QString parent = parentOf(folder);
    // Even the root failed with ENOENT: the folder is returned as given, ending the recursion.
    if (parent == folder)
        return folder;
    const QString resolvedParent = resolvedFolder(parent, error);
    if (error)
        return QString();
    // cleanPath folds any "." or ".." among the missing names, which realpath never saw.
    return QDir::cleanPath(joined(resolvedParent, nameOf(folder)));
}

// Resolves only the folder; a symbolic link as the last name becomes the target itself, left with
// Exists false and no mode, while anything else goes to full resolution.
TWritePath unfollowedPath(const QString& target) {
    TWritePath path;
    path.Given = target;
    const QString absolute = QFileInfo(target).absoluteFilePath();
    int error = 0;
    const QString folder = resolvedFolder(parentOf(absolute), error);
    if (error) {
        path.Error = error;
        return path;
    }
    const QString candidate = joined(folder, nameOf(absolute));
    struct stat st {};
    if (::lstat(encoded(candidate).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return ResolveWritePath(target);
    path.Resolved = candidate; // a link: replaced, and what it leads to is never touched
    return path;
}

} // namespace lvwritegate

// Follows links one name at a time: resolve the parent folder, lstat the last name, and when it is
// a link read it and start again from where it points. A missing last name still resolves, with
// Exists false, so a dangling link resolves to the file it would create.
TWritePath ResolveWritePath(const QString& given) {
    using namespace lvwritegate;
    TWritePath path;
    path.Given = given;
    QString current = QFileInfo(given).absoluteFilePath();
    for (int links = 0; links < 40; ++links) {
        const QString name = nameOf(current);
        int error = 0;
        const QString folder = resolvedFolder(parentOf(current), error);
        if (error) {
            path.Error = error;
            return path;
        }
        QString candidate = joined(folder, name);
        // An empty, "." or ".." last name is not a file to lstat in folder, so the whole candidate
        // is resolved as a folder.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            candidate = resolvedFolder(candidate, error);
            if (error) {
                path.Error = error;
                return path;
            }
        }
        struct stat st {};
        if (::lstat(encoded(candidate).constData(), &st) != 0) {
            if (errno != ENOENT) {
                path.Error = errno;
                return path;
            }
            path.Resolved = QDir::cleanPath(candidate);
            return path;
        }
        if (S_ISLNK(st.st_mode)) {
            char buffer[PATH_MAX];
            // readlink adds no terminator; the returned length bounds the text.
            const ssize_t length = ::readlink(encoded(candidate).constData(), buffer, sizeof buffer - 1);
            if (length < 0) {
                path.Error = errno;
                return path;
            }
            const QString target = QFile::decodeName(QByteArray(buffer, length));
            // A relative link is read from the link's own folder: "b" -> "../c" in "/x/y" gives
            // "/x/y/../c", which the next pass resolves to "/x/c".
            current = target.startsWith(QLatin1Char('/')) ? target : joined(folder, target);
            continue;
        }
        path.Resolved = candidate;
        path.Exists = true;
        path.Mode = st.st_mode;
        path.Device = st.st_dev;
        path.Inode = st.st_ino;
        return path;
    }
    // Forty links without reaching a non-link, as with a cycle "a" -> "b" -> "a", gives ELOOP.
    path.Error = ELOOP;
    return path;
}

// ---- Refusals ----

namespace lvwritegate {

namespace {

TRefusal keptRefusal(const QString& target, const QString& described) {
    return {QStringLiteral("%1 is %2 and cannot be written over.").arg(target, described),
            QStringLiteral("It is %1.").arg(described)};
}

// Whether a file below folder is the file at path under another name (a hard link to it).
bool holdsFile(const QString& folder, const TWritePath& path) {
    // lstat keeps links inside the folder from being followed; Hidden and System take in dot files
    // and special files. The walk visits every file under the folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(encoded(it.next()).constData(), &st) == 0 && st.st_dev == path.Device &&
            st.st_ino == path.Inode)
            return true;
    }
    return false;
}

} // namespace

QString resolutionFailure(const TWritePath& path) {
    return QStringLiteral("%1 cannot be written. %2.").arg(path.Given, systemText(path.Error));
}

// Checks run in order and the first match wins: a resolution error; lying inside, or being
// hard-linked from, a burned folder; being held by a kept set; being an existing non-regular file.
// An empty refusal allows the write; a burned folder that cannot be resolved is passed over.
TRefusal targetRefusal(const TWritePath& path, const QString& copyOf, const QStringList& burned,
                       const std::vector<std::pair<QString, const TIdentities*>>& kept) {
    if (path.Error)
        return {resolutionFailure(path), systemText(path.Error) + QLatin1Char('.')};
    for (const QString& folder : burned) {
        const TWritePath burnedPath = ResolveWritePath(folder);
        // The hard-link search applies only to an existing regular file, since a new path shares
        // no inode.
        if (!burnedPath.Error &&
            (IsPathWithin(path.Resolved, burnedPath.Resolved) ||
             (path.Exists && S_ISREG(path.Mode) && holdsFile(burnedPath.Resolved, path))))
            return {QStringLiteral("%1 lies in the folder being burned, %2, and cannot be written there.")
                        .arg(path.Given, folder),
                    QStringLiteral("It lies in the folder being burned, %1.").arg(folder)};
    }
    bool ownSource = false;
    // A target that is the copy's own source, same device and inode, skips only the kept checks;
    // the file-type check still applies.
    if (!copyOf.isEmpty() && path.Exists) {
        const TWritePath source = ResolveWritePath(copyOf);
        ownSource = source.Exists && source.Device == path.Device && source.Inode == path.Inode;
    }
    if (!ownSource)
        for (const auto& [described, identities] : kept)
            if (identities->holds(path))
                return keptRefusal(path.Given, described);
    if (path.Exists && !S_ISREG(path.Mode)) {
        const QString reason = QStringLiteral("It is %1, not a regular file.").arg(kindOf(path.Mode));
        return {QStringLiteral("%1 cannot be written. %2").arg(path.Given, reason), reason};
    }
    return {};
}

} // namespace lvwritegate

// Gives only the short reason, empty when the path may be replaced; burned folders and kept sets
// are not checked here.
QString replaceRefusal(const QString& path) {
    const TWritePath resolved = ResolveWritePath(path);
    if (resolved.Error)
        return lvwritegate::systemText(resolved.Error) + QLatin1Char('.');
    if (resolved.Exists && !S_ISREG(resolved.Mode))
        return QStringLiteral("It is %1, not a regular file.").arg(lvwritegate::kindOf(resolved.Mode));
    return QString();
}
