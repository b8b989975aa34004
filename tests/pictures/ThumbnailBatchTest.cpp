// Thumbnails straight from files: JPEGs shrunk while they decode give squares of the same size
// and placement as thumbnails of the whole picture, with pixels a few levels apart; other
// kinds give the very same squares; many files at once on many threads give what one at a time
// gives, in order.

#include "pictures/ThumbnailBatch.h"
#include "PictureFixtures.h"

#include "platform/JpegCodec.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A smooth picture far from white, so the thumbnail's margins are told from its content.
QImage gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(40 + 150 * x / width, 30 + 120 * y / height, 90));
    return picture;
}

// The part of the square that is not margin.
QRect content(const QImage& square) {
    QRect box;
    for (int y = 0; y < square.height(); ++y)
        for (int x = 0; x < square.width(); ++x)
            if (square.pixel(x, y) != kThumbnailMarginColour)
                box |= QRect(x, y, 1, 1);
    return box;
}

int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

class ThumbnailBatchTest : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes) {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(path, bytes));
        return path;
    }
    QString jpeg(int width, int height) {
        return put(QStringLiteral("%1x%2.jpg").arg(width).arg(height),
                   encodeJpeg(gradient(width, height), 95));
    }
    QTemporaryDir tmp;
};

TEST_F(ThumbnailBatchTest, ShrunkJpegsGiveTheSizeAndPlacementOfTheWholePicture) {
    const QSize shapes[] = {{640, 480}, {480, 640}, {1920, 1080}, {1001, 333}, {333, 1001}, {2000, 30},
                            {800, 800}, {130, 70},  {61, 59},     {30, 20},    {3, 2}};
    for (const QSize shape : shapes) {
        const QString file = jpeg(shape.width(), shape.height());
        QImage whole;
        QString error;
        ASSERT_EQ(LoadPictureFile(file, whole, error), PictureLoadStatus::Loaded) << error.toStdString();
        for (const int size : {60, 90, 120}) {
            SCOPED_TRACE(testing::Message() << shape.width() << "x" << shape.height() << " at " << size);
            QImage thumbnail;
            QSize pictureSize;
            ASSERT_EQ(LoadPictureThumbnail(file, size, thumbnail, pictureSize, error),
                      PictureLoadStatus::Loaded);
            EXPECT_EQ(pictureSize, shape);
            const QImage expected = MakeSquareThumbnail(whole, size);
            ASSERT_EQ(thumbnail.size(), expected.size());
            EXPECT_EQ(content(thumbnail), content(expected));
            // The smaller decode averages in the frequency domain: a smooth picture stays within
            // a few levels.
            EXPECT_LE(largestChannelDifference(thumbnail, expected), 6);
        }
    }
}

TEST_F(ThumbnailBatchTest, OtherKindsGiveTheVerySameSquare) {
    const QString file = put(QStringLiteral("coded.png"), QByteArray());
    ASSERT_TRUE(fixtures::positionCoded(QSize(300, 170), 3, 5, 60).save(file, "PNG"));
    QImage whole, thumbnail;
    QSize pictureSize;
    QString error;
    ASSERT_EQ(LoadPictureFile(file, whole, error), PictureLoadStatus::Loaded);
    ASSERT_EQ(LoadPictureThumbnail(file, 90, thumbnail, pictureSize, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(pictureSize, QSize(300, 170));
    EXPECT_EQ(thumbnail, MakeSquareThumbnail(whole, 90));
}

TEST_F(ThumbnailBatchTest, AScaledPictureIsPlacedByItsOwnSize) {
    // The square of a half-size copy, told the whole picture's size, matches the whole one's.
    const QImage whole = gradient(800, 450);
    const QImage half = whole.scaled(400, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage square = MakeSquareThumbnail(half, 60, whole.size());
    EXPECT_EQ(content(square), content(MakeSquareThumbnail(whole, 60)));
    EXPECT_EQ(content(MakeSquareThumbnail(QImage(), 60, whole.size())), QRect());
    EXPECT_EQ(content(MakeSquareThumbnail(half, 60, QSize())), QRect());
}

TEST_F(ThumbnailBatchTest, ManyThreadsGiveWhatOneGivesInOrder) {
    QStringList files;
    for (int i = 0; i < 24; ++i)
        files << jpeg(200 + 37 * i, 150 + 11 * i);
    files.insert(5, put(QStringLiteral("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 15)));
    files.insert(9, tmp.filePath(QStringLiteral("missing.jpg")));
    files.insert(13, put(QStringLiteral("notes.txt"), QByteArray("text")));
    const std::vector<TPictureThumbnail> one = LoadPictureThumbnails(files, 60, 1);
    const std::vector<TPictureThumbnail> many = LoadPictureThumbnails(files, 60, 8);
    ASSERT_EQ(one.size(), static_cast<std::size_t>(files.size()));
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(files[static_cast<qsizetype>(i)].toStdString());
        EXPECT_EQ(many[i].Status, one[i].Status);
        EXPECT_EQ(many[i].Thumbnail, one[i].Thumbnail);
        EXPECT_EQ(many[i].PictureSize, one[i].PictureSize);
        EXPECT_EQ(many[i].ErrorText, one[i].ErrorText);
        EXPECT_EQ(many[i].CannotOpen, one[i].CannotOpen);
        // And each is what the single call makes of its file.
        QImage thumbnail;
        QSize pictureSize;
        QString error;
        if (one[i].CannotOpen) {
            EXPECT_THROW(
                LoadPictureThumbnail(files[static_cast<qsizetype>(i)], 60, thumbnail, pictureSize, error),
                EFOpenError);
            continue;
        }
        EXPECT_EQ(LoadPictureThumbnail(files[static_cast<qsizetype>(i)], 60, thumbnail, pictureSize, error),
                  one[i].Status);
        EXPECT_EQ(thumbnail, one[i].Thumbnail);
    }
    EXPECT_EQ(one[5].Status, PictureLoadStatus::Failed);
    EXPECT_FALSE(one[5].ErrorText.isEmpty());
    EXPECT_TRUE(one[9].CannotOpen);
    EXPECT_EQ(one[13].Status, PictureLoadStatus::NotAPicture);
    EXPECT_EQ(one[0].Status, PictureLoadStatus::Loaded);
    EXPECT_TRUE(LoadPictureThumbnails({}, 60).empty());
}

} // namespace
