#pragma once

#include "platform/Volumes.h"

#include <QString>

#include <cstdint>

// The program, its folders and the system it runs on.

// The running program's folder, without trailing separator.
QString AppFolder();
// The file of folder whose name is name, whatever the case of its letters; empty when none is.
QString FileInFolderAnyCase(const QString& folder, const QString& name);
// True when path's folder is the program's folder.
bool IsInAppFolder(const QString& path);

// The system's folder for temporary files, without trailing separator: $TMPDIR when it names a
// folder (other than "/"), else "/tmp", as the C library chooses it.
QString SystemTempFolder();

// The user's private folder for temporary work, "$TMPDIR/lumenvale-<uid>/", created with mode
// 0700 when missing. Empty when it cannot be made private (it exists as a symbolic link, as
// something other than a folder, or belongs to another user): callers then refuse the work.
QString GetTempFolder();

// True for a name that may become one component of a path: not empty, no separator, not "."
// or "..". Names made from user input (shows, outputs) are checked with it before they are
// joined to a folder.
bool IsSafeName(const QString& name);

// The user's documents folder without trailing separator; the program's folder when there is
// none. Shows, compilations and videos live in its "My Slide Shows".
QString GetMyDocumentsFolder();
// The user's pictures folder without trailing separator; the home folder when there is none.
QString GetMyPicturesFolder();
// The program's own folder in the user's data ("$XDG_DATA_HOME/Greyfennel/Lumenvale"), without
// trailing separator. It is not made here: the writer of a file in it makes it.
QString GetAppDataFolder();

struct TVol_Info {
    std::uint32_t Serial = 0;
    QString VolumeLabel;
    bool Valid = false;
    bool Removable = false; // removable media or a disc
};

// The volume facts of path. A volume that cannot be read has the label "(none)"; the serial is
// 0 unless the volume is removable.
void GetVolInfo(const QString& path, TVol_Info& info, const TVolumeInfoSource& volumes = SystemVolumes());

// The system's message text for an errno value (at most 255 characters).
QString SysErrorText(int code);
// The program file's date as "d mmm, yyyy" ("5 Mar, 2004"); empty when there is no such file.
QString ExeFileDateText();
// The program's version, from the build.
QString ExeVersionText();
// Opens a file, folder or address with the desktop's default application; true when the
// desktop accepted it.
bool ShellOpen(const QString& target);
// Always true here: there is no older platform family to tell apart.
bool IsWindowsNT();
