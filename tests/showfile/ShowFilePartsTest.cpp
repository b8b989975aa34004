// The pieces under the show file: text in Windows-1252 or UTF-8, bitmap file images, stored
// paths found on this system.

#include "base/TextCodec1252.h"
#include "model/StoredPath.h"
#include "showfile/BitmapFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TextCodec1252, StoredBytesAndBack) {
    const struct {
        QString text;
        QByteArray stored;
    } cases[] = {
        {QStringLiteral("plain"), QByteArray("plain")},
        {QStringLiteral("café"), QByteArray("caf\xe9")},
        {QStringLiteral("«s» ¶ €™—"), QByteArray("\xab"
                                                 "s\xbb \xb6 \x80\x99\x97")},
        {QStringLiteral("Ω"), QByteArray("\xce\xa9")}, // no Windows-1252 byte: UTF-8
        // Windows-1252 bytes that would read as UTF-8 ("é"): written as UTF-8 instead.
        {QStringLiteral("Ã©"), QByteArray("\xc3\x83\xc2\xa9")},
        {QString(QChar(0x81)), QByteArray("\x81")}, // an undefined byte keeps its control character
    };
    for (const auto& k : cases) {
        // Each case is checked in both directions, so EncodeShowText and DecodeShowText must be
        // exact inverses on these texts.
        EXPECT_EQ(EncodeShowText(k.text), k.stored) << k.text.toStdString();
        EXPECT_EQ(DecodeShowText(k.stored), k.text) << k.text.toStdString();
    }
}

TEST(TextCodec1252, ReadingTellsUtf8FromWindows1252) {
    EXPECT_EQ(DecodeShowText(QByteArray("caf\xc3\xa9")), QStringLiteral("café")); // valid UTF-8
    // A failed UTF-8 check decodes the whole input byte by byte as Windows-1252.
    EXPECT_EQ(DecodeShowText(QByteArray("\xc0\x80")), QStringLiteral("À€"));      // overlong: not UTF-8
    EXPECT_EQ(DecodeShowText(QByteArray("\xed\xa0\x80")),                         // a surrogate: not UTF-8
              QStringLiteral("í") + QChar(0xA0) + QStringLiteral("€"));
    EXPECT_EQ(DecodeShowText(QByteArray("\xe2\x82")), QStringLiteral("â‚")); // cut short: not UTF-8
    // Every byte has a character and comes back as itself.
    for (int b = 0; b < 256; ++b) {
        const QChar c = Cp1252ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(UnicodeToCp1252(c), b) << b;
    }
}

TEST(BitmapFile, WritesA24BitBottomUpImage) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(0, 0, qRgb(10, 20, 30)); // top left
    const QByteArray b = WriteBitmapFile(image);
    // Three pixels take 9 bytes, padded to 12. 14 + 40 + 24 = 78.
    ASSERT_EQ(b.size(), 14 + 40 + 2 * 12); // rows of 9 bytes padded to 12
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    // Only the low byte of the size field is compared, which is enough because 78 is below 256.
    EXPECT_EQ(static_cast<unsigned char>(b[2]), b.size());
    EXPECT_EQ(b[10], 54);
    // Offset 28 is the bit-count field of the info header.
    EXPECT_EQ(b[28], 24);
    // The top row is stored last.
    EXPECT_EQ(b.mid(54 + 12, 3), QByteArray("\x1e\x14\x0a"));
    QString error;
    const QImage back = ReadBitmapFile(b, error);
    ASSERT_FALSE(back.isNull()) << error.toStdString();
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(back.pixel(2, 1), qRgb(1, 2, 3));
    // A null image writes nothing rather than a header with no pixels.
    EXPECT_TRUE(WriteBitmapFile(QImage()).isEmpty());
}

// A 32-bit bitmap file image of picture, written here by hand: rows of blue, green, red and a
// byte the reader must ignore (0x00 here), bottom-up or top-down (a negative height).
static QByteArray bitmap32(const QImage& picture, bool topDown) {
    const int w = picture.width();
    const int h = picture.height();
    // Four bytes per pixel keep every row a multiple of four bytes, so no padding is needed. The
    // zero fill leaves compression, the resolution fields and each pixel's fourth byte at zero.
    QByteArray b(54 + 4 * w * h, '\0');
    auto put32 = [&b](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    // A negative height marks the rows as stored top-down.
    put32(22, static_cast<std::uint32_t>(topDown ? -h : h));
    b[26] = 1;
    b[28] = 32;
    for (int y = 0; y < h; ++y) {
        // For a bottom-up file with h = 7, picture row 0 goes to stored row 6, the last one.
        const int stored = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            char* at = b.data() + 54 + 4 * (stored * w + x);
            at[0] = static_cast<char>(qBlue(p));
            at[1] = static_cast<char>(qGreen(p));
            at[2] = static_cast<char>(qRed(p));
        }
    }
    return b;
}

// Every pixel of every row comes back, opaque, whatever the width (rows padded or not) and the
// stored layout.
TEST(BitmapFile, EveryStoredLayoutReadsBackPixelForPixel) {
    // Widths 1 to 4 give 24-bit rows of 3, 6, 9 and 12 bytes, covering every padding amount from 3
    // down to 0. Width 61 needs padding, while 60 and 120 need none.
    for (const int width : {1, 2, 3, 4, 5, 60, 61, 120}) {
        QImage picture(width, 7, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y,
                                 qRgb((x * 37 + y) & 0xFF, (x * 11 + y * 53) & 0xFF, (255 - x - y) & 0xFF));
        const struct {
            const char* layout;
            QByteArray bytes;
        } layouts[] = {
            {"24 bits, bottom-up", WriteBitmapFile(picture)},
            {"32 bits, bottom-up", bitmap32(picture, false)},
            {"32 bits, top-down", bitmap32(picture, true)},
        };
        for (const auto& l : layouts) {
            SCOPED_TRACE(testing::Message() << l.layout << ", width " << width);
            QString error;
            const QImage back = ReadBitmapFile(l.bytes, error);
            ASSERT_FALSE(back.isNull()) << error.toStdString();
            ASSERT_EQ(back.size(), picture.size());
            ASSERT_EQ(back.format(), QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(back.pixel(x, y), picture.pixel(x, y)) << "at " << x << ", " << y;
        }
    }
}

TEST(BitmapFile, DamagedHeadersAreRefusedWithAReason) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray good = WriteBitmapFile(image);
    // Copies the good image and overwrites bytes.size() bytes at the given offset, so the length
    // stays the same unless the bytes run past the end.
    auto with = [&good](int at, QByteArray bytes) {
        return QByteArray(good).replace(at, bytes.size(), bytes);
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"too short", good.left(20)},
        {"magic", with(0, "XM")},
        {"info header size", with(14, QByteArray("\x05\x00\x00\x00", 4))},
        {"width 0", with(18, QByteArray("\x00\x00\x00\x00", 4))},
        {"cut pixels", good.left(good.size() - 1)},
        {"pixel offset", with(10, QByteArray("\xff\xff\x00\x00", 4))},
        {"compression", with(30, QByteArray("\x09\x00\x00\x00", 4))},
    };
    for (const auto& k : cases) {
        QString error;
        // Each case must give both a null image and a non-empty reason.
        EXPECT_TRUE(ReadBitmapFile(k.bytes, error).isNull()) << k.what;
        EXPECT_FALSE(error.isEmpty()) << k.what;
    }
}

TEST(StoredPath, FoundAsWrittenWithSlashesOrInAnyCase) {
    QTemporaryDir dir;
    const QString root = dir.path();
    lvtest::writeFile(root + QStringLiteral("/Pics/Summer/beach.jpg"));
    // The two files differ only in letter case. The lowercase query must resolve to the lowercase
    // file and the mixed-case query to the mixed-case one.
    lvtest::writeFile(root + QStringLiteral("/Pics/Summer/Beach.JPG")); // an exact match wins
    const struct {
        QString stored;
        QString found;
    } cases[] = {
        {root + QStringLiteral("/Pics/Summer/beach.jpg"), root + QStringLiteral("/Pics/Summer/beach.jpg")},
        {root + QStringLiteral("\\Pics\\Summer\\beach.jpg"), root + QStringLiteral("/Pics/Summer/beach.jpg")},
        {root + QStringLiteral("/PICS/summer/BEACH.jpg"), root + QStringLiteral("/Pics/Summer/beach.jpg")},
        {root + QStringLiteral("\\pics\\SUMMER\\Beach.JPG"), root + QStringLiteral("/Pics/Summer/Beach.JPG")},
        {root + QStringLiteral("/pics/winter/beach.jpg"), root + QStringLiteral("/pics/winter/beach.jpg")},
        {QString(), QString()},
    };
    // One cache object is passed to every lookup in the loop.
    TFolderListingCache cache;
    for (const auto& k : cases)
        EXPECT_EQ(ResolveStoredPath(k.stored, &cache), k.found) << k.stored.toStdString();
}

TEST(StoredPath, BareNamesAndFileNames) {
    EXPECT_TRUE(IsBareFileName(QStringLiteral("a.jpg")));
    // Leading dots are allowed, but the names "." and ".." are not bare names.
    EXPECT_TRUE(IsBareFileName(QStringLiteral("..a.jpg")));
    for (const char* name : {"", ".", "..", "a/b.jpg", "a\\b.jpg", "/a.jpg", "../a.jpg"})
        EXPECT_FALSE(IsBareFileName(QString::fromLatin1(name))) << name;
    EXPECT_EQ(StoredFileName(QStringLiteral("C:\\x\\Y.JPG")), QStringLiteral("Y.JPG"));
    // A trailing separator leaves no name after the last slash, so the result is empty.
    EXPECT_EQ(StoredFileName(QStringLiteral("/x/y/")), QString());
    EXPECT_EQ(StoredFileName(QStringLiteral("name")), QStringLiteral("name"));
}

} // namespace
