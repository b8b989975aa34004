#pragma once

// Generated programs made without the designer, for the tests of the attached-show reader and
// runner: zip archives written with libzip (any entry names, links and stored or compressed
// entries, which the export itself would refuse to write), and programs made of a stand-in
// player, the archive and the trailer.

#include <QByteArray>
#include <QString>

#include <vector>

namespace attached_fixtures {

struct TZipEntry {
    QString Name;
    QByteArray Bytes;
    bool Link = false;   // a symbolic link whose target is Bytes
    bool Stored = false; // no compression
    int Method = -1;     // another libzip compression method (ZIP_CM_BZIP2 ...) than Stored's
    int Encryption = 0;  // a libzip encryption method (ZIP_EM_AES_256 ...), password "secret"
    unsigned Mode = 0;   // a Unix file type and mode (S_IFCHR | 0644 ...) instead of a file's or link's
};

// The bytes of a zip archive holding entries, in order; empty when libzip refused.
QByteArray zipArchive(const std::vector<TZipEntry>& entries);

// A stand-in player: bytes that are not a program, of the given size.
QByteArray fakePlayer(int size = 4096);

// player + reserved + N1 (0) + N2 + archive + trailer, as the export writes it.
QByteArray generatedProgram(const QByteArray& player, const QByteArray& archive);

// Writes bytes to path with mode 0755 (a program); false when it cannot.
bool writeProgram(const QString& path, const QByteArray& bytes);

// The offset of the central directory entry of the entry named name in a zip archive's bytes,
// -1 when there is none.
qsizetype centralEntryOffset(const QByteArray& archive, const QByteArray& name);
// The same for the entry's local header.
qsizetype localEntryOffset(const QByteArray& archive, const QByteArray& name);

} // namespace attached_fixtures
