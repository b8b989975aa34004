/*
 * Writes and reads the attached-show layout of a generated program. WriteAttachedProgram copies
 * the player, then a 16-byte body holding the archive's size, then the archive, then a 32-byte
 * trailer made by AttachedShowTrailer, all through one gate file that is committed only at the
 * end. ReadAttachedShow takes the file's last 32 bytes and hands them, with a reader for the body,
 * to ParseAttachedShow. ParseAttachedShow checks the trailer before it asks for the body. putLe
 * and getLe keep every integer little-endian on both sides.
 */
#include "platform/AttachedShow.h"

#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cstring>

namespace {

// One megabyte per read: appendFile asks cancelled before each block, so a stop takes effect
// within one block.
constexpr qint64 kCopyBlock = qint64{1} << 20;

// Appends the lowest byte first; for example, value 0x0102 with width 4 gives 02 01 00 00.
void putLe(QByteArray& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Walks from the highest byte down, so the first byte ends up lowest; callers check the array's
// size first, because offset+width must lie inside bytes.
std::uint64_t getLe(const QByteArray& bytes, int offset, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Plain zlib CRC-32 with the standard starting value, the CRC stored in and checked against the
// trailer.
std::uint32_t crcOf(const char* data, int size) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// Copies the whole file source to out; false with the reason in error.
bool appendFile(const QString& source, TGateFile& out, std::int64_t& size, QString& error,
                const std::function<bool()>& cancelled) {
    QFile in;
    QString reason;
    if (!openRegularFile(source, in, size, reason)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(source, reason);
        return false;
    }
    QByteArray block;
    // The size comes from openRegularFile; an empty read before that many bytes (a file that
    // shrank or failed) is an error, and bytes past the measured size are never copied.
    for (std::int64_t done = 0; done < size;) {
        if (cancelled && cancelled()) {
            error = QStringLiteral("Stopped.");
            return false;
        }
        block = in.read(std::min<qint64>(kCopyBlock, size - done));
        if (block.isEmpty()) {
            error = QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString());
            return false;
        }
        if (!out.WriteAll(block.constData(), block.size(), error))
            return false;
        done += block.size();
    }
    return true;
}

} // namespace

QByteArray AttachedShowTrailer(std::uint64_t playerSize, std::uint64_t fileSize) {
    // Magic at 0, player size at 8, whole size at 16, version at 24 and the CRC of bytes 0–27 at
    // 28: 32 bytes in all.
    QByteArray trailer(kAttachedShowMagic, 8);
    putLe(trailer, playerSize, 8);
    putLe(trailer, fileSize, 8);
    putLe(trailer, kAttachedShowVersion, 4);
    putLe(trailer, crcOf(trailer.constData(), 28), 4);
    return trailer;
}

std::optional<TAttachedShowLayout> ParseAttachedShow(std::int64_t fileSize, const QByteArray& trailer,
                                                     const std::function<QByteArray(std::int64_t)>& bodyAt) {
    // The length check comes before memcmp and getLe so that neither reads past the trailer.
    if (trailer.size() != kAttachedTrailerBytes ||
        std::memcmp(trailer.constData(), kAttachedShowMagic, 8) != 0)
        return std::nullopt;
    if (getLe(trailer, 28, 4) != crcOf(trailer.constData(), 28) ||
        getLe(trailer, 24, 4) != kAttachedShowVersion)
        return std::nullopt;
    const std::uint64_t player = getLe(trailer, 8, 8);
    const std::uint64_t whole = getLe(trailer, 16, 8);
    // player > whole is refused first so that whole - player cannot wrap; at least the body and
    // the trailer (48 bytes) must follow the player before the body is read.
    if (fileSize < 0 || whole != static_cast<std::uint64_t>(fileSize) || player > whole ||
        whole - player < kAttachedBodyBytes + kAttachedTrailerBytes)
        return std::nullopt;
    const QByteArray body = bodyAt(static_cast<std::int64_t>(player));
    if (body.size() != kAttachedBodyBytes || getLe(body, 0, 8) != 0 || getLe(body, 8, 4) != 0)
        return std::nullopt;
    const std::uint64_t archive = getLe(body, 12, 4);
    // Example: a 1000-byte player and a 500-byte archive need whole = 1000 + 16 + 500 + 32 = 1548,
    // or the file is refused.
    if (player + kAttachedBodyBytes + archive + kAttachedTrailerBytes != whole)
        return std::nullopt;
    TAttachedShowLayout layout;
    layout.PlayerSize = static_cast<std::int64_t>(player);
    layout.ArchiveOffset = layout.PlayerSize + kAttachedBodyBytes;
    layout.ArchiveSize = static_cast<std::int64_t>(archive);
    return layout;
}

std::optional<TAttachedShowLayout> ReadAttachedShow(const QString& path, QString* reason) {
    QFile file;
    std::int64_t size = 0;
    QString why;
    if (!openRegularFile(path, file, size, why)) {
        if (reason)
            *reason = why;
        return std::nullopt;
    }
    QByteArray trailer;
    // A file shorter than 32 bytes leaves trailer empty, which ParseAttachedShow rejects on its
    // size.
    if (size >= kAttachedTrailerBytes && file.seek(size - kAttachedTrailerBytes))
        trailer = file.read(kAttachedTrailerBytes);
    const auto bodyAt = [&file](std::int64_t offset) {
        return file.seek(offset) ? file.read(kAttachedBodyBytes) : QByteArray();
    };
    std::optional<TAttachedShowLayout> layout = ParseAttachedShow(size, trailer, bodyAt);
    // Every refusal by ParseAttachedShow gets this one message.
    if (!layout && reason)
        *reason = QStringLiteral("it holds no slide show, or its slide show is cut short or damaged");
    return layout;
}

bool WriteAttachedProgram(const QString& player, const QString& archive, const QString& output,
                          QString& error, const std::function<bool()>& cancelled) {
    TWriteGate gate;
    gate.Keep({player, archive}, QStringLiteral("one of the files it is made from"));
    gate.Write(output);
    // A non-empty result from Check is the refusal, given before the output is opened.
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    const std::unique_ptr<TGateFile> file = gate.Open(output, error);
    if (!file)
        return false;
    TGateFile& out = *file;
    std::int64_t playerSize = 0;
    std::int64_t archiveSize = 0;
    if (!appendFile(player, out, playerSize, error, cancelled))
        return false;
    // The archive's size goes before it: its file is measured first, and the copy must match.
    QFile probe;
    QString reason;
    if (!openRegularFile(archive, probe, archiveSize, reason)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(archive, reason);
        return false;
    }
    probe.close();
    // N2 is a 32-bit field, so a larger archive could not be described.
    if (archiveSize > kMaxAttachedArchiveBytes) {
        error = QStringLiteral(
                    "The slide show's archive (%1 bytes) is larger than a program can carry (%2 bytes).")
                    .arg(archiveSize)
                    .arg(kMaxAttachedArchiveBytes);
        return false;
    }
    QByteArray body;
    putLe(body, 0, 8); // reserved
    putLe(body, 0, 4); // no unpacking library
    putLe(body, static_cast<std::uint64_t>(archiveSize), 4);
    if (!out.WriteAll(body.constData(), body.size(), error))
        return false;
    std::int64_t copied = 0;
    if (!appendFile(archive, out, copied, error, cancelled))
        return false;
    // The archive was measured before its size went into the body; a different copied count means
    // the file changed in between, and the body would be wrong.
    if (copied != archiveSize) {
        error = QStringLiteral("%1 changed while it was copied.").arg(archive);
        return false;
    }
    const std::uint64_t whole =
        static_cast<std::uint64_t>(playerSize + kAttachedBodyBytes + archiveSize + kAttachedTrailerBytes);
    const QByteArray trailer = AttachedShowTrailer(static_cast<std::uint64_t>(playerSize), whole);
    if (!out.WriteAll(trailer.constData(), trailer.size(), error))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::ExeOther);
    // The last chance to stop comes before Commit, so a stopped run leaves nothing at output.
    if (cancelled && cancelled()) {
        error = QStringLiteral("Stopped.");
        return false;
    }
    return out.Commit(error);
}
