// lvtool video-sound, run as the outside checks run it: a separate process on the offscreen
// platform with the screen pinned by tests/data/screen-1024x768.json.

#include "model/Slide.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

// A show of one picture slide held 3000 ms whose track A plays a stereo WAV of constant value
// 1234 from the end of its transition.
class LvToolVideoSound : public ::testing::Test {
protected:
    void SetUp() override {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = dir.filePath(QStringLiteral("pic.png"));
        ASSERT_TRUE(picture.save(path));
        const QString sound = lvtest::writeWav(dir.filePath(QStringLiteral("song.wav")),
                                               std::vector<std::int16_t>(44100 * 2 * 4, 1234));
        ASSERT_EQ(lvtool({QStringLiteral("show"), QStringLiteral("add"), show, path}).exitCode, 0);
        const ToolRun set = lvtool({QStringLiteral("show"), QStringLiteral("set"), show,
                                    QStringLiteral("slides.0.Additional_Time=3000"),
                                    QStringLiteral("slides.0.soundA.FileName=") + sound,
                                    QStringLiteral("slides.0.soundA.Play_Sound=True")});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    }

    QTemporaryDir dir;
    QString show = dir.filePath(QStringLiteral("trip.sho"));
    QString out = dir.filePath(QStringLiteral("trip.wav"));
};

// 2000 ms of black lead-in are silent; the slide's 3000 ms (transition and hold) follow, the
// sound playing from the end of the transition: 5000 ms of sound track in all, to the frame.
TEST_F(LvToolVideoSound, WritesLeadInAndTrack) {
    for (const auto& [standard, rate] : {std::pair{"pal", 44100}, std::pair{"ntsc", 48000}}) {
        SCOPED_TRACE(standard);
        const ToolRun run =
            lvtool({QStringLiteral("video-sound"), show, out, QStringLiteral("--standard"),
                    QLatin1String(standard), QStringLiteral("--rate"), QString::number(rate)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray wav = lvtest::readFile(out);
        ASSERT_GT(wav.size(), 44);
        std::uint32_t headerRate = 0;
        std::memcpy(&headerRate, wav.constData() + 24, 4);
        EXPECT_EQ(headerRate, std::uint32_t(rate));
        const qint64 frames = (wav.size() - 44) / 4;
        EXPECT_NEAR(double(frames), 5.0 * rate, rate / 1000.0 * 3) << "frames " << frames;
        std::vector<std::int16_t> values(std::size_t(wav.size() - 44) / 2);
        std::memcpy(values.data(), wav.constData() + 44, values.size() * 2);
        EXPECT_EQ(values[std::size_t(2 * rate * 2) - 1], 0) << "the lead-in is silent";
        EXPECT_EQ(values.back(), 1234);
    }
}

// A show file holding a fade time below zero (damaged, or edited by hand) makes its sound at the
// slide's volume at once: the command ends in a moment, as with any fade.
TEST_F(LvToolVideoSound, ADamagedFadeTimeIsAnImmediateChange) {
    const QString sound = lvtest::writeWav(dir.filePath(QStringLiteral("quiet.wav")),
                                           std::vector<std::int16_t>(44100 * 2, 2550));
    TSlideShow damaged;
    damaged.CurrentSize = QSize(1024, 768);
    TSlide* slide = TSlide::AddToShow(std::make_unique<TSlide>(&damaged), damaged, 0);
    slide->Duration = sdTimeElapsed;
    slide->Additional_Time = 1000;
    slide->TrackA.FileName = sound;
    slide->TrackA.Play_Sound = true;
    slide->TrackA.Volume = 6;
    slide->TrackA.FadeOption = foFadeUp;
    slide->TrackA.FadeTime = std::numeric_limits<std::int32_t>::min();
    const QString file = dir.filePath(QStringLiteral("damaged.sho"));
    ASSERT_TRUE(WriteShowFile(damaged, file, false, TShowScreen{QSize(1024, 768), 96, 96}).Ok());
    QElapsedTimer took;
    took.start();
    const ToolRun run = lvtool({QStringLiteral("video-sound"), file, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_LT(took.elapsed(), 30000);
    const QByteArray wav = lvtest::readFile(out);
    ASSERT_GT(wav.size(), 44);
    std::int16_t last = 0;
    std::memcpy(&last, wav.constData() + wav.size() - 2, 2);
    EXPECT_EQ(last, 60) << "2550 at volume 6";
}

// Eight hours of a looping sound make more than a WAV file holds: the command says so at once,
// before it has written gigabytes of sound to find out.
TEST_F(LvToolVideoSound, ASoundTrackTooLongForAWavFileFailsAtOnce) {
    const ToolRun set = lvtool({QStringLiteral("show"), QStringLiteral("set"), show,
                                QStringLiteral("slides.0.Additional_Time=28800000"),
                                QStringLiteral("slides.0.soundA.Loop=True")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    QElapsedTimer took;
    took.start();
    const ToolRun run = lvtool({QStringLiteral("video-sound"), show, out});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_TRUE(run.err.contains("The sound track is too long for a WAV file")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(LvToolVideoSound, BadInput) {
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder/out.wav"));
    const std::vector<std::pair<QStringList, int>> cases = {
        {{QStringLiteral("video-sound"), show}, 2},
        {{QStringLiteral("video-sound"), show, out, QStringLiteral("--standard"), QStringLiteral("secam")},
         2},
        {{QStringLiteral("video-sound"), show, out, QStringLiteral("--rate"), QStringLiteral("fast")}, 2},
        {{QStringLiteral("video-sound"), dir.filePath(QStringLiteral("none.sho")), out}, 1},
        {{QStringLiteral("video-sound"), show, unwritable}, 1},
    };
    const std::vector<ToolRun> runs = lvtest::runLvToolEach([&] {
        std::vector<QStringList> lines;
        for (const auto& c : cases)
            lines.push_back(c.first);
        return lines;
    }());
    ASSERT_EQ(runs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(runs[i].exitCode, cases[i].second) << cases[i].first.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    EXPECT_TRUE(runs.back().err.contains("out.wav")) << runs.back().err.toStdString();
}

} // namespace
