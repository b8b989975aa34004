/*
 * Builds zip archives in memory with libzip, wraps them into generated programs (player, zero
 * bytes, archive length, archive, trailer), writes such programs to disk, and finds an entry's
 * headers in an archive's bytes. zipArchive writes into a growable buffer source that outlives the
 * zip handle, then reads the finished bytes back from it. Each failure returns an empty array
 * after freeing what it holds. The two offset finders scan for a header signature and compare the
 * name stored after its fixed part.
 */
#include "AttachedShowFixtures.h"

#include "platform/AttachedShow.h"

#include <QFile>

#include <sys/stat.h>
#include <zip.h>

#include <cstring>

namespace attached_fixtures {

QByteArray zipArchive(const std::vector<TZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (target)
            zip_source_free(target);
        return {};
    }
    // Keeping an extra reference stops zip_close or zip_discard from freeing target. That is why
    // every exit path below frees target itself.
    zip_source_keep(target);
    // The entries' bytes must live until the archive is closed.
    std::vector<QByteArray> kept;
    // Reserving keeps the vector from reallocating while libzip sources point into its elements'
    // data.
    kept.reserve(entries.size());
    for (const TZipEntry& entry : entries) {
        kept.push_back(entry.Bytes);
        // The last argument 0 tells libzip not to free this data; kept owns it until the archive
        // is closed.
        zip_source_t* source = zip_source_buffer(zip, kept.back().constData(), kept.back().size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            zip_source_free(target);
            return {};
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // An explicit Method wins; otherwise Stored chooses between storing and deflating.
        const zip_int32_t method =
            entry.Method >= 0 ? entry.Method : (entry.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
        // An explicit Mode wins; otherwise a link gets 0777 and a regular file 0644. The mode goes
        // into the high 16 bits of the external attributes with a Unix host, which is where Unix
        // file types and modes are stored.
        const zip_uint32_t mode = entry.Mode != 0 ? entry.Mode
                                  : entry.Link    ? (S_IFLNK | 0777)
                                                  : (S_IFREG | 0644);
        if (zip_set_file_compression(zip, i, method, 0) != 0 ||
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
            (entry.Encryption != ZIP_EM_NONE &&
             zip_file_set_encryption(zip, i, static_cast<zip_uint16_t>(entry.Encryption), "secret") != 0)) {
            zip_discard(zip);
            zip_source_free(target);
            return {};
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes;
    zip_stat_t st;
    // After closing, target holds the whole archive, which is opened and read in one call. A short
    // read leaves the result empty.
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        bytes.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t got = zip_source_read(target, bytes.data(), st.size);
        if (got != static_cast<zip_int64_t>(st.size))
            bytes.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

QByteArray fakePlayer(int size) {
    QByteArray bytes(size, '\0');
    // Byte i is (i * 7 + 3) & 0xFF, so byte 0 is 3, byte 1 is 10, and byte 37 is 262 & 0xFF = 6.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

QByteArray generatedProgram(const QByteArray& player, const QByteArray& archive) {
    QByteArray bytes = player;
    // The twelve zero bytes cover the reserved part and N1. N2, the archive's length, follows as
    // four little-endian bytes: a 300-byte archive gives 2C 01 00 00.
    bytes.append(QByteArray(12, '\0'));
    const auto n2 = static_cast<std::uint32_t>(archive.size());
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((n2 >> (8 * i)) & 0xFF));
    bytes.append(archive);
    // whole is the finished file's size, including the trailer that is about to be appended. The
    // trailer records it together with the player's size.
    const std::uint64_t whole = static_cast<std::uint64_t>(bytes.size()) + kAttachedTrailerBytes;
    bytes.append(AttachedShowTrailer(static_cast<std::uint64_t>(player.size()), whole));
    return bytes;
}

bool writeProgram(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // Owner-execute is added to the file's existing permissions rather than replacing them.
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

qsizetype centralEntryOffset(const QByteArray& archive, const QByteArray& name) {
    const QByteArray signature("PK\x01\x02", 4);
    // A central directory header has 46 fixed bytes, with the name length at offset 28. Each
    // search resumes four bytes past the last signature, and a header running past the end gives
    // -1.
    for (qsizetype at = archive.indexOf(signature); at >= 0; at = archive.indexOf(signature, at + 4)) {
        if (at + 46 > archive.size())
            return -1;
        const int nameLength = static_cast<unsigned char>(archive[at + 28]) |
                               (static_cast<unsigned char>(archive[at + 29]) << 8);
        if (archive.mid(at + 46, nameLength) == name)
            return at;
    }
    return -1;
}

qsizetype localEntryOffset(const QByteArray& archive, const QByteArray& name) {
    const QByteArray signature("PK\x03\x04", 4);
    // A local header has 30 fixed bytes, with the name length at offset 26.
    for (qsizetype at = archive.indexOf(signature); at >= 0; at = archive.indexOf(signature, at + 4)) {
        if (at + 30 > archive.size())
            return -1;
        const int nameLength = static_cast<unsigned char>(archive[at + 26]) |
                               (static_cast<unsigned char>(archive[at + 27]) << 8);
        if (archive.mid(at + 30, nameLength) == name)
            return at;
    }
    return -1;
}

} // namespace attached_fixtures
