// Decoders behind the picture loader: recognition by content, our own decoders against files
// written to their documented layouts, ImageMagick's coders, limits against decompression
// bombs, and corrupt or truncated input.

#include "platform/ImageFormats.h"
#include "PictureFixtures.h"
#include "platform/JpegCodec.h"
#include "platform/OwnDecoders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <cstring>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <zlib.h>

namespace {

using Outcome = DecodedPicture::Outcome;

// Gives each test its own temporary folder. converted writes the picture through the named
// external coder into that folder and returns the file's bytes; an empty path from the coder is
// reported as a test failure.
class ImageFormatsTest : public ::testing::Test {
protected:
    QString dir() const { return tmp.path(); }
    QByteArray converted(const QImage& picture, const QString& name, const QString& coder,
                         const QStringList& extra = {}) {
        const QString path = fixtures::convertPicture(picture, dir(), name, coder, extra);
        EXPECT_FALSE(path.isEmpty()) << "convert failed for " << coder.toStdString();
        return fixtures::readFile(path);
    }
    QTemporaryDir tmp;
};

// Prints the outcome as its number together with the error text, for use in failure messages.
std::string describe(const DecodedPicture& d) {
    return "outcome " + std::to_string(static_cast<int>(d.outcome)) + " error '" + d.error.toStdString() +
           "'";
}

// The output of every coder must be recognised by content alone. WMF and PSP come from hand-built
// fixtures instead of a coder.
TEST_F(ImageFormatsTest, RecognisesFormatsByTheirSignature) {
    const QImage picture = fixtures::positionCoded();
    const struct {
        const char* coder;
        PictureFormat format;
    } cases[] = {
        {"jpg", PictureFormat::Jpeg}, {"png", PictureFormat::Png},  {"gif", PictureFormat::Gif},
        {"bmp", PictureFormat::Bmp},  {"tif", PictureFormat::Tiff}, {"ico", PictureFormat::Ico},
        {"ppm", PictureFormat::Pnm},  {"pgm", PictureFormat::Pnm},  {"pbm", PictureFormat::Pnm},
        {"pcx", PictureFormat::Pcx},  {"sgi", PictureFormat::Sgi},  {"psd", PictureFormat::Psd},
        {"pcd", PictureFormat::Pcd},
    };
    for (const auto& c : cases) {
        const QByteArray bytes =
            converted(picture, QStringLiteral("sig.") + QLatin1String(c.coder), QLatin1String(c.coder));
        EXPECT_EQ(detectPictureFormat(bytes), c.format) << c.coder;
    }
    EXPECT_EQ(detectPictureFormat(fixtures::wmf(40, 30, qRgb(1, 2, 3))), PictureFormat::Wmf);
    EXPECT_EQ(detectPictureFormat(fixtures::psp(4, 4, {{fixtures::positionCoded(4, 4), {0, 0}}}, 4, 0)),
              PictureFormat::Psp);
    // Kinds without a signature are never found by content.
    EXPECT_EQ(detectPictureFormat(fixtures::targa(picture, false, false)), PictureFormat::Unknown);
    EXPECT_EQ(detectPictureFormat(fixtures::rla(picture, false)), PictureFormat::Unknown);
    EXPECT_EQ(detectPictureFormat(QByteArray("plain text, not a picture")), PictureFormat::Unknown);
    EXPECT_EQ(detectPictureFormat(QByteArray()), PictureFormat::Unknown);
}

TEST_F(ImageFormatsTest, TargaRowsComeOutTopFirstWhateverTheStoredOrder) {
    const QImage picture = fixtures::positionCoded();
    // All four stored combinations of run-length coding and row order must decode to exactly the
    // same picture.
    for (bool runLength : {false, true})
        for (bool topDown : {false, true}) {
            const DecodedPicture d =
                decodePicture(fixtures::targa(picture, runLength, topDown), PictureFormat::Targa);
            ASSERT_TRUE(d.isLoaded()) << describe(d);
            EXPECT_EQ(fixtures::maxDifference(d.image, picture), 0)
                << "run-length " << runLength << " top-down " << topDown << ": first pixel red "
                << qRed(d.image.pixel(0, 0)) << " green " << qGreen(d.image.pixel(0, 0));
        }
}

TEST_F(ImageFormatsTest, AutodeskCelMapsVgaLevelsThroughItsPalette) {
    // Index i has the VGA levels (i, 63 - i, 21): level 63 becomes 255, level 21 becomes 85.
    std::vector<QRgb> palette;
    // The palette holds raw 6-bit levels, which the decoder widens as v << 2 | v >> 4. So 63 gives
    // 252 | 3 = 255 and 21 gives 84 | 1 = 85.
    for (int i = 0; i < 64; ++i)
        palette.push_back(qRgb(i, 63 - i, 21));
    const int width = 7, height = 5;
    std::vector<std::uint8_t> indices;
    // Each pixel's index is its position, y * 7 + x. Pixel (6, 4) is therefore index 34 with
    // levels (34, 29, 21), which become (138, 117, 85).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>(y * width + x));
    const DecodedPicture d = decodeAutodeskCel(fixtures::autodeskCel(width, height, indices, palette));
    ASSERT_TRUE(d.isLoaded()) << describe(d);
    ASSERT_EQ(d.image.size(), QSize(width, height));
    EXPECT_EQ(d.image.pixel(0, 0), qRgb(0, 255, 85));
    EXPECT_EQ(d.image.pixel(6, 4), qRgb(34 << 2 | 34 >> 4, 29 << 2 | 29 >> 4, 85));
    EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
}

TEST_F(ImageFormatsTest, RlaReadsBottomUpLinesAndLaysTheMatteOverWhite) {
    const QImage picture = fixtures::positionCoded();
    // Without a matte, the picture must come back exact even though RLA stores its lines
    // bottom-up.
    const DecodedPicture plain = decodeRla(fixtures::rla(picture, false));
    ASSERT_TRUE(plain.isLoaded()) << describe(plain);
    EXPECT_EQ(fixtures::maxDifference(plain.image, picture), 0);

    // Premultiplied colour (40, 0, 0) with matte 100 lies over white as (195, 155, 155).
    QImage matted(3, 2, QImage::Format_ARGB32);
    matted.fill(qRgba(40, 0, 0, 100));
    const DecodedPicture withMatte = decodeRla(fixtures::rla(matted, true));
    ASSERT_TRUE(withMatte.isLoaded()) << describe(withMatte);
    // The expected value comes from 40 + 255 x (255 - 100) / 255 = 195 for red, and 0 + 155 = 155
    // for green and blue.
    EXPECT_EQ(withMatte.image.pixel(1, 1), qRgb(195, 155, 155));
}

TEST_F(ImageFormatsTest, PaintShopProInEveryVersionAndCompression) {
    const QImage picture = fixtures::positionCoded(23, 9); // odd width: padded rows when uncompressed
    // All twelve pairs of major version 3 to 6 and compression 0, 1 or 2 must decode exactly.
    for (int major : {3, 4, 5, 6})
        for (int compression : {0, 1, 2}) {
            const DecodedPicture d = decodePsp(fixtures::psp(23, 9, {{picture, {0, 0}}}, major, compression));
            ASSERT_TRUE(d.isLoaded())
                << "version " << major << " compression " << compression << ": " << describe(d);
            EXPECT_EQ(fixtures::maxDifference(d.image, picture), 0)
                << "version " << major << " compression " << compression;
        }
}

TEST_F(ImageFormatsTest, PaintShopProLayersAreLaidBottomUpWithOpacity) {
    QImage bottom(8, 6, QImage::Format_RGB32);
    bottom.fill(qRgb(0, 0, 200));
    QImage top(2, 2, QImage::Format_RGB32);
    top.fill(qRgb(255, 0, 0));
    QImage hidden(8, 6, QImage::Format_RGB32);
    hidden.fill(qRgb(0, 255, 0));
    const std::vector<fixtures::PspLayer> layers = {
        {bottom, {0, 0}}, {top, {3, 2}, 128}, {hidden, {0, 0}, 255, false}};
    const DecodedPicture d = decodePsp(fixtures::psp(8, 6, layers, 4, 1));
    ASSERT_TRUE(d.isLoaded()) << describe(d);
    EXPECT_EQ(d.image.pixel(0, 0), qRgb(0, 0, 200));
    EXPECT_EQ(d.image.pixel(3, 2), qRgb(128, 0, 100)); // (255 x 128 + 0) / 255, (200 x 127) / 255
    EXPECT_EQ(d.image.pixel(4, 3), qRgb(128, 0, 100));
    EXPECT_EQ(d.image.pixel(5, 3), qRgb(0, 0, 200));
}

TEST_F(ImageFormatsTest, PaintShopProLayerCornersFarOutsideArePassedOver) {
    QImage layer(4, 3, QImage::Format_RGB32);
    layer.fill(qRgb(255, 0, 0));
    QByteArray psp = fixtures::psp(8, 6, {{layer, {0, 0}}}, 4, 0);
    // The image rectangle (-2, -1, 4, 3) followed by the saved rectangle (2, 1, 6, 4).
    QByteArray rects;
    for (std::int32_t v : {-2, -1, 4, 3, 2, 1, 6, 4}) {
        char le[4];
        qToLittleEndian(v, le);
        rects.append(le, 4);
    }
    // Finds the two rectangles by their bytes in the built file. at points at the image
    // rectangle's left, and at + 24 points at the seventh of the eight values, the saved
    // rectangle's right.
    const qsizetype at = psp.indexOf(rects);
    ASSERT_GT(at, 0);
    // Corners whose sums leave 32 bits (the sanitizers' build reports the overflow).
    for (const auto& [imageLeft, savedRight] :
         {std::pair{0x7FFFFFF0, 0x7FFFFFF0}, std::pair{-0x7FFFFFF0, -0x100}}) {
        QByteArray damaged = psp;
        qToLittleEndian<std::int32_t>(imageLeft, damaged.data() + at);
        qToLittleEndian<std::int32_t>(savedRight, damaged.data() + at + 24);
        const DecodedPicture d = decodePsp(damaged);
        ASSERT_TRUE(d.isLoaded()) << describe(d);
        EXPECT_EQ(d.image.pixel(0, 0), qRgb(255, 255, 255)) << "the layer lies outside the picture";
    }
}

TEST_F(ImageFormatsTest, HaloPaletteIsDrawnAsSwatchesAcrossBlockBoundaries) {
    // 100 colours of 6 bytes from offset 40 cross the first 512-byte block at colour 78.
    std::vector<QRgb> colours;
    // Colour 78 begins at 40 + 78 x 6 = 508 and ends at 514, past the 512-byte boundary.
    for (int i = 0; i < 100; ++i)
        colours.push_back(qRgb(i, 100 - i, 50));
    const DecodedPicture d = decodeHaloPalette(fixtures::haloPalette(colours, 100));
    ASSERT_TRUE(d.isLoaded()) << describe(d);
    // A hundred colours in rows of 16 need 7 rows: six full rows and a last row of 4 colours.
    EXPECT_EQ(d.image.size(), QSize(16 * kSwatchSide, 7 * kSwatchSide));
    // Samples each cell 5 pixels in from its corner. Levels on the fixture's 0 to 100 scale are
    // stretched to 255, so 50 becomes 50 x 255 / 100 = 127.
    auto swatch = [&](int i) { return d.image.pixel(i % 16 * kSwatchSide + 5, i / 16 * kSwatchSide + 5); };
    EXPECT_EQ(swatch(0), qRgb(0, 255, 127));
    EXPECT_EQ(swatch(78), qRgb(78 * 255 / 100, 22 * 255 / 100, 127));
    EXPECT_EQ(swatch(99), qRgb(99 * 255 / 100, 255 / 100, 127));
    EXPECT_EQ(d.image.pixel(d.image.width() - 1, d.image.height() - 1), 0xFFFFFFFFu); // unused cell
}

TEST_F(ImageFormatsTest, ImageMagickKindsDecodeThroughTheCoderWeName) {
    const QImage picture = fixtures::positionCoded();
    const struct {
        const char* coder;
        int tolerance;
    } cases[] = {{"pcx", 0}, {"sgi", 0}, {"psd", 0}};
    for (const auto& c : cases) {
        const DecodedPicture d = decodePicture(
            converted(picture, QStringLiteral("im.") + QLatin1String(c.coder), QLatin1String(c.coder)));
        ASSERT_TRUE(d.isLoaded()) << c.coder << ": " << describe(d);
        EXPECT_LE(fixtures::maxDifference(d.image, picture), c.tolerance) << c.coder;
    }
    // The metafile is rendered, and its centre must carry the fill colour that was given to the
    // fixture.
    const DecodedPicture metafile = decodePicture(fixtures::wmf(40, 30, qRgb(200, 30, 60)));
    ASSERT_TRUE(metafile.isLoaded()) << describe(metafile);
    EXPECT_EQ(metafile.image.pixel(metafile.image.width() / 2, metafile.image.height() / 2),
              qRgb(200, 30, 60));
}

TEST_F(ImageFormatsTest, FormatsWithoutSignatureNeedPlausibleHeaders) {
    const QByteArray text("This is a letter, not a picture. It goes on for a while to fill a header.");
    // When a kind without a signature is named, plain text must give NotRecognised rather than
    // Failed. Detection by content must give NotRecognised as well.
    for (PictureFormat format : {PictureFormat::Targa, PictureFormat::Cut, PictureFormat::AutodeskCel,
                                 PictureFormat::Rla, PictureFormat::HaloPalette})
        EXPECT_EQ(decodePicture(text, format).outcome, Outcome::NotRecognised) << static_cast<int>(format);
    EXPECT_EQ(decodePicture(text).outcome, Outcome::NotRecognised);
}

TEST_F(ImageFormatsTest, JpegScalesInTheDctDomainToTheSmallestSizeThatIsLargeEnough) {
    const struct {
        QSize full, atLeast;
        int numerator;
    } cases[] = {
        {{800, 600}, {}, 8},        {{800, 600}, {100, 75}, 1}, {{800, 600}, {101, 75}, 2},
        {{800, 600}, {400, 10}, 4}, {{800, 600}, {801, 1}, 8},  {{6000, 4000}, {120, 80}, 1},
        {{7, 7}, {1, 1}, 1},
    };
    // The numerator counts eighths of full size, and the smallest one whose scaled size reaches
    // atLeast on both sides is chosen. For 800 x 600, 1/8 gives 100 x 75, which is enough for
    // (100, 75) but not for (101, 75), which needs 2/8. An empty size, or one larger than the
    // picture, keeps 8.
    for (const auto& c : cases)
        EXPECT_EQ(jpegScaleNumerator(c.full, c.atLeast), c.numerator)
            << c.full.width() << "x" << c.full.height() << " at least " << c.atLeast.width() << "x"
            << c.atLeast.height();

    QImage big(800, 600, QImage::Format_RGB32);
    big.fill(qRgb(30, 120, 210));
    const QByteArray jpeg = converted(big, QStringLiteral("big.jpg"), QStringLiteral("jpg"));
    const DecodedPicture scaled = decodeJpeg(jpeg, QSize(150, 100));
    ASSERT_TRUE(scaled.isLoaded()) << describe(scaled);
    // A target of 150 x 100 is missed by 1/8 (100 x 75) and met by 2/8, so the decoded size is 200
    // x 150.
    EXPECT_EQ(scaled.image.size(), QSize(200, 150));
    const QRgb centre = scaled.image.pixel(100, 75);
    EXPECT_NEAR(qRed(centre), 30, 3);
    EXPECT_NEAR(qBlue(centre), 210, 3);
    // Without a requested size, the JPEG decodes at full size.
    EXPECT_EQ(decodeJpeg(jpeg).image.size(), QSize(800, 600));
}

TEST_F(ImageFormatsTest, CmykJpegComesOutAsRgb) {
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const DecodedPicture d = decodePicture(
        converted(red, QStringLiteral("cmyk.jpg"), QStringLiteral("jpg"), {"-colorspace", "CMYK"}));
    ASSERT_TRUE(d.isLoaded()) << describe(d);
    const QRgb p = d.image.pixel(8, 8);
    EXPECT_GT(qRed(p), 200);
    EXPECT_LT(qGreen(p), 60);
    EXPECT_LT(qBlue(p), 60);
}

// Truncated and corrupted files of several kinds: an error with a reason, never a crash and
// never a half-grey picture passed off as loaded.
TEST_F(ImageFormatsTest, TruncatedAndCorruptFilesFail) {
    QImage noisy(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53 + x) % 256));
    struct Case {
        const char* name;
        QByteArray bytes;
        PictureFormat kind;
    };
    // PictureFormat::Unknown makes the decoder find the kind by content. Formats that have no
    // signature are named explicitly.
    std::vector<Case> cases = {
        {"jpg", converted(noisy, QStringLiteral("t.jpg"), QStringLiteral("jpg")), PictureFormat::Unknown},
        {"png", converted(noisy, QStringLiteral("t.png"), QStringLiteral("png")), PictureFormat::Unknown},
        {"gif", converted(noisy, QStringLiteral("t.gif"), QStringLiteral("gif")), PictureFormat::Unknown},
        {"bmp", converted(noisy, QStringLiteral("t.bmp"), QStringLiteral("bmp")), PictureFormat::Unknown},
        {"tif", converted(noisy, QStringLiteral("t.tif"), QStringLiteral("tif")), PictureFormat::Unknown},
        {"pcx", converted(noisy, QStringLiteral("t.pcx"), QStringLiteral("pcx")), PictureFormat::Unknown},
        {"psd", converted(noisy, QStringLiteral("t.psd"), QStringLiteral("psd")), PictureFormat::Unknown},
        {"sgi", converted(noisy, QStringLiteral("t.sgi"), QStringLiteral("sgi")), PictureFormat::Unknown},
        {"tga", fixtures::targa(noisy, false, false), PictureFormat::Targa},
        {"rla", fixtures::rla(noisy, false), PictureFormat::Rla},
        {"psp", fixtures::psp(64, 48, {{noisy, {0, 0}}}, 4, 2), PictureFormat::Unknown},
        {"cel", fixtures::autodeskCel(64, 48, std::vector<std::uint8_t>(64 * 48, 3), {}),
         PictureFormat::AutodeskCel},
    };
    for (const Case& c : cases) {
        // Each file must load whole first, so a failure after halving comes from the cut alone.
        // The halved file must give Failed, a non-empty reason and a null image.
        ASSERT_TRUE(decodePicture(c.bytes, c.kind).isLoaded()) << c.name << " must load whole";
        const QByteArray half = c.bytes.left(c.bytes.size() / 2);
        const DecodedPicture truncated = decodePicture(half, c.kind);
        EXPECT_EQ(truncated.outcome, Outcome::Failed) << c.name << " truncated: " << describe(truncated);
        EXPECT_FALSE(truncated.error.isEmpty()) << c.name;
        EXPECT_TRUE(truncated.image.isNull()) << c.name;
    }
}

TEST_F(ImageFormatsTest, GarbageAfterAValidHeaderNeverCrashes) {
    // Overwrite everything after the first bytes with a repeating pattern; the outcome may be a
    // failure or a (garbled) picture, but always within the limits.
    const QImage picture = fixtures::positionCoded();
    const std::vector<std::pair<QByteArray, PictureFormat>> inputs = {
        {converted(picture, QStringLiteral("g.jpg"), QStringLiteral("jpg")), PictureFormat::Unknown},
        {converted(picture, QStringLiteral("g.png"), QStringLiteral("png")), PictureFormat::Unknown},
        {converted(picture, QStringLiteral("g.pcx"), QStringLiteral("pcx")), PictureFormat::Unknown},
        {fixtures::rla(picture, false), PictureFormat::Rla},
        {fixtures::psp(24, 16, {{picture, {0, 0}}}, 4, 1), PictureFormat::Unknown},
        {fixtures::targa(picture, true, false), PictureFormat::Targa},
    };
    for (const auto& [bytes, kind] : inputs)
        for (int keep : {20, 40, 60, 800, 900}) {
            QByteArray damaged = bytes;
            for (qsizetype i = keep; i < damaged.size(); ++i)
                damaged[i] = static_cast<char>(0xA5 ^ (i * 7));
            const DecodedPicture d = decodePicture(damaged, kind);
            // A NotRecognised outcome passes without further checks. A loaded picture must stay
            // within kMaxPicturePixels, and a failure must give a reason.
            if (d.isLoaded()) {
                EXPECT_LE(qint64{d.image.width()} * d.image.height(), kMaxPicturePixels);
            } else if (d.outcome == Outcome::Failed) {
                EXPECT_FALSE(d.error.isEmpty());
            }
        }
}

// --- Decompression bombs: headers that claim 60000 x 60000 pixels ---

void putBe32(QByteArray& b, int at, std::uint32_t v) {
    // These helpers write a value in place at a byte offset, so the array must already extend past
    // that offset.
    qToBigEndian(v, b.data() + at);
}
void putLe16(QByteArray& b, int at, int v) {
    qToLittleEndian(static_cast<std::uint16_t>(v), b.data() + at);
}
void putBe16(QByteArray& b, int at, int v) {
    qToBigEndian(static_cast<std::uint16_t>(v), b.data() + at);
}

// Peak resident memory of one decode. Writing 5 to clear_refs resets the process's peak
// (VmHWM) to its current size, so each case is measured alone; where that is not allowed, the
// growth of ru_maxrss is measured instead (a peak reached earlier can then hide a case's own).
class PeakMemory {
public:
    PeakMemory() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // A reset counts only if exactly one byte was written. start_ then reads the current
        // VmRSS, which the reset has just made the new peak.
        reset_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        start_ = reset_ ? statusKiB("VmRSS:") : maxRssKiB();
    }
    // Growth in KiB: VmHWM, or ru_maxrss (kept in KiB on Linux), minus the value taken at
    // construction.
    long grownKiB() const { return (reset_ ? statusKiB("VmHWM:") : maxRssKiB()) - start_; }

private:
    static long maxRssKiB() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
    static long statusKiB(const char* field) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        // A line such as "VmHWM:    12345 kB" loses its field name, is trimmed and split at
        // spaces, and gives 12345. An unreadable file or a missing field gives 0.
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(static_cast<qsizetype>(std::strlen(field)))
                    .trimmed()
                    .split(' ')
                    .first()
                    .toLong();
        return 0;
    }
    bool reset_ = false;
    long start_ = 0;
};

// A minimal little-endian TIFF: one 8-bit grey strip of 100 bytes, whatever size is claimed.
QByteArray tiffClaiming(std::uint32_t width, std::uint32_t height) {
    // "II*\0" marks a little-endian TIFF, and the next four bytes place the first directory at
    // offset 8.
    QByteArray b("II*\0\x08\0\0\0", 8);
    // The tags are width, height, 8 bits per sample, no compression, photometric 1, the strip
    // offset (filled in below), one sample per pixel, rows per strip equal to the height, and a
    // strip of 100 bytes. Types 3 and 4 are TIFF SHORT and LONG.
    const std::vector<std::array<std::uint32_t, 3>> tags = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                                            {259, 3, 1},     {262, 3, 1},      {273, 4, 0},
                                                            {277, 3, 1},     {278, 4, height}, {279, 4, 100}};
    auto le16 = [&](std::uint32_t v) {
        b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
    };
    auto le32 = [&](std::uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    le16(static_cast<std::uint32_t>(tags.size()));
    // The pixel data follows the directory: an 8-byte header, a 2-byte count, 9 entries of 12
    // bytes and a 4-byte next offset make 8 + 2 + 108 + 4 = 122.
    const std::uint32_t dataAt = 8 + 2 + static_cast<std::uint32_t>(tags.size()) * 12 + 4;
    for (const auto& [tag, type, value] : tags) {
        le16(tag);
        le16(type);
        // Each entry has a count of 1. le32 writes the low bytes first, which puts a SHORT value
        // in the first two bytes of the value field, where TIFF reads it.
        le32(1);
        le32(tag == 273 ? dataAt : value);
    }
    // A next-directory offset of zero ends the directory chain.
    le32(0);
    b.append(QByteArray(100, '\x80'));
    return b;
}

TEST_F(ImageFormatsTest, HeadersClaimingHugeSizesFailWithoutTakingTheMemory) {
    const QImage small = fixtures::positionCoded(8, 8);
    struct Bomb {
        const char* name;
        QByteArray bytes;
        PictureFormat kind = PictureFormat::Unknown;
        const char* claimed = nullptr; // the size the message names; null for a damaged file
    };
    std::vector<Bomb> bombs;

    QByteArray png = converted(small, QStringLiteral("b.png"), QStringLiteral("png"));
    auto setPngSize = [&](std::uint32_t w, std::uint32_t h) {
        putBe32(png, 16, w);
        putBe32(png, 20, h);
        // Width is at offset 16 and height at 20. The IHDR checksum covers the chunk type plus its
        // 13 data bytes, 17 bytes from offset 12, and sits right after them at 29. Recomputing it
        // keeps the changed header from being rejected on its checksum.
        putBe32(
            png, 29,
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
        return png;
    };
    // The second PNG keeps each side within the limit, but its 100 million pixels exceed the
    // budget, so the message must still name that size.
    bombs.push_back({"png", setPngSize(60000, 60000), {}, "60000 x 60000"});
    bombs.push_back({"png within the sides", setPngSize(10000, 10000), {}, "10000 x 10000"});

    QByteArray jpeg = converted(small, QStringLiteral("b.jpg"), QStringLiteral("jpg"));
    // In the SOF0 segment the height is 5 bytes after the marker and the width 7 bytes after it.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    putBe16(jpeg, static_cast<int>(sof) + 5, 60000);
    putBe16(jpeg, static_cast<int>(sof) + 7, 60000);
    bombs.push_back({"jpg", jpeg, {}, "60000 x 60000"});

    // A progressive JPEG keeps coefficients for the whole picture while it decodes.
    QByteArray progressive = converted(small, QStringLiteral("p.jpg"), QStringLiteral("jpg"),
                                       {QStringLiteral("-interlace"), QStringLiteral("JPEG")});
    const qsizetype sof2 = progressive.indexOf(QByteArray("\xFF\xC2", 2));
    ASSERT_GT(sof2, 0);
    // The same offsets apply in the progressive SOF2 segment.
    putBe16(progressive, static_cast<int>(sof2) + 5, 11000);
    putBe16(progressive, static_cast<int>(sof2) + 7, 11000);
    bombs.push_back({"progressive jpg", progressive, {}, "11000 x 11000"});

    QByteArray bmp = converted(small, QStringLiteral("b.bmp"), QStringLiteral("bmp"));
    // The BMP info header holds the width at offset 18 and the height at 22.
    qToLittleEndian<std::int32_t>(60000, bmp.data() + 18);
    qToLittleEndian<std::int32_t>(60000, bmp.data() + 22);
    bombs.push_back({"bmp", bmp, {}, "60000 x 60000"});

    QByteArray gif = converted(small, QStringLiteral("b.gif"), QStringLiteral("gif"));
    // The GIF logical screen width is at offset 6 and its height at 8.
    putLe16(gif, 6, 11000);
    putLe16(gif, 8, 11000);
    bombs.push_back({"gif screen", gif, {}, "11000 x 11000"});
    QByteArray gifImage = converted(small, QStringLiteral("i.gif"), QStringLiteral("gif"));
    // The first 0x2C byte after the 13-byte screen descriptor is taken as the image descriptor.
    // Its width and height follow the 2-byte left and top fields, at +5 and +7.
    const qsizetype descriptor = gifImage.indexOf('\x2C', 13);
    ASSERT_GT(descriptor, 0);
    putLe16(gifImage, static_cast<int>(descriptor) + 5, 11000);
    putLe16(gifImage, static_cast<int>(descriptor) + 7, 11000);
    bombs.push_back({"gif image", gifImage, {}, "11000 x 11000"});

    bombs.push_back({"tiff", tiffClaiming(60000, 60000), {}, "60000 x 60000"});
    bombs.push_back({"tiff within the sides", tiffClaiming(10000, 10000), {}, "10000 x 10000"});

    QByteArray psd = converted(small, QStringLiteral("b.psd"), QStringLiteral("psd"));
    // The PSD height is at offset 14 and the width at 18, both big-endian.
    putBe32(psd, 14, 60000);
    putBe32(psd, 18, 60000);
    bombs.push_back({"psd", psd, {}, "60000 x 60000"});

    QByteArray sgi = converted(small, QStringLiteral("b.sgi"), QStringLiteral("sgi"));
    // The SGI width is at offset 6 and the height at 8.
    putBe16(sgi, 6, 60000);
    putBe16(sgi, 8, 60000);
    bombs.push_back({"sgi", sgi, {}, "60000 x 60000"});
    // A run-length coded SGI file's row tables hold height x channels entries: a 768-byte file
    // claiming 65535 channels must not make them.
    QByteArray sgiTables(768, '\0');
    sgiTables[0] = '\x01';
    sgiTables[1] = '\xDA';
    sgiTables[2] = 1; // run-length coded
    sgiTables[3] = 1;
    // Sets dimension 3, with 65535 for width, height and channel count.
    putBe16(sgiTables, 4, 3);
    putBe16(sgiTables, 6, 65535);
    putBe16(sgiTables, 8, 65535);
    putBe16(sgiTables, 10, 65535);
    bombs.push_back({"sgi tables", sgiTables, {}, "65535 x 65535"});
    // Only 16 x 16384 pixels, but with 65535 channels the row tables would still be huge. The file
    // must fail with some reason and without taking the memory.
    putBe16(sgiTables, 6, 16);
    putBe16(sgiTables, 8, 16384);
    bombs.push_back({"sgi tables within the budget", sgiTables, {}, nullptr});

    QByteArray pcx = converted(small, QStringLiteral("b.pcx"), QStringLiteral("pcx"));
    // PCX stores the last column and row, so 59999 with a zero minimum gives sides of 60000.
    putLe16(pcx, 8, 59999);
    putLe16(pcx, 10, 59999);
    bombs.push_back({"pcx", pcx, {}, "60000 x 60000"});

    QByteArray tga = fixtures::targa(small, false, false);
    // The Targa width is at offset 12 and the height at 14.
    putLe16(tga, 12, 60000);
    putLe16(tga, 14, 60000);
    bombs.push_back({"tga", tga, PictureFormat::Targa, "60000 x 60000"});

    QByteArray cut = fixtures::cut(8, 8, std::vector<std::uint8_t>(64, 1));
    putLe16(cut, 0, 60000);
    putLe16(cut, 2, 60000);
    bombs.push_back({"cut", cut, PictureFormat::Cut, "60000 x 60000"});

    QByteArray cel = fixtures::autodeskCel(8, 8, std::vector<std::uint8_t>(64, 1), {});
    putLe16(cel, 2, 60000);
    putLe16(cel, 4, 60000);
    bombs.push_back({"cel", cel, PictureFormat::AutodeskCel, "60000 x 60000"});
    putLe16(cel, 2, 10000);
    putLe16(cel, 4, 10000);
    bombs.push_back({"cel within the sides", cel, PictureFormat::AutodeskCel, "10000 x 10000"});

    QByteArray rla = fixtures::rla(small, false);
    putBe16(rla, 10, 29999); // active window right
    putBe16(rla, 14, 29999); // active window top
    // With the window starting at 0, a last column and row of 29999 give the 30000 x 30000 the
    // message must name.
    bombs.push_back({"rla", rla, PictureFormat::Rla, "30000 x 30000"});
    putBe16(rla, 10, 15999);
    putBe16(rla, 14, 15999);
    bombs.push_back({"rla within the sides", rla, PictureFormat::Rla, "16000 x 16000"});
    // Within the budget, but the scan-line table would lie beyond the end of the file.
    putBe16(rla, 10, 15);
    putBe16(rla, 14, 16000);
    bombs.push_back({"rla table", rla, PictureFormat::Rla, nullptr});

    QByteArray psp = fixtures::psp(8, 8, {{small, {0, 0}}}, 4, 0);
    // Overwrites the fixture's width and height fields with 60000 each.
    qToLittleEndian<std::int32_t>(60000, psp.data() + 36 + 10 + 4);
    qToLittleEndian<std::int32_t>(60000, psp.data() + 36 + 10 + 8);
    bombs.push_back({"psp", psp, {}, "60000 x 60000"});

    for (const Bomb& bomb : bombs) {
        // The memory mark is taken just before each decode, so each case's peak is its own. Where
        // a claimed size is given, the error must name it.
        const PeakMemory peak;
        const DecodedPicture d = decodePicture(bomb.bytes, bomb.kind);
        const long grown = peak.grownKiB();
        EXPECT_EQ(d.outcome, Outcome::Failed) << bomb.name << ": " << describe(d);
        if (bomb.claimed) {
            EXPECT_TRUE(isPictureSizeError(d.error)) << bomb.name << ": " << describe(d);
            EXPECT_TRUE(d.error.contains(QLatin1String(bomb.claimed))) << bomb.name << ": " << describe(d);
        } else {
            EXPECT_FALSE(d.error.isEmpty()) << bomb.name;
        }
        // The budget's largest picture takes 256 MB; none of these may come near it.
        EXPECT_LT(grown, 300L * 1024) << bomb.name << ": peak resident memory grew by " << grown << " KiB";
        // Each bomb must stay a small file, so any large allocation comes from the header's claim
        // and not from the input.
        EXPECT_LT(bomb.bytes.size(), 4096) << bomb.name << " is meant to be a small file";
    }
}

TEST(PictureLimitsTest, SizeCheckNamesBothSides) {
    // Gives no message for a size that fits, and a message for one that does not: a zero or
    // negative side, a side above kMaxPictureSide, or more pixels than kMaxPictureSide x 4096.
    EXPECT_FALSE(checkPictureSize(1, 1));
    EXPECT_FALSE(checkPictureSize(kMaxPictureSide, 4096));
    EXPECT_TRUE(checkPictureSize(kMaxPictureSide, 4097)); // 256 MB of pixels at most
    EXPECT_TRUE(checkPictureSize(0, 10));
    EXPECT_TRUE(checkPictureSize(10, -1));
    EXPECT_TRUE(checkPictureSize(kMaxPictureSide + 1, 1));
    EXPECT_TRUE(checkPictureSize(20000, 20000)); // 400 megapixels
    const auto text = checkPictureSize(60000, 60000);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QLatin1String("60000 x 60000"))) << text->toStdString();
}

} // namespace
