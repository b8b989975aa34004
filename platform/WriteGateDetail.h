#pragma once

// What the write gate's files share (WritePath, WriteGate, WriteInProgress, WriteLeftovers,
// ProgramFiles and GateFile.cpp): the path helpers, the refusals, the files a job keeps, the
// process's list of files in progress and the temporary names. Private to those files; every
// other file uses WriteGate.h.
//
// The names live in lvwritegate, not in anonymous namespaces, so that the files that share a
// unity batch share one definition of each.

#include "platform/WriteGate.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace lvwritegate {

using TFileId = std::pair<dev_t, ino_t>;

// Files known by their resolved paths and by device and inode.
struct TIdentities {
    std::set<TFileId> Ids;
    QSet<QString> Paths;
    void add(const QString& path) {
        const TWritePath resolved = ResolveWritePath(path);
        if (resolved.Error)
            return;
        Paths.insert(resolved.Resolved);
        if (resolved.Exists)
            Ids.insert({resolved.Device, resolved.Inode});
    }
    bool holds(const TWritePath& path) const {
        return Paths.contains(path.Resolved) || (path.Exists && Ids.count({path.Device, path.Inode}));
    }
};

// ---- Paths (WritePath.cpp) ----

inline QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString systemText(int error);
// "a folder", "a named pipe", "a device", ... for a mode that is not a regular file's.
QString kindOf(mode_t mode);
QString parentOf(const QString& path);
QString nameOf(const QString& path);
QString joined(const QString& folder, const QString& name);
// The folder resolved through every link, as far as it exists; what does not exist yet is added
// as it is spelled ("." and ".." there taken as written, as mkdir would take them).
QString resolvedFolder(const QString& folder, int& error);
// The target itself when it is a link to be replaced: its folder resolved, the link not followed.
TWritePath unfollowedPath(const QString& target);

// ---- Refusals (WritePath.cpp) ----

// The sentence a refusal gives (the target named) and the reason alone (after a caller's own
// words that name it).
struct TRefusal {
    QString Sentence, Reason;
    bool refused() const { return !Sentence.isEmpty(); }
};

// A path that cannot be resolved, as a sentence naming it.
QString resolutionFailure(const TWritePath& path);
// Why path may not be written: a folder being burned holds it, it is one of kept (unless it is
// copyOf itself), or it is not a regular file. Nothing refused when it may.
TRefusal targetRefusal(const TWritePath& path, const QString& copyOf, const QStringList& burned,
                       const std::vector<std::pair<QString, const TIdentities*>>& kept);

// ---- The program's own files (ProgramFiles.cpp) ----

// The words a refusal names them by.
inline const QString kProgramFiles = QStringLiteral("one of the program's own files");
// The program's own files in folder, found once for the process.
const TIdentities& programFilesIn(const QString& folder);

// ---- The process's files in progress (WriteInProgress.cpp) ----

enum class TProgressKind {
    Temporary, // a file being written: removed
    Folder,    // a folder made: removed when empty
    Placed,    // a target given its new file during a commit, with the old one beside it (Backup)
};

// A new gate's number in the list.
unsigned newGateId();
void listInProgress(unsigned gate, TProgressKind kind, const QString& path, const QString& backup = {},
                    bool aside = false);
void unlistInProgress(unsigned gate, const QString& path);

// ---- Temporary names (WriteLeftovers.cpp) ----

inline const QString kScheme = QStringLiteral(".lv-"); // a file being written, or the old one kept beside it
inline const QString kAsideScheme = QStringLiteral(".lvold-"); // the old file moved aside during a commit

// A new name of scheme for a file beside targetName in folder (not made).
QString schemeName(const QString& folder, const QString& targetName, const QString& scheme);

// ---- Writing (WriteGate.cpp) ----

// Syncs folder's entries (a rename in it); true where the file system cannot.
bool syncFolder(const QString& folder);

} // namespace lvwritegate

// A file the gate made and has not yet named or removed: here, not in WriteGate.cpp, because a
// file of no name is listed by TGateFile when it is given its temporary name (GateFile.cpp).
struct TWriteGate::TTemporary {
    QString Temporary;
    QString Destination;
    QString Target;
};
