// Writing JPEG files: what the encoder writes decodes to the same picture within the loss of the
// format, the quality setting matters, and pictures it cannot write give an error.

#include "platform/JpegCodec.h"
#include "PictureFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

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

} // namespace
