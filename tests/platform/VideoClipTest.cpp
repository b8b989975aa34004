// The first frame of a video clip, and the blue square with the failing step's text when the
// clip cannot give one. Clips are made by ffmpeg at test time.

#include "platform/VideoClip.h"
#include "PictureFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class VideoClipTest : public ::testing::Test {
protected:
    QString makeClip(const QString& name, const QStringList& codec,
                     const QString& source = "testsrc=size=64x48:rate=10") {
        const QString path = tmp.path() + QLatin1Char('/') + name;
        QStringList args{"-v", "error", "-f", "lavfi", "-i", source, "-t", "1"};
        args += codec;
        args << "-y" << path;
        EXPECT_TRUE(fixtures::run("ffmpeg", args)) << name.toStdString();
        return path;
    }
    static void expectBlueSquare(const QImage& picture) {
        ASSERT_EQ(picture.size(), QSize(60, 60));
        EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 255));
        EXPECT_EQ(picture.pixel(59, 59), qRgb(0, 0, 255));
    }
    QTemporaryDir tmp;
};

TEST_F(VideoClipTest, FirstFrameOfEveryCommonAviCodec) {
    const QStringList codecs[] = {{"-c:v", "mjpeg"},    {"-c:v", "msmpeg4v2"},
                                  {"-c:v", "mpeg4"},    {"-c:v", "rawvideo", "-pix_fmt", "bgr24"},
                                  {"-c:v", "msvideo1"}, {"-c:v", "cinepak"}};
    for (const QStringList& codec : codecs) {
        const QString clip = makeClip(codec[1] + ".avi", codec);
        QString error = "kept";
        const QImage frame = LoadAviThumbnail(clip, error);
        EXPECT_EQ(frame.size(), QSize(64, 48)) << codec[1].toStdString();
        EXPECT_EQ(error, QString("kept")) << codec[1].toStdString() << ": " << error.toStdString();
        EXPECT_EQ(frame.format(), QImage::Format_RGB32);
        EXPECT_EQ(qAlpha(frame.pixel(10, 10)), 255);
    }
}

TEST_F(VideoClipTest, FrameColoursSurviveTheConversion) {
    const QString clip =
        makeClip("red.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, "color=c=0xC81E3C:size=32x16:rate=5");
    QString error;
    const QImage frame = LoadAviThumbnail(clip, error);
    ASSERT_EQ(frame.size(), QSize(32, 16));
    // The test source is YUV: allow the rounding of its conversion.
    const QRgb p = frame.pixel(5, 5);
    EXPECT_NEAR(qRed(p), 0xC8, 3);
    EXPECT_NEAR(qGreen(p), 0x1E, 3);
    EXPECT_NEAR(qBlue(p), 0x3C, 3);
}

TEST_F(VideoClipTest, ClipsWithoutAFrameGiveTheBlueSquareAndTheStepsText) {
    const QString audioOnly = tmp.path() + "/audio.avi";
    ASSERT_TRUE(
        fixtures::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-y", audioOnly}));
    const QString good = makeClip("good.avi", {"-c:v", "mjpeg"});
    const QString truncated = tmp.path() + "/truncated.avi";
    fixtures::writeFile(truncated, fixtures::readFile(good).left(600));
    const QString notAvi = tmp.path() + "/picture.avi";
    fixtures::positionCoded().save(notAvi, "PNG");
    const QString empty = tmp.path() + "/empty.avi";
    fixtures::writeFile(empty, {});

    const struct {
        QString file;
        const char* text;
    } cases[] = {
        {audioOnly, kVideoNoVideoStream},
        {truncated, kVideoOpenFailed},
        {notAvi, kVideoOpenFailed},
        {empty, kVideoOpenFailed},
        {tmp.path() + "/missing.avi", kVideoOpenFailed},
    };
    for (const auto& c : cases) {
        QString error;
        expectBlueSquare(LoadAviThumbnail(c.file, error));
        EXPECT_EQ(error, QString::fromLatin1(c.text)) << c.file.toStdString();
    }
}

TEST_F(VideoClipTest, ClipWithDamagedFramesFallsBackWithTheFrameReadText) {
    // Keep the AVI structure and overwrite the compressed frames with a pattern.
    const QString good = makeClip("frames.avi", {"-c:v", "mjpeg"});
    QByteArray bytes = fixtures::readFile(good);
    const qsizetype movi = bytes.indexOf("movi");
    ASSERT_GT(movi, 0);
    for (qsizetype i = movi + 12; i < bytes.size() - 200; ++i)
        bytes[i] = static_cast<char>(0x5A);
    const QString damaged = tmp.path() + "/damaged.avi";
    fixtures::writeFile(damaged, bytes);
    QString error;
    const QImage picture = LoadAviThumbnail(damaged, error);
    // Either the demuxer gives up on the broken index or no frame decodes: a blue square with
    // a text from one of the steps, never a crash.
    expectBlueSquare(picture);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
