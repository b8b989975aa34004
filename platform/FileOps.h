#pragma once

#include "platform/WriteGate.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The file and folder routines of saving, exporting and cleaning up. They show no boxes: a
// failure is returned, and the caller tells the user.
//
// Folder arguments may end in a separator or not. Deletes and clearing never follow symbolic
// links (a link is removed or trashed as a link) and never leave the folder they were given.

// The path with "." and ".." resolved and symbolic links followed where it exists.
QString ResolvedPath(const QString& path);
// True when both name the same file, by path or by device and inode.
bool SameFile(const QString& a, const QString& b);

// True when both name the same folder (symbolic links resolved where the folders exist).
bool SameFolder(const QString& a, const QString& b);
// True when path lies inside folder, at any depth, by its path as given or by its resolved path.
bool IsInFolder(const QString& path, const QString& folder);

// Paths that the folder routines must not touch: the show's own files lying in a folder that is
// being emptied. A real folder that holds a protected path is protected too (it is cleared
// around it, never removed or trashed whole).
class TProtectedPaths {
public:
    void Add(const QString& path);
    bool Protects(const QString& path) const;
    bool IsEmpty() const { return paths_.isEmpty(); }

private:
    QSet<QString> paths_; // absolute paths as given and their canonical forms
};

// SafeCopyFile's copy without its box, always over target, through the write gate: a temporary
// file renamed over target once it is on the disc, doing nothing for a file copied onto itself.
// False, with errorText set when given, when the copy failed; target is then as it was, and
// failure (when given) says which side failed. Only regular files are copied, and only onto a
// regular file or nothing; the source is checked as it is opened, so a file swapped for a named
// pipe meanwhile cannot block the copy. With gate (a job's, which declared target), the copy is
// staged there and takes its name with the job's other files (TWriteGate::CommitAll).
bool copyFileReplacing(const QString& source, const QString& target, QString* errorText = nullptr,
                       TCopyFailure* failure = nullptr, TWriteGate* gate = nullptr);

// Empties folder: every entry whose name does not begin with "." is deleted (deleteNow) or moved
// to the trash. Without recursive, sub-folders are deleted only when empty and trashed whole;
// with it they are cleared first. Entries that keep protects stay. Returns the entries that
// could not be deleted or trashed.
QStringList ClearFolder(const QString& folder, bool deleteNow, bool recursive,
                        const TProtectedPaths& keep = TProtectedPaths());

// Moves the paths to the user's trash. A path that cannot be moved stays where it is; the
// result lists those.
QStringList RecycleFiles(const QStringList& paths);

// For every file matching mask (a folder and a wildcard pattern; "*.*" and "*" match every
// name, other patterns ignore letter case; names beginning with "." are skipped): adds its path
// to list (when given) and, with del, deletes it. With listFolders the sub-folders are added to
// list; with recursive they are searched with the same pattern. With del the mask's folder is
// removed at the end when it is empty.
void FindAndDeleteFiles(const QString& mask, QStringList* list, bool recursive, bool listFolders, bool del);

// True when path's folder (path is a file in it or the folder with a trailing separator) holds
// no entry whose name does not begin with "."; a missing folder is empty.
bool IsFolderEmpty(const QString& path);
