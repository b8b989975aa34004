#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Disc compilations and the play list a compilation disc carries.
//
// A compilation file (".ssc") is text, a line per item, each line ending in CR LF: "*Y" or "*N"
// (the compilation loops or not), then per show "1" (marked) or "0" and the show file's full
// path. Reading takes any line beginning with "*" as the loop line and every other line as a
// show (a blank line is an item with an empty path).
//
// The play list ("playlist.lst", in the disc's root) has the same shape: "*Y" or "*N", then per
// show "Y" or "N" and the show's portable file as a path from the disc's root, "\B\B.bld".
//
// Text is stored in Windows-1252 when every character fits, else UTF-8; reading tells them
// apart by content. The readers take files written anywhere: lines may end in LF alone; a line
// holding a NUL byte or longer than kMaxLineLength characters is left out; files over
// kMaxFileBytes are refused. Nothing here throws.

struct TCompilationItem {
    QString Path;
    bool Marked = false;

    bool operator==(const TCompilationItem&) const = default;
};

struct TCompilation {
    bool Loop = false;
    QList<TCompilationItem> Items;

    bool operator==(const TCompilation&) const = default;
};

inline constexpr qsizetype kMaxLineLength = 4096;
inline constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
// The characters of path the player reads from each play-list line (a character beyond the first
// plane counts once).
inline constexpr qsizetype kMaxPlayListPath = 260;

// The compilation file's bytes, and back. ReadCompilationText never fails.
QByteArray CompilationText(const TCompilation& compilation);
TCompilation ReadCompilationText(const QByteArray& bytes);

// The file: false with error set when it cannot be read (missing, too large, unreadable) or
// written. Writing goes through the write gate (a temporary file, so a failed write leaves the
// old file); a file name that reaches one of the compilation's shows (by a link, a hard link) is
// refused ("It is a show of the compilation.").
bool ReadCompilationFile(const QString& fileName, TCompilation& compilation, QString* error = nullptr);
bool WriteCompilationFile(const QString& fileName, const TCompilation& compilation, QString* error = nullptr);

// The name under which each show goes on the disc, in list order: the show file's name with its
// base cut to 26 characters and its extension removed ("trip" for "/a/trip.sho"). Names equal
// without regard to letter case (trip.sho and trip.bld, or names alike in their first 26
// characters) get "_2", "_3" ... so that every show has a folder of its own; a name that cannot
// be a folder's name becomes "show".
QStringList CompilationDiscNames(const QStringList& paths);

// The play list of the compilation, with names from CompilationDiscNames.
QByteArray PlayListText(const TCompilation& compilation, const QStringList& discNames);

struct TPlayListEntry {
    QString Path; // as written, at most kMaxPlayListPath characters
    bool Marked = false;

    bool operator==(const TPlayListEntry&) const = default;
};

struct TPlayList {
    bool Loop = false;
    bool HasLoopLine = false; // the file has a "*" line
    QList<TPlayListEntry> Entries;
};

TPlayList ReadPlayListText(const QByteArray& bytes);
bool ReadPlayListFile(const QString& fileName, TPlayList& list, QString* error = nullptr);

// The file a play-list path names on the disc whose root is root: "\" and "/" both separate,
// a leading separator starts at the root. Empty when the path is empty, begins with a drive
// ("D:"), or has a ".." component, so that no entry leads off the disc.
QString PlayListShowPath(const QString& root, const QString& path);

// The file a play-list path names on the disc whose root is root, as it lies there: each
// component taken as written, else the entry of its folder that matches it without regard to
// letter case. A linked folder is not entered, as the portable player's folder scan enters none
// (it may lead off the disc). Empty when the path leads nowhere on the disc (PlayListShowPath) or
// names no file there.
QString ResolvePlayListFile(const QString& root, const QString& path);
