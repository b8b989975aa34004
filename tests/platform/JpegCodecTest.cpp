// Writing JPEG files: what the encoder writes decodes to the same picture within the loss of the
// format, the quality setting matters, and pictures it cannot write give an error. Reading them:
// the Exif orientation turns the picture upright, at full size and scaled in the DCT domain.

#include "platform/JpegCodec.h"
#include "PictureFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A smooth picture (red grows to the right, green downwards): JPEG keeps it close at any sane
// quality, so a large difference means a channel or row-order mistake, not compression loss.
QImage smoothPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 200));
    return picture;
}

TEST(JpegEncoder, WhatItWritesDecodesToTheSamePicture) {
    const struct {
        int width, height, quality, tolerance;
    } cases[] = {
        {64, 48, kDefaultJpegQuality, 24},
        {33, 17, kDefaultJpegQuality, 32}, // sides that are not multiples of the block size
        {1, 1, kDefaultJpegQuality, 8},
        {64, 48, 100, 12},
    };
    for (const auto& c : cases) {
        const QImage picture = smoothPicture(c.width, c.height);
        QString error;
        const QByteArray jpeg = encodeJpeg(picture, c.quality, &error);
        ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << c.width << " x " << c.height;
        const DecodedPicture decoded = decodeJpeg(jpeg);
        ASSERT_TRUE(decoded.isLoaded()) << decoded.error.toStdString();
        EXPECT_LE(fixtures::maxDifference(decoded.image, picture), c.tolerance)
            << c.width << " x " << c.height << " at quality " << c.quality;
    }
}

TEST(JpegEncoder, QualityTradesSizeForFidelity) {
    const QImage picture = fixtures::positionCoded(24, 16).scaled(240, 160);
    const QByteArray low = encodeJpeg(picture, 10);
    const QByteArray high = encodeJpeg(picture, 95);
    ASSERT_FALSE(low.isEmpty());
    ASSERT_FALSE(high.isEmpty());
    EXPECT_LT(low.size(), high.size());
    EXPECT_LT(fixtures::maxDifference(decodeJpeg(high).image, picture),
              fixtures::maxDifference(decodeJpeg(low).image, picture));
    // Out-of-range qualities are clamped, not refused.
    EXPECT_EQ(encodeJpeg(picture, 500), encodeJpeg(picture, 100));
    EXPECT_EQ(encodeJpeg(picture, -3), encodeJpeg(picture, 1));
}

TEST(JpegEncoder, TransparentPartsAreLaidOverWhite) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const DecodedPicture decoded = decodeJpeg(encodeJpeg(picture));
    ASSERT_TRUE(decoded.isLoaded());
    EXPECT_GE(qRed(decoded.image.pixel(8, 8)), 250);
    EXPECT_GE(qBlue(decoded.image.pixel(8, 8)), 250);
}

TEST(JpegEncoder, ANullPictureIsAnError) {
    QString error;
    EXPECT_TRUE(encodeJpeg(QImage(), kDefaultJpegQuality, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(encodeJpeg(QImage()).isEmpty()); // without an error text to fill
}

// ---- Progressive files ----

// A progressive file made losslessly from a baseline one (jpegtran rewrites the same
// coefficients in several scans) decodes to exactly the baseline file's pixels: at full size,
// scaled in the DCT domain, re-encoded, on several threads at once, and again after a damaged
// progressive file failed on the same thread. Planted: noise over gradients with sides that are
// not multiples of the blocks, in colour (4:2:0) and in grey.
TEST(JpegProgressive, DecodesToThePixelsOfTheSameCoefficientsOnEveryThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(1003, 701, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgb((x + (x * y) % 23) & 0xFF, (y * 3 + (x ^ y) % 19) & 0xFF, (x + y) & 0xFF));
    const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(picture.save(ppm, "PPM"));
    const QString colour = dir.filePath(QStringLiteral("colour.jpg"));
    const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("92"),
                                                        QStringLiteral("-outfile"), colour, ppm}));
    ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"),
                              {QStringLiteral("-grayscale"), QStringLiteral("-outfile"), grey, ppm}));
    for (const QString& baselineFile : {colour, grey}) {
        SCOPED_TRACE(baselineFile.toStdString());
        const QString progressiveFile = baselineFile + QStringLiteral(".p.jpg");
        ASSERT_TRUE(fixtures::run(
            QStringLiteral("jpegtran"),
            {QStringLiteral("-progressive"), QStringLiteral("-outfile"), progressiveFile, baselineFile}));
        const QByteArray baseline = fixtures::readFile(baselineFile);
        const QByteArray progressive = fixtures::readFile(progressiveFile);
        ASSERT_TRUE(progressive.contains("\xFF\xC2")) << "a progressive frame header (SOF2)";
        const QImage whole = decodeJpeg(baseline).image;
        const QImage scaled = decodeJpeg(baseline, QSize(300, 200)).image;
        const QByteArray recoded = recodeJpeg(baseline, 50);
        ASSERT_FALSE(whole.isNull() || scaled.isNull() || recoded.isEmpty());
        ASSERT_EQ(scaled.size(), QSize(377, 263)) << "scaled by 3/8";

        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int round = 0; round < 3; ++round) {
                    // The damaged file fails and leaves the thread's memory fit for the next.
                    if (!decodeJpeg(progressive.left(progressive.size() * 2 / 3))
                             .error.startsWith("JPEG error"))
                        ++mismatches;
                    if (decodeJpeg(progressive).image != whole)
                        ++mismatches;
                    if (decodeJpeg(progressive, QSize(300, 200)).image != scaled)
                        ++mismatches;
                    if (recodeJpeg(progressive, 50) != recoded)
                        ++mismatches;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, 0);
    }
}

// Decoded at an eighth, a progressive file skips the AC scans of the components made from their
// DC coefficients alone, and still gives exactly the pixels of the baseline file it was made
// from, from bytes and read from a file: colour with the chroma subsampled both ways (whose
// chroma keeps its scans) or not at all, grey, with restart markers in every scan, with the AC
// scans' own Huffman tables between the scans, and with both an Exif segment and a comment. Cut
// inside a skipped scan, the file still fails as truncated.
TEST(JpegProgressive, AnEighthTakesOnlyTheScansItNeedsAndGivesTheSamePixels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(1003, 701, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(
                x, y, qRgb((x + (x * y) % 23) & 0xFF, (y * 3 + (x ^ y) % 19) & 0xFF, (x * 7 + y) & 0xFF));
    const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(picture.save(ppm, "PPM"));
    const struct {
        const char* what;
        QStringList cjpeg, jpegtran;
    } cases[] = {
        {"4:2:0", {}, {}},
        {"4:4:4", {"-sample", "1x1"}, {}},
        {"4:2:2", {"-sample", "2x1"}, {}},
        {"grey", {"-grayscale"}, {}},
        {"restart markers", {"-restart", "1"}, {}},
        {"optimised tables per scan", {}, {"-optimize"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString baselineFile = dir.filePath(QStringLiteral("b.jpg"));
        const QString progressiveFile = dir.filePath(QStringLiteral("p.jpg"));
        ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"), QStringList{"-quality", "90"} + c.cjpeg +
                                                               QStringList{"-outfile", baselineFile, ppm}));
        ASSERT_TRUE(fixtures::run(QStringLiteral("jpegtran"),
                                  QStringList{"-progressive", "-copy", "all"} + c.jpegtran +
                                      QStringList{"-outfile", progressiveFile, baselineFile}));
        const QByteArray baseline = fixtures::readFile(baselineFile);
        QByteArray progressive = fixtures::readFile(progressiveFile);
        ASSERT_TRUE(progressive.contains("\xFF\xC2"));
        // A comment after the frame header, where the parser must pass it on.
        progressive.insert(progressive.indexOf("\xFF\xDA"), QByteArray("\xFF\xFE\x00\x07hello", 9));
        const QImage expected = decodeJpeg(baseline, QSize(100, 70)).image;
        ASSERT_EQ(expected.size(), QSize(126, 88)) << "an eighth";
        EXPECT_EQ(fixtures::firstDifference(decodeJpeg(progressive, QSize(100, 70)).image, expected), "");
        const QByteArray withExif = fixtures::withExifOrientation(progressive, 1);
        QBuffer device;
        device.setData(withExif);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const DecodedPicture streamed =
            decodeJpeg(device, JpegDecodeOptions{QSize(100, 70), {}, nullptr}, withExif.size());
        ASSERT_TRUE(streamed.isLoaded()) << streamed.error.toStdString();
        EXPECT_EQ(fixtures::firstDifference(streamed.image, expected), "");
        // Cut in the last scan, the luminance's last AC refinement.
        const DecodedPicture cut = decodeJpeg(progressive.left(progressive.size() - 200), QSize(100, 70));
        EXPECT_FALSE(cut.isLoaded());
        EXPECT_TRUE(cut.error.startsWith(QLatin1String("JPEG error"))) << cut.error.toStdString();
    }
}

// ---- Read as it decodes, scaled for a part, under a shared budget ----

// Noise over gradients with sides that are not multiples of the blocks, written by cjpeg at
// quality 92 (4:2:0) and rewritten progressive by jpegtran (the same coefficients in several
// scans).
struct JpegPair {
    QByteArray baseline, progressive;
};

JpegPair noisyPair(const QTemporaryDir& dir, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgb((x + (x * y) % 23) & 0xFF, (y * 3 + (x ^ y) % 19) & 0xFF, (x + y) & 0xFF));
    const QString ppm = dir.filePath(QStringLiteral("noisy.ppm"));
    const QString baseline = dir.filePath(QStringLiteral("noisy.jpg"));
    const QString progressive = dir.filePath(QStringLiteral("noisy.p.jpg"));
    if (!picture.save(ppm, "PPM") ||
        !fixtures::run(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("92"),
                                                 QStringLiteral("-outfile"), baseline, ppm}) ||
        !fixtures::run(QStringLiteral("jpegtran"),
                       {QStringLiteral("-progressive"), QStringLiteral("-outfile"), progressive, baseline}))
        return {};
    return {fixtures::readFile(baseline), fixtures::readFile(progressive)};
}

// A file that gives its first bytes and then fails, as a disc that goes away does.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray bytes, qint64 goodBytes) : bytes_(std::move(bytes)), good_(goodBytes) {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (position_ >= good_) {
            setErrorString(QStringLiteral("the disc went away"));
            return -1;
        }
        const qint64 n = std::min({most, good_ - position_, qint64{bytes_.size()} - position_});
        std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    QByteArray bytes_;
    qint64 good_;
    qint64 position_ = 0;
};

// Read from a file a piece at a time, a picture decodes to exactly the pixels its bytes decode
// to, whole and scaled, baseline and progressive (whose scans come in many pieces). A file that
// ends early, or goes on past the bytes the reader may take, fails as truncated; one that cannot
// be read fails with the file's own reason.
TEST(JpegStreamed, ReadAsItDecodesGivesThePixelsOfTheBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JpegPair pair = noisyPair(dir, QSize(1003, 701));
    ASSERT_FALSE(pair.baseline.isEmpty() || pair.progressive.isEmpty());
    for (const QByteArray& file : {pair.baseline, pair.progressive}) {
        for (const QSize atLeast : {QSize(), QSize(300, 200)}) {
            SCOPED_TRACE(testing::Message() << file.size() << " bytes, at least " << atLeast.width());
            QBuffer device;
            device.setData(file);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            const DecodedPicture streamed =
                decodeJpeg(device, JpegDecodeOptions{atLeast, {}, nullptr}, file.size());
            ASSERT_TRUE(streamed.isLoaded()) << streamed.error.toStdString();
            EXPECT_EQ(streamed.image, decodeJpeg(file, atLeast).image);
            EXPECT_EQ(streamed.fullSize, QSize(1003, 701));
        }
        QBuffer cut;
        cut.setData(file.left(file.size() * 2 / 3));
        ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
        const DecodedPicture truncated = decodeJpeg(cut, {}, file.size());
        EXPECT_FALSE(truncated.isLoaded());
        EXPECT_TRUE(truncated.error.startsWith(QLatin1String("JPEG error"))) << truncated.error.toStdString();
        QBuffer whole;
        whole.setData(file);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        EXPECT_FALSE(decodeJpeg(whole, {}, file.size() / 2).isLoaded()) << "more bytes than allowed";

        FailingDevice failing(file, file.size() / 2);
        const DecodedPicture unread = decodeJpeg(failing, {}, file.size());
        EXPECT_FALSE(unread.isLoaded());
        EXPECT_TRUE(unread.error.contains(QLatin1String("the disc went away"))) << unread.error.toStdString();
    }
    QBuffer gif;
    gif.setData("GIF89a and more");
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_EQ(decodeJpeg(gif, {}, 100).error, QStringLiteral("JPEG error: not a JPEG file"));
}

// The size the whole picture must keep so that a part of it keeps a size: the part's share
// scaled up, only the part inside the picture counting, never more than the picture.
TEST(JpegStreamed, APartKeepsItsLeastSizeThroughTheWholePicture) {
    const struct {
        QRect part;
        QSize atLeast, whole;
    } cases[] = {
        {{}, QSize(336, 224), QSize(336, 224)},                             // no part: the whole picture
        {QRect(0, 0, 3000, 2000), QSize(336, 224), QSize(672, 448)},        // a quarter
        {QRect(1000, 1000, 1001, 1001), QSize(100, 100), QSize(600, 400)},  // rounded up
        {QRect(5000, 3000, 2000, 2000), QSize(336, 224), QSize(2016, 896)}, // only 1000 x 1000 inside
        {QRect(7000, 5000, 100, 100), QSize(336, 224), QSize(336, 224)},    // missing: the whole picture
        {QRect(0, 0, 10, 10), QSize(336, 224), QSize(6000, 4000)},          // never more than the picture
        {QRect(0, 0, 3000, 2000), QSize(), QSize()},                        // no least size
    };
    for (const auto& c : cases)
        EXPECT_EQ(jpegLeastWholeSize(QSize(6000, 4000), c.part, c.atLeast), c.whole)
            << c.part.x() << "," << c.part.y() << " " << c.part.width() << " x " << c.part.height();

    // 1600 x 1200 for a 100 x 75 picture is decoded at an eighth; its quarter at a half.
    const QByteArray jpeg = encodeJpeg(smoothPicture(1600, 1200), 90);
    EXPECT_EQ(decodeJpeg(jpeg, JpegDecodeOptions{QSize(100, 75), {}, nullptr}).image.size(), QSize(200, 150));
    EXPECT_EQ(
        decodeJpeg(jpeg, JpegDecodeOptions{QSize(100, 75), QRect(400, 300, 400, 300), nullptr}).image.size(),
        QSize(400, 300));
}

// Progressive decodes on eight threads under a budget that holds two of them at once: no more is
// ever held, each picture decodes as it does alone, and the budget is whole again at the end,
// also after damaged files failed midway. A decode that needs more than the whole budget runs on
// its own rather than never.
TEST(JpegBudget, DecodesOnEveryThreadHoldNoMoreThanTheBudget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JpegPair pair = noisyPair(dir, QSize(1003, 701));
    ASSERT_FALSE(pair.progressive.isEmpty());
    const QImage whole = decodeJpeg(pair.progressive).image;
    const QImage scaled = decodeJpeg(pair.progressive, QSize(300, 200)).image;
    ASSERT_FALSE(whole.isNull() || scaled.isNull());

    TJpegMemoryBudget measure(std::size_t{1} << 30);
    ASSERT_TRUE(decodeJpeg(pair.progressive, JpegDecodeOptions{{}, {}, &measure}).isLoaded());
    const std::size_t one = measure.MostHeld();
    EXPECT_GT(one, std::size_t{1003 * 701 * 2}) << "two bytes for each coefficient of the luminance alone";
    EXPECT_EQ(measure.Held(), 0u);
    ASSERT_TRUE(decodeJpeg(pair.baseline, JpegDecodeOptions{{}, {}, &measure}).isLoaded());
    EXPECT_EQ(measure.MostHeld(), one) << "a baseline file holds no whole-picture arrays";

    for (const std::size_t limit : {one * 2 + one / 2, one / 2}) {
        SCOPED_TRACE(limit);
        TJpegMemoryBudget budget(limit);
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int round = 0; round < 3; ++round) {
                    if (decodeJpeg(pair.progressive.left(pair.progressive.size() * 2 / 3),
                                   JpegDecodeOptions{{}, {}, &budget})
                            .isLoaded())
                        ++mismatches;
                    if (decodeJpeg(pair.progressive, JpegDecodeOptions{{}, {}, &budget}).image != whole)
                        ++mismatches;
                    if (decodeJpeg(pair.progressive, JpegDecodeOptions{QSize(300, 200), {}, &budget}).image !=
                        scaled)
                        ++mismatches;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(budget.Held(), 0u);
        if (limit < one) {
            EXPECT_EQ(budget.MostHeld(), one) << "one at a time";
        } else {
            EXPECT_LE(budget.MostHeld(), 2 * one);
        }
    }
}

// ---- Exif orientation ----

// The upright picture for each orientation, made with Qt's own turns and mirrors: an oracle that
// shares nothing with the decoder's.
QImage uprightByQt(const QImage& stored, int orientation) {
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.transformed(QTransform().rotate(180));
    case 4:
        return stored.mirrored(false, true);
    case 5: // along the main diagonal
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7: // along the other diagonal
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

// Decoding the same coefficients gives the same pixels, so the upright picture must be exactly
// the plain decode turned: any difference is a wrong turn, not compression loss.
TEST(JpegOrientation, EveryOrientationDecodesUpright) {
    const QImage stored = fixtures::positionCoded(QSize(24, 16), 10, 15, 77).scaled(48, 32);
    const QByteArray jpeg = encodeJpeg(stored, 100);
    const DecodedPicture plain = decodeJpeg(jpeg);
    ASSERT_TRUE(plain.isLoaded());
    for (const bool bigEndian : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? " MM" : " II"));
            const QByteArray file = fixtures::withExifOrientation(jpeg, orientation, bigEndian);
            const QSize upright = orientation >= 5 ? QSize(32, 48) : QSize(48, 32);
            EXPECT_EQ(jpegPictureSize(file), upright);
            const DecodedPicture decoded = decodeJpeg(file);
            ASSERT_TRUE(decoded.isLoaded()) << decoded.error.toStdString();
            EXPECT_EQ(decoded.image.size(), upright);
            EXPECT_EQ(decoded.fullSize, upright);
            EXPECT_EQ(decoded.image.format(), QImage::Format_RGB32);
            EXPECT_EQ(fixtures::firstDifference(decoded.image, uprightByQt(plain.image, orientation)), "");
        }
    }
}

// A thumbnail's least size is the upright picture's: a quarter-turned 160 x 80 picture (80 x 160
// upright) that must stay at least 20 x 40 is decoded at a quarter, 40 x 20, then turned. Taking
// the least size as the stored picture's would decode it at half size.
TEST(JpegOrientation, DctScalingKeepsTheUprightPictureAtLeastTheSizeAsked) {
    const QImage stored = fixtures::positionCoded(QSize(16, 8), 12, 25, 90).scaled(160, 80);
    const QByteArray jpeg = encodeJpeg(stored, 100);
    for (const int orientation : {6, 8, 5}) {
        SCOPED_TRACE(orientation);
        const DecodedPicture decoded =
            decodeJpeg(fixtures::withExifOrientation(jpeg, orientation), QSize(20, 40));
        ASSERT_TRUE(decoded.isLoaded()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), QSize(20, 40));
        EXPECT_EQ(decoded.fullSize, QSize(80, 160));
        const DecodedPicture plainQuarter = decodeJpeg(jpeg, QSize(40, 20));
        ASSERT_EQ(plainQuarter.image.size(), QSize(40, 20));
        EXPECT_EQ(fixtures::firstDifference(decoded.image, uprightByQt(plainQuarter.image, orientation)), "");
    }
    // A half turn keeps the sides: the least size is the stored picture's.
    const DecodedPicture half = decodeJpeg(fixtures::withExifOrientation(jpeg, 3), QSize(40, 20));
    EXPECT_EQ(half.image.size(), QSize(40, 20));
}

// Exif data comes from cameras and editors of every quality: anything but a complete,
// well-formed orientation entry leaves the picture as stored, and nothing reads outside it.
TEST(JpegOrientation, DamagedOrMissingExifDataLeavesThePictureAsStored) {
    const QByteArray segment = fixtures::withExifOrientation(QByteArray("\xFF\xD8", 2), 6);
    const QByteArray payload = segment.mid(6); // after the marker and the segment's length
    ASSERT_EQ(exifOrientation(payload), 6);
    // The orientation entry ends 40 bytes into the payload: "Exif\0\0", the 8-byte header, the
    // entry count and two 12-byte entries.
    for (qsizetype length = 0; length < payload.size(); ++length)
        EXPECT_EQ(exifOrientation(payload.left(length)), length >= 40 ? 6 : 1) << "cut to " << length;

    auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray p = payload;
        p.replace(at, bytes.size(), bytes);
        return p;
    };
    EXPECT_EQ(exifOrientation(patched(0, "Exig")), 1);                       // not Exif data
    EXPECT_EQ(exifOrientation(patched(6, "IM")), 1);                         // no byte order
    EXPECT_EQ(exifOrientation(patched(8, QByteArray("\x2B\0", 2))), 1);      // not 42
    EXPECT_EQ(exifOrientation(patched(10, QByteArray("\xF0\0\0\0", 4))), 1); // directory outside
    EXPECT_EQ(exifOrientation(patched(14, QByteArray("\0\0", 2))), 1);       // an empty directory
    EXPECT_EQ(exifOrientation(patched(14, QByteArray("\xFF\xFF", 2))), 6);   // 65535 entries, two there
    EXPECT_EQ(exifOrientation(patched(30, QByteArray("\x04\0", 2))), 1);     // a LONG, not a SHORT
    for (const int value : {0, 9, 0xFFFF})
        EXPECT_EQ(exifOrientation(patched(36, QByteArray(1, static_cast<char>(value)) +
                                                  QByteArray(1, static_cast<char>(value >> 8)))),
                  1)
            << value;

    // A JPEG whose Exif data makes no sense decodes as stored.
    const QImage stored = fixtures::positionCoded(QSize(8, 4), 30, 60, 10).scaled(32, 16);
    const QByteArray jpeg = encodeJpeg(stored, 100);
    const DecodedPicture decoded = decodeJpeg(fixtures::withExifOrientation(jpeg, 9));
    ASSERT_TRUE(decoded.isLoaded());
    EXPECT_EQ(decoded.image, decodeJpeg(jpeg).image);
}

// The quality a file was written with comes back from its luminance table, whoever wrote it with
// libjpeg's scaling: this encoder, ImageMagick and libjpeg's own cjpeg.
TEST(JpegQuality, IsReadBackFromTheQuantisationTables) {
    const QImage picture = smoothPicture(48, 32);
    for (const int quality : {1, 2, 10, 25, 49, 50, 51, 75, 90, 99, 100})
        EXPECT_EQ(jpegQuality(encodeJpeg(picture, quality)), quality) << "written at " << quality;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString byMagick =
        fixtures::convertPicture(picture, dir.path(), QStringLiteral("magick.jpg"), QStringLiteral("jpg"),
                                 {QStringLiteral("-quality"), QStringLiteral("63")});
    ASSERT_FALSE(byMagick.isEmpty());
    EXPECT_EQ(jpegQuality(fixtures::readFile(byMagick)), 63);
    const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(picture.save(ppm, "PPM"));
    const QString byCjpeg = dir.filePath(QStringLiteral("cjpeg.jpg"));
    ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("47"),
                                                        QStringLiteral("-outfile"), byCjpeg, ppm}));
    EXPECT_EQ(jpegQuality(fixtures::readFile(byCjpeg)), 47);

    // No table to read: not a JPEG, a JPEG cut before its tables, nothing.
    const QByteArray jpeg = encodeJpeg(picture, 80);
    const qsizetype tables = jpeg.indexOf("\xFF\xDB");
    ASSERT_GT(tables, 0);
    EXPECT_EQ(jpegQuality(jpeg.left(tables)), 0);
    EXPECT_EQ(jpegQuality(QByteArray("\x89PNG\r\n\x1A\n")), 0);
    EXPECT_EQ(jpegQuality(QByteArray()), 0);
}

// Re-encoding a file: the picture it shows at the new quality, upright, grey kept grey, and the
// decoder's refusals passed on.
TEST(JpegRecode, EncodesThePictureTheFileShowsAtTheNewQuality) {
    const QImage picture = smoothPicture(67, 45); // sides that are not multiples of the blocks
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
    ASSERT_TRUE(picture.save(ppm, "PPM"));
    const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"),
                              {QStringLiteral("-grayscale"), QStringLiteral("-quality"), QStringLiteral("95"),
                               QStringLiteral("-outfile"), grey, ppm}));
    const struct {
        const char* what;
        QByteArray file;
        QSize size;
        bool grey;
    } cases[] = {
        {"colour", encodeJpeg(picture, 95), QSize(67, 45), false},
        {"turned by its Exif data", fixtures::withExifOrientation(encodeJpeg(picture, 95), 6), QSize(45, 67),
         false},
        {"grey", fixtures::readFile(grey), QSize(67, 45), true},
    };
    for (const auto& c : cases) {
        QString error;
        const QByteArray recoded = recodeJpeg(c.file, 40, &error);
        ASSERT_FALSE(recoded.isEmpty()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(jpegQuality(recoded), 40) << c.what;
        const DecodedPicture before = decodeJpeg(c.file);
        const DecodedPicture after = decodeJpeg(recoded);
        ASSERT_TRUE(after.isLoaded()) << c.what;
        EXPECT_EQ(after.image.size(), c.size) << c.what;
        EXPECT_LE(fixtures::maxDifference(after.image, before.image), 24) << c.what;
        // The first frame header (SOF0) says how many components the file has.
        const qsizetype frame = recoded.indexOf("\xFF\xC0");
        ASSERT_GT(frame, 0) << c.what;
        EXPECT_EQ(static_cast<int>(recoded[frame + 9]), c.grey ? 1 : 3) << c.what;
    }

    const QByteArray jpeg = encodeJpeg(picture, 90);
    for (const QByteArray& bad : {jpeg.left(jpeg.size() / 2), QByteArray("GIF89a"), QByteArray()}) {
        QString error;
        EXPECT_TRUE(recodeJpeg(bad, 40, &error).isEmpty());
        EXPECT_TRUE(error.startsWith(QLatin1String("JPEG error"))) << error.toStdString();
    }
}

} // namespace
