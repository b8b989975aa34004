// Writes the attached-show fuzzer's seed corpus into the folder given: generated programs (a
// stand-in player, the archive, the trailer) and bare archives. Together they reach every check
// of the reader: trailers and bodies that disagree with the file in each of their fields, and
// archives with stored, deflated and otherwise compressed entries, folders, links and devices,
// encrypted entries, sizes and checksums that lie, twin names, empty entries, many entries and an
// archive of none. A mutation of a seed mostly breaks what the seed got right, so each refusal
// has a seed that reaches just before it.

#include "AttachedShowFixtures.h"

#include "platform/AttachedShow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace attached_fixtures;

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void putLe(QByteArray& bytes, qsizetype at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Sets a field of the named entry in both its directory record and its local header, so that the
// two agree and the archive opens; centralAt and localAt are the field's offsets in each.
QByteArray withField(QByteArray archive, const QByteArray& name, int centralAt, int localAt,
                     std::uint64_t value, int width) {
    const qsizetype central = centralEntryOffset(archive, name);
    const qsizetype local = localEntryOffset(archive, name);
    if (central < 0 || local < 0)
        return {};
    putLe(archive, central + centralAt, value, width);
    putLe(archive, local + localAt, value, width);
    return archive;
}

// A generated program whose trailer holds the fields given, its CRC made to match them.
QByteArray programWithTrailer(const QByteArray& player, const QByteArray& archive, std::uint64_t playerSize,
                              std::int64_t wholeChange, std::uint32_t version) {
    QByteArray bytes = generatedProgram(player, archive);
    const qsizetype at = bytes.size() - kAttachedTrailerBytes;
    putLe(bytes, at + 8, playerSize, 8);
    putLe(bytes, at + 16, static_cast<std::uint64_t>(bytes.size() + wholeChange), 8);
    putLe(bytes, at + 24, version, 4);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData() + at), 28));
    putLe(bytes, at + 28, crc, 4);
    return bytes;
}

// Text that deflates well, and bytes that do not.
QByteArray text(int words) {
    QByteArray bytes;
    for (int i = 0; i < words; ++i)
        bytes += "slide " + QByteArray::number(i) + " ";
    return bytes;
}

QByteArray noise(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_attached_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QByteArray player = fakePlayer(64);

    // The show as the export writes it: the show file, pictures stored or deflated, a sound, a
    // font; and the smallest one.
    const QByteArray show = zipArchive({{"LMVLFSS.BLD", text(200)},
                                        {"a.jpg", noise(300, 1), false, true},
                                        {"b.png", noise(200, 2), false, true},
                                        {"song.mp3", QByteArray(500, 'm')},
                                        {"face.ttf", "font"}});
    const QByteArray small = zipArchive({{"LMVLFSS.BLD", "x"}});

    struct TSeed {
        const char* name;
        std::function<QByteArray()> archive;
    };
    const std::vector<TSeed> archives{
        {"show", [&] { return show; }},
        {"small", [&] { return small; }},
        // Entries the reader refuses, a kind an archive (the first refusal ends the reading).
        {"refused",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"../x", "y"}, {"link", "/etc", true}});
         }},
        {"folders",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"},
                                {"pics/", "", false, true, -1, 0, S_IFDIR | 0755},
                                {"pics/a.jpg", "picture"}});
         }},
        {"absolute",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"/abs/a.jpg", "picture"}});
         }},
        {"backslash",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"pics\\a.jpg", "picture"}});
         }},
        {"control",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"new\nline.jpg", "picture"}});
         }},
        {"control-others",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"cr\rtab\tdel\x7f.jpg", "picture"}});
         }},
        {"dots",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"..", "up"}});
         }},
        {"dot",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {".", "here"}});
         }},
        {"unnamed",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"", "nothing"}});
         }},
        {"device",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"dev", "", false, true, -1, 0, S_IFCHR | 0644}});
         }},
        {"fifo",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"pipe", "", false, true, -1, 0, S_IFIFO | 0644}});
         }},
        {"aes",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"a.jpg", text(50), false, false, -1, ZIP_EM_AES_256}});
         }},
        {"pkware",
         [] {
             return zipArchive(
                 {{"LMVLFSS.BLD", "x"}, {"a.jpg", text(50), false, true, -1, ZIP_EM_TRAD_PKWARE}});
         }},
        {"bzip2",
         [] {
             return zipArchive({{"LMVLFSS.BLD", text(100), false, false, ZIP_CM_BZIP2}});
         }},
        {"twins",
         [] {
             return zipArchive({{"LMVLFSS.BLD", "x"}, {"A.jpg", "1"}, {"a.JPG", "2"}});
         }},
        {"empty-entries",
         [] {
             return zipArchive({{"LMVLFSS.BLD", ""}, {"a.jpg", "", false, true}, {"b.mp3", ""}});
         }},
        // An entry larger than a block of the unpacking (1 MB), deflated far below its size, and a
        // stored one of some size.
        {"large",
         [] {
             return zipArchive(
                 {{"LMVLFSS.BLD", QByteArray(1200000, '\0')}, {"a.jpg", noise(20000, 3), false, true}});
         }},
        {"many",
         [] {
             std::vector<TZipEntry> entries{{"LMVLFSS.BLD", "x"}};
             for (int i = 0; i < 120; ++i)
                 entries.push_back(
                     {QStringLiteral("p%1.jpg").arg(i), QByteArray::number(i), false, i % 2 == 0});
             return zipArchive(entries);
         }},
        // Names that are wildcard patterns too: the player asks for entries by name.
        {"wildcards",
         [] {
             return zipArchive(
                 {{"LMVLFSS.BLD", "x"}, {"a*.jpg", "1"}, {"ab.jpg", "2"}, {"[x].mp3", "3"}, {"?.wav", "4"}});
         }},
        {"no-show",
         [] {
             return zipArchive({{"a.jpg", "picture"}, {"song.mp3", "sound"}});
         }},
        // End of central directory alone: an archive of no entries.
        {"none", [] { return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'); }},
        // Sizes that lie: a stored entry claiming more than its bytes, a deflated one claiming
        // more than deflating could make of them, one claiming less than it holds (the unpacking
        // finds out), and a checksum that does not match.
        {"stored-size", [&] { return withField(show, "a.jpg", 24, 22, 301, 4); }},
        {"deflated-size", [&] { return withField(show, "song.mp3", 24, 22, 500000000, 4); }},
        {"short-size", [&] { return withField(show, "LMVLFSS.BLD", 24, 22, 100, 4); }},
        {"long-size", [&] { return withField(show, "song.mp3", 24, 22, 600, 4); }},
        {"packed-size", [&] { return withField(show, "a.jpg", 20, 18, 299, 4); }},
        {"crc", [&] { return withField(show, "face.ttf", 16, 14, 0x12345678, 4); }},
        {"method", [&] { return withField(show, "face.ttf", 10, 8, 99, 2); }},
        {"encrypted-flag", [&] { return withField(show, "a.jpg", 8, 6, 1, 2); }},
        // Bytes before the archive (a self-extractor's), and a comment after it.
        {"shifted", [&] { return QByteArray(100, 's') + show; }},
        {"comment",
         [&] {
             QByteArray bytes = small;
             putLe(bytes, bytes.size() - 2, 7, 2);
             return bytes + "comment";
         }},
    };
    bool ok = true;
    for (const TSeed& seed : archives) {
        const QByteArray archive = seed.archive();
        if (archive.isEmpty()) {
            std::fprintf(stderr, "make_attached_seeds: the archive \"%s\" could not be made\n", seed.name);
            ok = false;
            continue;
        }
        ok =
            write(folder.filePath(QStringLiteral("archive-%1").arg(QLatin1String(seed.name))), archive) && ok;
        ok = write(folder.filePath(QStringLiteral("program-%1").arg(QLatin1String(seed.name))),
                   generatedProgram(player, archive)) &&
             ok;
    }

    // Programs whose trailer or body disagrees with the file, one field each.
    const auto body = [&](qsizetype at, std::uint64_t value, int width) {
        QByteArray bytes = generatedProgram(player, small);
        putLe(bytes, player.size() + at, value, width);
        return bytes;
    };
    const auto size = static_cast<std::uint64_t>(player.size());
    const std::vector<std::pair<const char*, QByteArray>> programs{
        {"trailer-version", programWithTrailer(player, small, size, 0, kAttachedShowVersion + 1)},
        {"trailer-whole", programWithTrailer(player, small, size, 1, kAttachedShowVersion)},
        {"trailer-player-beyond", programWithTrailer(player, small, size + 1000, 0, kAttachedShowVersion)},
        {"trailer-player-late", programWithTrailer(player, small, size + 8, 0, kAttachedShowVersion)},
        {"trailer-no-player", programWithTrailer(player, small, 0, 0, kAttachedShowVersion)},
        {"body-reserved", body(0, 1, 8)},
        {"body-library", body(8, 4, 4)},
        {"body-archive-size", body(12, small.size() + 1, 4)},
        {"trailer-crc",
         [&] {
             QByteArray bytes = generatedProgram(player, small);
             bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
             return bytes;
         }()},
        {"trailer-only", generatedProgram(player, small).right(kAttachedTrailerBytes)},
    };
    for (const auto& [name, bytes] : programs)
        ok = write(folder.filePath(QStringLiteral("program-%1").arg(QLatin1String(name))), bytes) && ok;
    return ok ? 0 : 1;
}
