// The archive inside a generated program: refused whole when any entry could leave the folder it
// is unpacked into, is no plain file, or claims more than it may; unpacked entry by entry, with
// nothing left of an entry whose bytes are damaged.

#include "AttachedShowFixtures.h"
#include "TestSupport.h"

#include "platform/AttachedArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace attached_fixtures;

// Lists every entry, hidden ones and folders included, sorted by name, so the tests can see
// anything left behind.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes the value little-endian, low byte first, over four bytes starting at the given offset; it
// is used to overwrite size fields in place.
void setLe32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(AttachedArchive, ListsTheEntriesInOrderAndUnpacksThoseThatMatch) {
    // Each entry is a name and bytes, then two optional flags: the first marks a link (see the
    // link case below) and the second stores the bytes uncompressed.
    const QByteArray archive = zipArchive({{"LMVLFSS.BLD", "show"},
                                           {"a.jpg", QByteArray(70000, 'a'), false, true},
                                           {"Song.MP3", QByteArray(5000, 's')},
                                           {"face.ttf", "font"}});
    QString error;
    const auto zip = TAttachedArchive::OpenBytes(archive, error);
    ASSERT_TRUE(zip) << error.toStdString();
    EXPECT_EQ(zip->Names(), (QStringList{"LMVLFSS.BLD", "a.jpg", "Song.MP3", "face.ttf"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::vector<std::pair<TUnzipProgress, std::int64_t>> progress;
    zip->OnProgress = [&](TUnzipProgress kind, std::int64_t size, const QString&) {
        progress.emplace_back(kind, size);
    };
    // Patterns match regardless of letter case, so "*.mp3" takes "Song.MP3". A pattern that
    // matches nothing, such as "*.wav", is not an error.
    const TUnzipResult result = zip->Extract({"*.mp3", "*.ttf", "*.wav"}, dir.path());
    EXPECT_EQ(result.Code, 0) << result.Message.toStdString();
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Song.MP3", "face.ttf"})) << "patterns ignore letter case";
    EXPECT_EQ(lvtest::readFile(dir.filePath("Song.MP3")), QByteArray(5000, 's'));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, TUnzipProgress::TotalSizeToProcess);
    // The total covers only the matched entries: 5000 bytes of song plus the 4 bytes of "font".
    EXPECT_EQ(progress.front().second, 5004);
    std::int64_t done = 0;
    for (const auto& [kind, size] : progress)
        if (kind == TUnzipProgress::ProgressUpdate)
            done += size;
    EXPECT_EQ(done, 5004) << "the updates add up to the total";

    // Over an older file of the name; a name that is not there is no error.
    lvtest::writeFile(dir.filePath("a.jpg"), "old");
    // "A.JPG" finds "a.jpg" and replaces the older 3-byte file with the 70000-byte entry.
    EXPECT_EQ(zip->Extract({"A.JPG", "missing.png"}, dir.path()).Code, 0);
    EXPECT_EQ(lvtest::readFile(dir.filePath("a.jpg")), QByteArray(70000, 'a'));
}

// Every archive here must be refused as it is opened, before anything could be written.
TEST(AttachedArchive, RefusesArchivesWithEntriesThatMayNotBeUnpacked) {
    const QByteArray show("show");
    struct TCase {
        const char* What;
        const char* Reason; // a part of the error
        std::function<QByteArray()> Make;
    };
    // Each of these cases pairs the show entry with one entry that must cause the refusal.
    const auto withEntry = [&](TZipEntry entry) { return zipArchive({{"LMVLFSS.BLD", show}, entry}); };
    // Builds an archive whose "big.jpg" holds 4000 bytes but claims an uncompressed size of the
    // given value.
    const auto claiming = [&](std::uint32_t size, bool stored) {
        QByteArray bytes =
            zipArchive({{"LMVLFSS.BLD", show}, {"big.jpg", QByteArray(4000, 'b'), false, stored}});
        // The size both in the directory and in the entry's own header, so that the two agree.
        setLe32(bytes, centralEntryOffset(bytes, "big.jpg") + 24, size);
        setLe32(bytes, localEntryOffset(bytes, "big.jpg") + 22, size);
        return bytes;
    };
    const std::vector<TCase> cases{
        {"../x", "\"../x\" is refused",
         [&] {
             return withEntry({"../x", "escape"});
         }},
        {"/abs/x", "\"/abs/x\" is refused",
         [&] {
             return withEntry({"/abs/x", "absolute"});
         }},
        {"a/b", "\"a/b\" is refused",
         [&] {
             return withEntry({"a/b", "folder"});
         }},
        {"a\\b", "is refused",
         [&] {
             return withEntry({"a\\b", "folder"});
         }},
        {"..", "\"..\" is refused",
         [&] {
             return withEntry({"..", "dots"});
         }},
        {"a line break and a tab in a name", "\"new\\nline\\ttab.jpg\" is refused",
         [&] {
             return withEntry({"new\nline\ttab.jpg", "picture"});
         }},
        {"a folder entry", "\"pics/\" is refused",
         [&] {
             return withEntry({"pics/", ""});
         }},
        {"a link entry", "is a link",
         [&] {
             return withEntry({"link.jpg", "/etc/passwd", true});
         }},
        {"two names differing in case", "twice",
         [&] {
             return zipArchive({{"LMVLFSS.BLD", show}, {"A.jpg", "1"}, {"a.JPG", "2"}});
         }},
        {"an entry claiming more than the budget", "claims 4294967280 bytes",
         [&] { return claiming(0xFFFFFFF0u, false); }},
        {"a deflated entry claiming more than its bytes can hold", "claims 500000000 bytes",
         [&] { return claiming(500000000u, false); }},
        {"a stored entry whose sizes differ", "claims 4001 bytes", [&] { return claiming(4001, true); }},
        {"not an archive", "damaged", [] { return QByteArray(200, 'z'); }},
        {"nothing", "cut short", [] { return QByteArray(); }},
        {"an archive cut short", "damaged",
         [&] {
             const QByteArray bytes = withEntry({"a.jpg", QByteArray(3000, 'a')});
             // Dropping the last 30 bytes takes off the archive's 22-byte end record and part of
             // the directory before it.
             return bytes.left(bytes.size() - 30);
         }},
    };
    for (const TCase& c : cases) {
        const QByteArray bytes = c.Make();
        QString error;
        EXPECT_EQ(TAttachedArchive::OpenBytes(bytes, error), nullptr) << c.What;
        // The reason text must appear in the error, which shows that the archive was refused for
        // the intended cause.
        EXPECT_TRUE(error.contains(c.Reason)) << c.What << ": " << error.toStdString();
    }
}

TEST(AttachedArchive, ADamagedEntryFailsAndLeavesNothingOfItself) {
    QByteArray bytes = zipArchive({{"LMVLFSS.BLD", "show"}, {"a.jpg", QByteArray(20000, 'a'), false, true}});
    // Spoil a byte in the middle of the stored picture: the CRC no longer matches.
    const qsizetype data = bytes.indexOf(QByteArray(100, 'a'));
    ASSERT_GT(data, 0);
    bytes[data + 5000] = 'X';
    QString error;
    const auto zip = TAttachedArchive::OpenBytes(bytes, error);
    ASSERT_TRUE(zip) << error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TUnzipResult result = zip->Extract({"a.jpg"}, dir.path());
    EXPECT_NE(result.Code, 0);
    EXPECT_TRUE(result.Message.contains("a.jpg")) << result.Message.toStdString();
    // The entry fails its CRC check, and no partial file of it may stay in the folder.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    // A failed entry does not spoil the opened archive; other entries still unpack from it.
    EXPECT_EQ(zip->Extract({"LMVLFSS.BLD"}, dir.path()).Code, 0) << "the other entries still unpack";
}

TEST(AttachedArchive, ReadsTheArchiveWhereItLiesInsideAFileAndReplacesALinkInsteadOfWritingThroughIt) {
    const QByteArray archive = zipArchive({{"LMVLFSS.BLD", "show"}, {"a.jpg", "picture"}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("program");
    // The archive sits after 777 bytes and is followed by 32 more, so Open must read exactly the
    // window it is given.
    ASSERT_TRUE(writeProgram(program, QByteArray(777, 'p') + archive + QByteArray(32, 't')));
    QString error;
    const auto zip = TAttachedArchive::Open(program, 777, archive.size(), error);
    ASSERT_TRUE(zip) << error.toStdString();
    QDir().mkpath(dir.filePath("work"));
    lvtest::writeFile(dir.filePath("outside.jpg"), "keep");
    // The target name is a link to a file outside the folder. Extracting must replace the link
    // itself, leaving the outside file as it was.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.jpg"), dir.filePath("work/a.jpg")));
    EXPECT_EQ(zip->Extract({"a.jpg"}, dir.filePath("work")).Code, 0);
    EXPECT_FALSE(QFileInfo(dir.filePath("work/a.jpg")).isSymLink());
    EXPECT_EQ(lvtest::readFile(dir.filePath("work/a.jpg")), QByteArray("picture"));
    EXPECT_EQ(lvtest::readFile(dir.filePath("outside.jpg")), QByteArray("keep"));

    // A window that runs past the end of the file is refused when the archive is opened.
    EXPECT_EQ(TAttachedArchive::Open(program, 777, archive.size() + 100, error), nullptr)
        << "beyond the file";
    // Shifting the window by one byte also must fail when opened.
    EXPECT_EQ(TAttachedArchive::Open(program, 778, archive.size(), error), nullptr) << "a window off by one";
}

} // namespace
