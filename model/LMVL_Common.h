#pragma once

#include "base/FilePaths.h"
#include "model/ModelTypes.h"
#include "platform/FileOps.h"
#include "platform/Volumes.h"

#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// Shared helpers of the show model and the programs above it: geometry, file names, and the
// file routines that tell the user about a failure in a box. The path arithmetic they use is in
// base/FilePaths.h, the boxless file and folder routines in platform/FileOps.h.

// The largest rectangle with the aspect ratio of designSize, centred in bounds. The ratio is
// held as a 32-bit float and sizes are rounded halves to even, so results match stored shows.
// A design size with a non-positive side is treated as the bounds' own size.
QRect FitToAspect(QSize designSize, const QRect& bounds);

// The name without its extension cut to at most 26 characters, then the extension.
QString ShortenFileName(const QString& name);

// The size of the screen shows are designed and played on (the primary screen); 1024 x 768
// when the program has no screen.
QSize ScreenSize();

// Copies source to target. Unless overwrite, an existing target is left alone and the copy goes
// to the first free "name(n).ext" (target receives the name used). The copy is written to a
// temporary file and renamed, so a failed copy never leaves a half-written target. Copying a
// file onto itself (the same file by any path) does nothing and succeeds. On failure an error
// box says so; the result is false.
bool SafeCopyFile(const QString& source, QString& target, bool overwrite);

// True, after telling the user why in an error box, when a show may not be stored in path's
// folder: the root and the system's own trees and anything below them, the home folder itself,
// the desktop and the other user folders (documents, pictures, ...), and the program's folder.
bool IsProhibitedFolder(const QString& path);

// True, quietly, when folder is the root, one of the system's own trees (/proc, /dev, /usr, ...)
// or lies below one of them, outside the user's home folder.
bool IsSystemFolder(const QString& folder);

// True, after an error box, when path lies on an optical disc.
bool RefuseCDTarget(const QString& path, const TVolumeInfoSource& volumes = SystemVolumes());

// Writes folder's "autorun.inf": "[autorun]", "OPEN=" + openCommand, "ICON=" + iconFile, each
// line ending in CR LF. False when a value holds a line break (it would add lines of its own)
// or the file cannot be written. With gate (a job's, which declared the file) the file is staged
// there and takes its name with the job's other files.
bool WriteAutorunInf(const QString& folder, const QString& openCommand, const QString& iconFile,
                     TWriteGate* gate = nullptr);

// The background brush choices of the designer: "Clear" .. "Diagonal Cross" with their
// TBrushStyle ordinals (a solid brush is not offered).
void FillBrushStyles(TListItems& list);
