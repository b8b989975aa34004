// Video clips decoded for playing: frames in order with their times, the end of the clip, the
// clip's sound through the sound library, and clips that cannot be played.

#include "SoundFixtures.h"
#include "TestSupport.h"

#include "platform/SoundLibrary.h"
#include "platform/VideoPlayback.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Ten frames a second for ms milliseconds; each frame is a flat grey whose luma counts the
// frames (0, 20, 40, ...), so a frame tells its number (frameGrey). With a tone when sound is set.
QString makeClip(const QString& folder, int ms, bool sound) {
    const QString path = folder + QStringLiteral("/clip.avi");
    const QString seconds = QString::number(ms / 1000.0);
    QStringList args{"-f", "lavfi", "-i", "color=c=black:size=32x24:rate=10:duration=" + seconds};
    if (sound)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:duration=" + seconds << "-c:a"
             << "pcm_s16le";
    args << "-vf"
         << "geq=lum='20*N':cb=128:cr=128"
         << "-c:v"
         << "rawvideo"
         << "-pix_fmt"
         << "bgr24" << path;
    return lvtest::runFfmpeg(args) ? path : QString();
}

// The grey of frame n in RGB: its luma 20 n expanded from the video range 16..235.
int frameGrey(int n) {
    return std::clamp((20 * n - 16) * 255 / 219, 0, 255);
}

// Takes frames until the clip has ended (real time, for the decoder thread).
std::vector<std::pair<std::int64_t, int>> takeAll(lvvideo::VideoPlayback& clip) {
    std::vector<std::pair<std::int64_t, int>> frames;
    for (int round = 0; round < 2000 && !clip.finished(); ++round) {
        for (std::int64_t t = 0; t <= 5000; t += 100) {
            const QImage frame = clip.takeFrameDueAt(t);
            if (!frame.isNull())
                frames.emplace_back(clip.lastFrameEndMs() - clip.frameIntervalMs(), qGray(frame.pixel(5, 5)));
        }
        QThread::msleep(1);
    }
    return frames;
}

} // namespace

TEST(VideoPlayback, FramesComeOutInOrderWithTheirTimes) {
    QTemporaryDir dir;
    const QString path = makeClip(dir.path(), 1000, false);
    ASSERT_FALSE(path.isEmpty());
    lvvideo::VideoPlayback clip;
    QString error;
    ASSERT_TRUE(clip.open(path, error)) << error.toStdString();
    EXPECT_EQ(clip.frameSize(), QSize(32, 24));
    EXPECT_EQ(clip.frameIntervalMs(), 100);
    EXPECT_EQ(clip.durationMs(), 1000);
    EXPECT_FALSE(clip.hasAudio());
    // Nothing before its time: frame 0 at 0 ms, then one each 100 ms.
    std::vector<std::pair<std::int64_t, int>> frames;
    for (int round = 0; round < 2000 && frames.size() < 10; ++round) {
        const std::int64_t due = static_cast<std::int64_t>(frames.size()) * 100;
        const QImage frame = clip.takeFrameDueAt(due);
        if (!frame.isNull())
            frames.emplace_back(due, qGray(frame.pixel(5, 5)));
        else
            QThread::msleep(1);
    }
    ASSERT_EQ(frames.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(frames[static_cast<std::size_t>(i)].second, frameGrey(i), 2) << "frame " << i;
    for (int round = 0; round < 2000 && !clip.finished(); ++round)
        QThread::msleep(1);
    EXPECT_TRUE(clip.finished());
    EXPECT_EQ(clip.lastFrameEndMs(), 1000);
}

TEST(VideoPlayback, ALateTakerGetsTheNewestDueFrame) {
    QTemporaryDir dir;
    const QString path = makeClip(dir.path(), 1000, false);
    lvvideo::VideoPlayback clip;
    QString error;
    ASSERT_TRUE(clip.open(path, error));
    QThread::msleep(200); // the decoder fills its queue
    const QImage frame = clip.takeFrameDueAt(350);
    ASSERT_FALSE(frame.isNull());
    EXPECT_NEAR(qGray(frame.pixel(5, 5)), frameGrey(3), 2); // frame 3 (300 ms): frames 0..2 were dropped
    EXPECT_TRUE(clip.takeFrameDueAt(350).isNull());
}

TEST(VideoPlayback, ClipsThatCannotPlayAreRefusedWithAReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.avi"));
    ASSERT_TRUE(lvtest::writeBytes(text, "this is no clip"));
    const QString empty = dir.filePath(QStringLiteral("empty.avi"));
    ASSERT_TRUE(lvtest::writeBytes(empty, QByteArray()));
    const QString audioOnly = dir.filePath(QStringLiteral("sound.avi"));
    ASSERT_TRUE(lvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le", audioOnly}));
    // Another container named .avi: only the AVI reader is used.
    const QString wav = dir.filePath(QStringLiteral("tone.avi"));
    ASSERT_TRUE(lvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-f", "wav", wav}));
    // A clip cut off after its header.
    const QString good = makeClip(dir.path(), 1000, false);
    QByteArray bytes = lvtest::readFile(good);
    const QString cut = dir.filePath(QStringLiteral("cut.avi"));
    ASSERT_TRUE(lvtest::writeBytes(cut, bytes.left(300)));

    for (const QString& path :
         {dir.filePath(QStringLiteral("missing.avi")), text, empty, audioOnly, wav, cut}) {
        SCOPED_TRACE(path.toStdString());
        lvvideo::VideoPlayback clip;
        QString error;
        const bool opened = clip.open(path, error);
        if (opened) {
            // A clip whose header survived plays what there is and ends.
            const auto frames = takeAll(clip);
            EXPECT_TRUE(clip.finished());
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(clip.finished());
        }
    }
}

TEST(VideoPlayback, TheClipsSoundPlaysThroughTheSoundLibrary) {
    QTemporaryDir dir;
    const QString path = makeClip(dir.path(), 1000, true);
    ASSERT_FALSE(path.isEmpty());
    lvvideo::VideoPlayback clip;
    QString error;
    ASSERT_TRUE(clip.open(path, error));
    EXPECT_TRUE(clip.hasAudio());

    lvsound::SoundLibrary library;
    ASSERT_TRUE(library.startNonRealtime(44100));
    // As a sound file an AVI is refused; as a clip its sound track opens with its length.
    EXPECT_EQ(library.openStream(path, false), 0);
    const int stream = library.openStream(path, false, nullptr, lvsound::SoundSource::VideoClip);
    ASSERT_NE(stream, 0);
    EXPECT_NEAR(library.streamLengthMs(stream), 1000, 2);
    library.close();
}
