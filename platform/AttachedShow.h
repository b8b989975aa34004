#pragma once

// The attached-show layout of a generated program (a free-standing program or a screen saver):
//
//   offset        size  content
//   0             P     the player program, byte for byte (nothing in it is changed)
//   P             8     reserved, zeros
//   P+8           4     N1, the size of the unpacking library: always 0 (the players have their
//                       unpacking built in), so no library follows
//   P+12          4     N2, the size of the archive (u32)
//   P+16          N2    the zip archive of the gathered show, "LMVLFSS.BLD" its first entry
//   P+16+N2       32    the trailer: "LMVLSHW1", P (u64), the whole file's size (u64), the
//                       layout's version (u32), the CRC-32 of the trailer's first 28 bytes (u32)
//
// Integers are little-endian. The player finds its show from the trailer at the end of its own
// file: nothing is read from, or written into, the program's header, so the copied player stays
// a valid program and the layout survives anything that only appends. (Stripping a generated
// program cuts the show off.)
//
// Any thread; each call works on its own files.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

inline constexpr char kAttachedShowMagic[] = "LMVLSHW1";
inline constexpr std::uint32_t kAttachedShowVersion = 1;
inline constexpr std::int64_t kAttachedTrailerBytes = 32;
inline constexpr std::int64_t kAttachedBodyBytes = 16; // reserved, N1, N2
// The archive's size is a 32-bit field.
inline constexpr std::int64_t kMaxAttachedArchiveBytes = 0xFFFFFFFFLL;

// Where the show lies in a generated program.
struct TAttachedShowLayout {
    std::int64_t PlayerSize = 0;    // P
    std::int64_t ArchiveOffset = 0; // P + 16
    std::int64_t ArchiveSize = 0;   // N2
};

// The 32-byte trailer for a player of playerSize bytes in a file of fileSize bytes.
QByteArray AttachedShowTrailer(std::uint64_t playerSize, std::uint64_t fileSize);

// Reads the layout of a file of fileSize bytes whose last 32 bytes are trailer and whose 16 bytes
// at the player's end are body (read from the file once the trailer has said where they lie:
// bodyAt(offset) returns the 16 bytes at offset, or fewer when they cannot be read). Nothing
// when the trailer's magic, CRC or version is wrong, or a size disagrees with the file (the
// player, the body, the archive and the trailer must fill it exactly, N1 must be 0).
std::optional<TAttachedShowLayout> ParseAttachedShow(std::int64_t fileSize, const QByteArray& trailer,
                                                     const std::function<QByteArray(std::int64_t)>& bodyAt);

// The layout of the program file path. Nothing when it cannot be read or holds no show
// (reason, when given, says which).
std::optional<TAttachedShowLayout> ReadAttachedShow(const QString& path, QString* reason = nullptr);

// Writes output as the player followed by the archive in the layout above, through a temporary
// file in output's folder renamed when complete, with mode 0755. False with the reason in error;
// nothing is then left at output (an older file there stays as it was). cancelled (may be empty)
// is asked between blocks and stops the writing when it returns true.
bool WriteAttachedProgram(const QString& player, const QString& archive, const QString& output,
                          QString& error, const std::function<bool()>& cancelled = {});
