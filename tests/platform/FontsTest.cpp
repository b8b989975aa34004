/*
 * Checks font lookup by family name and the embedding flags read from font files. findFontFace
 * resolves a family, either by its own name in any letter case or through a metric alias, to a
 * face record with its family, format, scalability and file. addProcessFontFile makes a font file
 * known to this process so that later lookups find it. fontEmbeddingFlags reads the OS/2 fsType of
 * one face in a file. The fonts are built by the support fixtures in temporary folders, and the
 * broken files are cut from a real installed font.
 */
#include "platform/Fonts.h"

#include "support/FontFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Fonts, FamiliesFindTheirOwnFacesOrMetricAliases) {
    const struct {
        const char* asked;
        const char* family; // nullptr: no face of that family
    } cases[] = {
        {"Liberation Sans", "Liberation Sans"},
        {"liberation serif", "Liberation Serif"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"MS Sans Serif", "Liberation Sans"},
        {"No Such Family 42", nullptr},
        {"Comic Sans MS", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    // For an expected family, the face must be a scalable TrueType face whose file exists. When no
    // face is expected and one still comes back, the failure message prints its family.
    for (const auto& c : cases) {
        const auto face = findFontFace(QString::fromUtf8(c.asked));
        if (!c.family) {
            EXPECT_FALSE(face) << c.asked << " gave " << (face ? face->family.toStdString() : "");
            continue;
        }
        ASSERT_TRUE(face) << c.asked;
        EXPECT_EQ(face->family, QLatin1String(c.family)) << c.asked;
        EXPECT_EQ(face->format, QLatin1String("TrueType")) << c.asked;
        EXPECT_TRUE(face->scalable) << c.asked;
        EXPECT_TRUE(QFileInfo(face->file).isFile()) << c.asked;
    }
}

TEST(Fonts, RegularFaceIsPicked) {
    const auto face = findFontFace(QStringLiteral("Liberation Sans"));
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->file.endsWith(QLatin1String("LiberationSans-Regular.ttf"))) << face->file.toStdString();
}

TEST(Fonts, FontsAddedForTheProcessAreFoundWithTheirFormat) {
    QTemporaryDir dir;
    const QString type1 = lvtest::makeType1Font(dir.path(), QStringLiteral("Lvtest Type One"));
    const QString trueType = lvtest::makeTrueTypeVariant(dir.path(), QStringLiteral("Lvtest Embed 04"), 4);
    ASSERT_FALSE(trueType.isEmpty());
    ASSERT_TRUE(addProcessFontFile(type1));
    ASSERT_TRUE(addProcessFontFile(trueType));

    const auto t1 = findFontFace(QStringLiteral("Lvtest Type One"));
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->format, QLatin1String("Type 1"));
    EXPECT_TRUE(t1->scalable);
    EXPECT_EQ(t1->file, type1);

    const auto tt = findFontFace(QStringLiteral("Lvtest Embed 04"));
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->format, QLatin1String("TrueType"));
    EXPECT_EQ(tt->file, trueType);
}

TEST(Fonts, EmbeddingFlagsComeFromTheOs2Table) {
    QTemporaryDir dir;
    // Each value is written into a generated font's OS/2 table and must come back unchanged. The
    // family name carries the value as five hex digits, so 0x0308 gives "Lvtest Fs 00308" and
    // every font has its own name.
    for (const std::uint16_t fsType : {0x0000, 0x0002, 0x0004, 0x0200, 0x0308}) {
        const QString file = lvtest::makeTrueTypeVariant(
            dir.path(), QStringLiteral("Lvtest Fs %1").arg(fsType, 5, 16, QLatin1Char('0')), fsType);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(fontEmbeddingFlags(file, 0), fsType);
    }
    // A Type 1 font has no OS/2 table.
    EXPECT_FALSE(fontEmbeddingFlags(lvtest::makeType1Font(dir.path(), QStringLiteral("Lvtest Plain")), 0));
}

TEST(Fonts, UnreadableFontFilesGiveNoFlags) {
    QTemporaryDir dir;
    const auto real = findFontFace(QStringLiteral("Liberation Sans"));
    ASSERT_TRUE(real);
    const QByteArray font = lvtest::readFile(real->file);
    const struct {
        const char* name;
        QByteArray content;
    } files[] = {
        {"empty.ttf", QByteArray()},
        {"text.ttf", QByteArray("not a font at all\n")},
        {"header.ttf", font.left(12)},
        {"directory.ttf", font.left(200)},
    };
    for (const auto& f : files) {
        const QString path = lvtest::writeFile(dir.filePath(QLatin1String(f.name)), f.content);
        EXPECT_FALSE(fontEmbeddingFlags(path, 0)) << f.name;
    }
    // A cut file may keep its OS/2 table or lose it; either way it is read without harm.
    (void)fontEmbeddingFlags(
        lvtest::writeFile(dir.filePath(QStringLiteral("half.ttf")), font.left(font.size() / 2)), 0);
    EXPECT_FALSE(fontEmbeddingFlags(dir.filePath(QStringLiteral("missing.ttf")), 0));
    // A face index past the faces the file holds gives no flags, even though the file itself reads
    // well.
    EXPECT_FALSE(fontEmbeddingFlags(real->file, 7)) << "no seventh face in the file";
    // The same text file is also refused when it is registered as a process font.
    EXPECT_FALSE(addProcessFontFile(dir.filePath(QStringLiteral("text.ttf"))));
}

} // namespace
