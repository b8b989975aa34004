#pragma once

#include "core/ModelTypes.h"
#include "platform/Volumes.h"

#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// Shared helpers of every program: geometry and file-name arithmetic used by the show model,
// and the file and folder routines of saving, exporting and cleaning up.
//
// Folder arguments may end in a separator or not. Deletes and clearing never follow symbolic
// links (a link is removed or trashed as a link) and never leave the folder they were given.

// The largest rectangle with the aspect ratio of designSize, centred in bounds. The ratio is
// held as a 32-bit float and sizes are rounded halves to even, so results match stored shows.
// A design size with a non-positive side is treated as the bounds' own size.
QRect FitToAspect(QSize designSize, const QRect& bounds);

// The name without its extension cut to at most 26 characters, then the extension.
QString ShortenFileName(const QString& name);

// The size of the screen shows are designed and played on (the primary screen); 1024 x 768
// when the program has no screen.
QSize ScreenSize();

// Path pieces. ExtractFilePath keeps the trailing separator ("/a/b/" of "/a/b/c.jpg"; empty for a
// bare name); ExtractFileName is what follows it.
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
// folder + name with one separator between them (none added to an empty folder).
QString JoinFolderAndName(const QString& folder, const QString& name);
// base + "(" + n + ")" + extension: "/a/b(2).jpg" for "/a/b.jpg" and 2.
QString NumberedFileName(const QString& path, int n);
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

// Copies source to target. Unless overwrite, an existing target is left alone and the copy goes
// to the first free "name(n).ext" (target receives the name used). The copy is written to a
// temporary file and renamed, so a failed copy never leaves a half-written target. Copying a
// file onto itself (the same file by any path) does nothing and succeeds. On failure an error
// box says so; the result is false.
bool SafeCopyFile(const QString& source, QString& target, bool overwrite);

// SafeCopyFile's copy without its box, always over target: through a temporary file and a
// rename, doing nothing for a file copied onto itself. False, with errorText set when given, when
// the copy failed; target is then as it was. Only regular files are copied, and only onto a
// regular file or nothing.
bool copyFileReplacing(const QString& source, const QString& target, QString* errorText = nullptr);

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

// True, after telling the user why in an error box, when a show may not be stored in path's
// folder: the root and the system's own trees and anything below them, the home folder itself,
// the desktop and the other user folders (documents, pictures, ...), and the program's folder.
bool IsProhibitedFolder(const QString& path);

// True, after an error box, when path lies on an optical disc.
bool RefuseCDTarget(const QString& path, const TVolumeInfoSource& volumes = SystemVolumes());

// Writes folder's "autorun.inf": "[autorun]", "OPEN=" + openCommand, "ICON=" + iconFile, each
// line ending in CR LF. False when a value holds a line break (it would add lines of its own)
// or the file cannot be written.
bool WriteAutorunInf(const QString& folder, const QString& openCommand, const QString& iconFile);

// The background brush choices of the designer: "Clear" .. "Diagonal Cross" with their
// TBrushStyle ordinals (a solid brush is not offered).
void FillBrushStyles(TListItems& list);
