// lvtool video, run as the outside checks run it: a separate process on the offscreen platform
// with the screen pinned by tests/data/screen-1024x768.json.

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

// A show of two picture slides held 1500 ms each, the first with a sound on track A.
class LvToolVideo : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList pictures;
        for (const auto& [name, colour] : {std::pair{"one", Qt::darkGreen}, std::pair{"two", Qt::darkBlue}}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(colour);
            pictures << dir.filePath(QLatin1String(name) + QStringLiteral(".png"));
            ASSERT_TRUE(picture.save(pictures.back()));
        }
        const QString sound = lvtest::writeWav(dir.filePath(QStringLiteral("song.wav")),
                                               std::vector<std::int16_t>(44100 * 2 * 2, 1234));
        ASSERT_EQ(
            lvtool(QStringList{QStringLiteral("show"), QStringLiteral("add"), show} + pictures).exitCode, 0);
        const ToolRun set = lvtool({QStringLiteral("show"), QStringLiteral("set"), show,
                                    QStringLiteral("slides.0.Additional_Time=1500"),
                                    QStringLiteral("slides.1.Additional_Time=1500"),
                                    QStringLiteral("slides.0.transition.Milliseconds=500"),
                                    QStringLiteral("slides.1.transition.Milliseconds=500"),
                                    QStringLiteral("slides.0.soundA.FileName=") + sound,
                                    QStringLiteral("slides.0.soundA.Play_Sound=True")});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    }

    QTemporaryDir dir;
    QString show = dir.filePath(QStringLiteral("trip.sho"));
};

// An NTSC DVD video with its sound: 2 s of black and the two slides (1500 ms each, the last 19
// frames longer), both streams as long as each other.
TEST_F(LvToolVideo, WritesADvdVideoWithSound) {
    const QString out = dir.filePath(QStringLiteral("trip.mpg"));
    const ToolRun run = lvtool({QStringLiteral("video"), show, out, QStringLiteral("--mode"),
                                QStringLiteral("6"), QStringLiteral("--format"), QStringLiteral("mpeg"),
                                QStringLiteral("--standard"), QStringLiteral("ntsc")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("size\t720 x 480")) << run.out.toStdString();
    const lvtest::ProbedVideo probe = lvtest::probeVideo(out);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    const lvtest::ProbedStream* video = probe.first(QStringLiteral("video"));
    const lvtest::ProbedStream* audio = probe.first(QStringLiteral("audio"));
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "mpeg2video");
    EXPECT_EQ(video->frameRate, "30000/1001");
    EXPECT_EQ(audio->codec, "ac3");
    const double frame = 1001.0 / 30000.0;
    // 60 frames of black, 45 for each slide's 1500 ms and 19 more for the last.
    EXPECT_NEAR(video->spanSeconds, (60 + 45 + 45 + 19) * frame, 0.5 * frame);
    EXPECT_NEAR(audio->spanSeconds, video->spanSeconds, frame);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("trip.bmp")))); // the DVD menu's thumbnail
}

TEST_F(LvToolVideo, BadCommandLinesAndFailures) {
    const QString out = dir.filePath(QStringLiteral("v.mpg"));
    struct Case {
        QStringList args;
        int exit;
    };
    const Case cases[] = {
        {{"video", show, out, "--format", "mpeg"}, 2},                // no mode
        {{"video", show, out, "--mode", "9", "--format", "mpeg"}, 2}, // no such mode
        {{"video", show, out, "--mode", "1", "--format", "avi"}, 2},  // OUT says MPEG
        {{"video", show, out, "--mode", "7", "--format", "mpeg", "--standard", "ntsc"}, 2},
        {{"video", dir.filePath("none.sho"), out, "--mode", "1", "--format", "mpeg"}, 1},
        {{"video", show, dir.filePath("no/folder/v.mpg"), "--mode", "1", "--format", "mpeg"}, 1},
    };
    for (const Case& c : cases) {
        const ToolRun run = lvtool(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    }
    // Nothing was left behind by the failures.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.mpg*"}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
