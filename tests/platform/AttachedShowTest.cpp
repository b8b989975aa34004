// The attached-show layout: a generated program is the player byte for byte, the body, the
// archive and a trailer that the reader checks against the file before it trusts any size.

#include "AttachedShowFixtures.h"
#include "TestSupport.h"

#include "platform/AttachedShow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

namespace {

using namespace attached_fixtures;

// Reads a little-endian value of the given width by starting at the highest byte and shifting
// left, so the bytes 01 02 give 0x0201.
std::uint64_t le(const QByteArray& bytes, qsizetype at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

class AttachedShowWriter : public testing::Test {
protected:
    // Writes a 5000-byte fake player and a two-entry archive to files, as the inputs for
    // WriteAttachedProgram.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        player = fakePlayer(5000);
        archive = zipArchive({{"LMVLFSS.BLD", "show"}, {"a.jpg", QByteArray(3000, 'j')}});
        ASSERT_FALSE(archive.isEmpty());
        lvtest::writeFile(path("player"), player);
        lvtest::writeFile(path("archive.zip"), archive);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QByteArray player, archive;
};

TEST_F(AttachedShowWriter, WritesThePlayerUnchangedThenTheBodyTheArchiveAndTheTrailer) {
    QString error;
    ASSERT_TRUE(WriteAttachedProgram(path("player"), path("archive.zip"), path("Trip_2"), error))
        << error.toStdString();
    const QByteArray out = lvtest::readFile(path("Trip_2"));
    const qsizetype p = player.size();
    // The output is the player, a 16-byte body header, the archive and a 32-byte trailer, in that
    // order.
    ASSERT_EQ(out.size(), p + 16 + archive.size() + 32);
    EXPECT_EQ(out.left(p), player) << "the player is copied byte for byte";
    EXPECT_EQ(out.mid(p, 12), QByteArray(12, '\0')) << "reserved bytes and N1 = 0";
    // The last four header bytes hold the archive size.
    EXPECT_EQ(le(out, p + 12, 4), static_cast<std::uint64_t>(archive.size()));
    EXPECT_EQ(out.mid(p + 16, archive.size()), archive);
    const QByteArray trailer = out.right(32);
    // The trailer holds an 8-byte magic, the player size (8 bytes), the file size (8 bytes), the
    // version (4 bytes) and a CRC-32 over its own first 28 bytes.
    EXPECT_EQ(trailer.left(8), QByteArray("LMVLSHW1"));
    EXPECT_EQ(le(trailer, 8, 8), static_cast<std::uint64_t>(p));
    EXPECT_EQ(le(trailer, 16, 8), static_cast<std::uint64_t>(out.size()));
    EXPECT_EQ(le(trailer, 24, 4), kAttachedShowVersion);
    EXPECT_EQ(le(trailer, 28, 4), crc32(0, reinterpret_cast<const Bytef*>(trailer.constData()), 28));
    // The mask keeps only the permission bits. The program must be executable by all but writable
    // only by its owner.
    EXPECT_EQ(QFileInfo(path("Trip_2")).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                  QFileDevice::ExeOther);

    const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(path("Trip_2"));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->PlayerSize, p);
    // The archive starts right after the player and the 16-byte header.
    EXPECT_EQ(layout->ArchiveOffset, p + 16);
    EXPECT_EQ(layout->ArchiveSize, archive.size());
    EXPECT_EQ(out, generatedProgram(player, archive)) << "the fixture builder writes the same layout";
}

TEST_F(AttachedShowWriter, AFailedWriteLeavesTheOlderFileAndNoOther) {
    lvtest::writeFile(path("out"), "older");
    QString error;
    // A missing archive fails with its name in the error, and the older output stays as it was.
    EXPECT_FALSE(WriteAttachedProgram(path("player"), path("missing.zip"), path("out"), error));
    EXPECT_TRUE(error.contains("missing.zip")) << error.toStdString();
    EXPECT_EQ(lvtest::readFile(path("out")), QByteArray("older"));
    // When the fifth argument returns true the write also fails. Again the older file is kept and
    // no other file is left in the folder.
    EXPECT_FALSE(
        WriteAttachedProgram(path("player"), path("archive.zip"), path("out"), error, [] { return true; }));
    EXPECT_EQ(lvtest::readFile(path("out")), QByteArray("older"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"archive.zip", "out", "player"}));
}

// Each case spoils a good program one way; the reader must find no show in any of them.
TEST(AttachedShowReader, RefusesEveryLayoutThatDisagreesWithItsFile) {
    const QByteArray archive = zipArchive({{"LMVLFSS.BLD", "show"}});
    // A good program with a 300-byte player. In it, offset 300 starts the reserved bytes, 300+8
    // holds N1 and 300+12 holds N2.
    const QByteArray good = generatedProgram(fakePlayer(300), archive);
    const qsizetype end = good.size();
    struct TCase {
        const char* What;
        std::function<QByteArray()> Make;
    };
    // Returns a copy of the good program with one byte replaced.
    const auto patched = [&](qsizetype at, char value) {
        QByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::vector<TCase> cases{
        {"the player as shipped (no trailer)", [&] { return fakePlayer(300); }},
        {"an empty file", [] { return QByteArray(); }},
        {"the trailer cut by one byte", [&] { return good.left(end - 1); }},
        {"the trailer cut off", [&] { return good.left(end - 32); }},
        {"a byte appended", [&] { return good + QByteArray("x"); }},
        {"the magic changed", [&] { return patched(end - 32, 'X'); }},
        {"the player size changed (CRC no longer matches)", [&] { return patched(end - 24, 1); }},
        {"the CRC changed", [&] { return patched(end - 1, static_cast<char>(good[end - 1] ^ 0x40)); }},
        {"N1 not 0", [&] { return patched(300 + 8, 1); }},
        {"reserved bytes not 0", [&] { return patched(300, 1); }},
        {"N2 larger than the archive",
         [&] { return patched(300 + 12, static_cast<char>(good[300 + 12] + 1)); }},
        {"the archive cut, trailer kept",
         [&] { return good.left(300 + 16 + archive.size() - 5) + good.right(32); }},
        {"sizes that agree with each other but not the file",
         [&] {
             QByteArray bytes = generatedProgram(fakePlayer(300), archive);
             // A 6-byte prefix leaves every size in the trailer consistent with the others, but
             // the player size and file size no longer fit where the trailer lies.
             return QByteArray("prefix") + bytes;
         }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TCase& c : cases) {
        const QString file = dir.filePath("program");
        ASSERT_TRUE(writeProgram(file, c.Make()));
        QString reason;
        EXPECT_FALSE(ReadAttachedShow(file, &reason).has_value()) << c.What;
        // Every refusal must come with a reason.
        EXPECT_FALSE(reason.isEmpty()) << c.What;
    }
    ASSERT_TRUE(writeProgram(dir.filePath("program"), good));
    // The unchanged program must still be read, which shows the cases fail because of their
    // changes alone.
    EXPECT_TRUE(ReadAttachedShow(dir.filePath("program")).has_value()) << "the unspoilt program";
}

} // namespace
