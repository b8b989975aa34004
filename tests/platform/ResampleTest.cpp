// Our resampler: box, triangle and Hermite filters with exact, repeatable results.

#include "platform/Resample.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

TEST(ResampleTest, BoxAtTheSameSizeIsAnExactCopy) {
    const QImage picture = fixtures::positionCoded();
    EXPECT_EQ(resamplePicture(picture, picture.width(), picture.height(), ResampleFilter::Box), picture);
}

TEST(ResampleTest, BoxEnlargingRepeatsTheNearestPixel) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(10, 20, 30));
    two.setPixel(1, 0, qRgb(200, 100, 0));
    const QImage four = resamplePicture(two, 4, 2, ResampleFilter::Box);
    ASSERT_EQ(four.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(four.pixel(0, y), qRgb(10, 20, 30));
        EXPECT_EQ(four.pixel(1, y), qRgb(10, 20, 30));
        EXPECT_EQ(four.pixel(2, y), qRgb(200, 100, 0));
        EXPECT_EQ(four.pixel(3, y), qRgb(200, 100, 0));
    }
}

TEST(ResampleTest, UniformPicturesStayUniformAtEverySize) {
    const QRgb colour = qRgb(123, 45, 210);
    const QImage picture = filled(97, 61, colour);
    for (QSize size : {QSize(60, 38), QSize(1, 1), QSize(13, 61), QSize(200, 7)})
        for (ResampleFilter filter :
             {ResampleFilter::Box, ResampleFilter::Triangle, ResampleFilter::Hermite}) {
            const QImage out = resamplePicture(picture, size.width(), size.height(), filter);
            ASSERT_EQ(out.size(), size);
            EXPECT_EQ(fixtures::maxDifference(out, filled(size.width(), size.height(), colour)), 0)
                << size.width() << "x" << size.height() << " filter " << static_cast<int>(filter);
        }
}

TEST(ResampleTest, TriangleHalvingAveragesWithATent) {
    // A row 0, 40, 80, ..., 280 halved: output i is centred between source 2i and 2i + 1, with
    // weights 1/8, 3/8, 3/8, 1/8 over 2i-1 .. 2i+2 (fewer, renormalised, at the edges).
    QImage row(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        row.setPixel(x, 0, qRgb(std::min(255, 40 * x), 0, 0));
    const QImage half = resamplePicture(row, 4, 1, ResampleFilter::Triangle);
    ASSERT_EQ(half.size(), QSize(4, 1));
    EXPECT_EQ(qRed(half.pixel(1, 0)), 100); // (40 + 3 x 80 + 3 x 120 + 160) / 8
    EXPECT_EQ(qRed(half.pixel(2, 0)), 180);
    // At the edge source -1 drops out: (3 x 0 + 3 x 40 + 1 x 80) / 7 = 28.57.
    EXPECT_EQ(qRed(half.pixel(0, 0)), 29);
}

TEST(ResampleTest, HermiteAtTheSameSizeIsAnExactCopyAndEnlargesWithItsCubic) {
    const QImage picture = fixtures::positionCoded();
    EXPECT_EQ(resamplePicture(picture, picture.width(), picture.height(), ResampleFilter::Hermite), picture);
    // A row 0, 160 doubled: outputs are centred at -0.25, 0.25, 0.75, 1.25; the cubic weighs a
    // pixel 0.25 away 0.84375 and one 0.75 away 0.15625 (pixels outside the row drop out).
    QImage row(2, 1, QImage::Format_RGB32);
    row.setPixel(0, 0, qRgb(0, 0, 0));
    row.setPixel(1, 0, qRgb(160, 0, 0));
    const QImage wide = resamplePicture(row, 4, 1, ResampleFilter::Hermite);
    ASSERT_EQ(wide.size(), QSize(4, 1));
    const int expected[] = {0, 25, 135, 160};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qRed(wide.pixel(x, 0)), expected[x]) << "pixel " << x;
}

TEST(ResampleTest, EmptyInputsGiveANullImage) {
    EXPECT_TRUE(resamplePicture(QImage(), 10, 10, ResampleFilter::Box).isNull());
    EXPECT_TRUE(resamplePicture(filled(4, 4, 0xFF000000u), 0, 10, ResampleFilter::Triangle).isNull());
}

} // namespace
