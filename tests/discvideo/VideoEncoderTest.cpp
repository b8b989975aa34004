// The video file layer: each container with its codecs, frame size, rate and sound as ffprobe
// reads them back, sound and picture of the same length, and no file left after a failure.

#include "discvideo/VideoEncoder.h"

#include "FileSizeLimit.h"
#include "SoundFixtures.h"
#include "VideoProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include <cmath>

namespace {

// While armed, av_packet_alloc fails for our own code (not FFmpeg's) on every thread after that
// thread's first call: a segment's encoder gets its working packet, and then no memory for the
// packets it keeps.
std::atomic<int> packetAllocsArmed{0};

bool calledFromThisProgram(const void* caller) {
    Dl_info mine{}, theirs{};
    return dladdr(reinterpret_cast<const void*>(&calledFromThisProgram), &mine) != 0 &&
           dladdr(caller, &theirs) != 0 && mine.dli_fbase == theirs.dli_fbase;
}

} // namespace

extern "C" AVPacket* av_packet_alloc() {
    using Alloc = AVPacket* (*)();
    static const auto real = reinterpret_cast<Alloc>(dlsym(RTLD_NEXT, "av_packet_alloc"));
    thread_local int armedAt = 0;
    thread_local int calls = 0;
    const int armed = packetAllocsArmed.load();
    if (armed != 0 && calledFromThisProgram(__builtin_return_address(0))) {
        if (armedAt != armed) {
            armedAt = armed;
            calls = 0;
        }
        if (calls++ > 0)
            return nullptr;
    }
    return real();
}

namespace {

QImage solidPicture(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A second of a rising tone pattern at `rate`, 16-bit stereo.
QString writeSineWave(const QString& path, int rate, int ms) {
    std::vector<std::int16_t> samples;
    const int frames = rate * ms / 1000;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        samples.push_back(v);
        samples.push_back(v);
    }
    return lvtest::writeWav(path, samples, 2, rate);
}

struct ContainerCase {
    const char* what;
    TVideoFormat format;
    const char* extension;
    const char* videoCodec;
    const char* audioCodec;
    QSize size;
    const char* rate;
};

TVideoFormat windowsMedia() {
    TVideoFormat f = DiscVideoFormat(1, TVideoStandard::Pal);
    ApplyWindowsMediaFormat(f);
    return f;
}

TVideoFormat avi() {
    TVideoFormat f = DiscVideoFormat(2, TVideoStandard::Ntsc);
    ApplyAviFormat(f);
    return f;
}

TVideoFormat fullScreenMpeg2() {
    TVideoFormat f = DiscVideoFormat(-1, TVideoStandard::Pal);
    f.Container = TVideoContainer::Mpeg2;
    SetVideoFrameSize(f, QSize(321, 199));
    return f;
}

TEST(VideoEncoderTest, EachContainerCarriesItsCodecsSizeRateAndSound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ContainerCase cases[] = {
        {"VCD NTSC",
         DiscVideoFormat(0, TVideoStandard::Ntsc),
         "mpg",
         "mpeg1video",
         "mp2",
         {352, 240},
         "30000/1001"},
        {"SVCD PAL", DiscVideoFormat(1, TVideoStandard::Pal), "mpg", "mpeg2video", "mp2", {480, 576}, "25/1"},
        {"DVD PAL", DiscVideoFormat(2, TVideoStandard::Pal), "mpg", "mpeg2video", "ac3", {720, 576}, "25/1"},
        {"MPEG-2, odd size made even", fullScreenMpeg2(), "mpg", "mpeg2video", "mp2", {320, 198}, "25/1"},
        {"AVI", avi(), "avi", "mpeg4", "mp2", {720, 480}, "30000/1001"},
        {"WMV", windowsMedia(), "wmv", "wmv2", "wmav2", {480, 576}, "25/1"},
    };
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString wave = writeSineWave(dir.filePath(QStringLiteral("%1.wav").arg(c.format.SampleRate)),
                                           c.format.SampleRate, 300);
        const QString path = dir.filePath(QStringLiteral("out.%1").arg(c.extension));
        QString error;
        auto encoder = TVideoEncoder::Open(c.format, path, wave, 0, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        // Pictures of another size are scaled; 3 + 1 (a repeat count of 0 still shows once) + 26.
        ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(200, 150), 0xFF000000u), 3, error))
            << error.toStdString();
        ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(200, 150), 0xFFFFFFFFu), 0, error));
        ASSERT_TRUE(encoder->WriteFrame(solidPicture(c.format.FrameSize, 0xFF3080C0u), 26, error));
        EXPECT_EQ(encoder->FramesWritten(), 30);
        ASSERT_TRUE(encoder->Finish(error)) << error.toStdString();

        const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        const lvtest::ProbedStream* video = probe.first("video");
        const lvtest::ProbedStream* audio = probe.first("audio");
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->codec, c.videoCodec);
        EXPECT_EQ(QSize(video->width, video->height), c.size);
        EXPECT_EQ(video->frameRate, c.rate);
        EXPECT_EQ(audio->codec, c.audioCodec);
        EXPECT_EQ(audio->sampleRate, c.format.SampleRate);
        EXPECT_EQ(video->packets, 30);
        // The sound lasts as long as the pictures (the tone was shorter: silence follows it).
        const double frame = double(c.format.RateDen) / c.format.RateNum;
        EXPECT_NEAR(audio->spanSeconds, video->spanSeconds, frame)
            << "audio " << audio->spanSeconds << " s, video " << video->spanSeconds << " s";
        if (c.format.FourByThree &&
            QString(c.videoCodec) == "mpeg2video") { // MPEG-1 keeps a nearby pixel shape
            EXPECT_EQ(video->displayAspect, "4:3");
        }
    }
}

// An AVI takes the encoder its codec id names; any other id keeps MPEG-4 part 2. A frame converted
// for one encoder's colour format is refused by another's, with no crash and no file left.
TEST(VideoEncoderTest, AnAviTakesTheEncoderItsCodecIdNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TVideoFormat mpeg4 = avi();
    mpeg4.VideoCodec = VideoCodecId("mpeg4");
    ASSERT_NE(mpeg4.VideoCodec, 0);
    TVideoFormat raw = avi();
    raw.VideoCodec = VideoCodecId("rawvideo");
    ASSERT_NE(raw.VideoCodec, 0);
    TVideoFormat notOffered = avi();
    notOffered.VideoCodec = VideoCodecId("png"); // an encoder there is, but not one for AVI here
    TVideoFormat unknown = avi();
    unknown.VideoCodec = 999999;
    const std::pair<const TVideoFormat*, const char*> names[] = {
        {&mpeg4, "mpeg4"}, {&raw, "rawvideo"}, {&notOffered, "mpeg4"}, {&unknown, "mpeg4"}};
    for (const auto& [format, name] : names)
        EXPECT_STREQ(VideoEncoderName(*format), name) << format->VideoCodec;
    // Outside AVI the codec id changes nothing.
    TVideoFormat dvd = DiscVideoFormat(2, TVideoStandard::Pal);
    dvd.VideoCodec = raw.VideoCodec;
    EXPECT_STREQ(VideoEncoderName(dvd), "mpeg2video");

    TVideoFrameConverter rawConverter(raw);
    TVideoFrame frame;
    QString error;
    ASSERT_TRUE(rawConverter.Convert(solidPicture(QSize(200, 150), 0xFF3080C0u), frame, error));
    const QString path = dir.filePath("mixed.avi");
    auto encoder = TVideoEncoder::Open(mpeg4, path, {}, 2, error);
    ASSERT_TRUE(encoder) << error.toStdString();
    EXPECT_FALSE(encoder->WriteFrame(frame, 3, error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    encoder.reset();
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.avi*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The raw frames fit the raw encoder.
    auto rawEncoder = TVideoEncoder::Open(raw, path, {}, 2, error);
    ASSERT_TRUE(rawEncoder) << error.toStdString();
    ASSERT_TRUE(rawEncoder->WriteFrame(frame, 3, error)) << error.toStdString();
    ASSERT_TRUE(rawEncoder->Finish(error)) << error.toStdString();
    const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
    ASSERT_TRUE(probe.ok && probe.first("video"));
    EXPECT_EQ(probe.first("video")->codec, "rawvideo");
    EXPECT_EQ(probe.first("video")->packets, 3);
}

TEST(VideoEncoderTest, ALongerSoundIsCutAtTheVideosEnd) {
    QTemporaryDir dir;
    const QString wave = writeSineWave(dir.filePath("long.wav"), 44100, 3000);
    const QString path = dir.filePath("short.mpg");
    QString error;
    auto encoder = TVideoEncoder::Open(DiscVideoFormat(0, TVideoStandard::Pal), path, wave, 2, error);
    ASSERT_TRUE(encoder) << error.toStdString();
    ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(352, 288), 0xFF808080u), 25, error));
    ASSERT_TRUE(encoder->Finish(error));
    const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
    ASSERT_TRUE(probe.ok && probe.first("audio") && probe.first("video"));
    EXPECT_NEAR(probe.first("audio")->spanSeconds, 1.0, 0.04);
    EXPECT_NEAR(probe.first("video")->spanSeconds, 1.0, 0.04);
}

TEST(VideoEncoderTest, FailuresNameTheFileAndLeaveNothing) {
    QTemporaryDir dir;
    const TVideoFormat dvd = DiscVideoFormat(2, TVideoStandard::Pal);
    QString error;
    // A folder that does not exist.
    const QString nowhere = dir.filePath("missing/out.mpg");
    EXPECT_FALSE(TVideoEncoder::Open(dvd, nowhere, {}, 0, error));
    EXPECT_TRUE(error.contains(nowhere)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));

    // A sound at the wrong rate, and a file that is no wave file: refused before any file is made.
    const QString target = dir.filePath("out.mpg");
    const QString at44 = writeSineWave(dir.filePath("44.wav"), 44100, 100);
    EXPECT_FALSE(TVideoEncoder::Open(dvd, target, at44, 0, error));
    EXPECT_TRUE(error.contains("48000")) << error.toStdString();
    const QString text = dir.filePath("text.wav");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a wave file at all, just text");
    f.close();
    EXPECT_FALSE(TVideoEncoder::Open(dvd, target, text, 0, error));
    EXPECT_TRUE(error.contains("not a wave file")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target));

    // Stopped halfway: the partial file goes, also when the encoder is simply let go.
    for (bool explicitly : {true, false}) {
        auto encoder = TVideoEncoder::Open(dvd, target, {}, 0, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(720, 576), 0xFF102030u), 30, error));
        EXPECT_EQ(QDir(dir.path()).entryList({"*.mpg*"}, QDir::Files | QDir::Hidden).size(), 1);
        if (explicitly)
            encoder->Abandon();
        else
            encoder.reset();
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.mpg*"}, QDir::Files | QDir::Hidden).isEmpty())
            << "explicitly " << explicitly;
    }
}

TEST(VideoEncoderTest, AFullDiscIsAClearErrorAndKeepsTheOlderVideo) {
    QTemporaryDir dir;
    const QString target = dir.filePath("full.mpg");
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older video");
    older.close();
    // A file size limit stands in for a full disc: writes beyond it fail ("File too large").
    QString error;
    bool failed = false;
    {
        const lvtest::TFileSizeLimit fullDisc(100000);
        auto encoder = TVideoEncoder::Open(DiscVideoFormat(2, TVideoStandard::Pal), target, {}, 0, error);
        failed = !encoder;
        for (int i = 0; encoder && i < 40 && !failed; ++i)
            failed =
                !encoder->WriteFrame(solidPicture(QSize(720, 576), 0xFF000000u + 0x050301u * i), 5, error);
        if (!failed)
            failed = !encoder->Finish(error);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(error.startsWith("Cannot write the video file " + target)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.mpg"});
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "an older video");
}

// Pictures converted beforehand, on other threads and in any order, make the same file as the
// same pictures handed to WriteFrame: the encoder's output depends on the pictures alone.
TEST(VideoEncoderTest, FramesConvertedOnOtherThreadsMakeTheSameFile) {
    QTemporaryDir dir;
    const TVideoFormat format = fullScreenMpeg2();
    // A gradient with a moving bar, at a size the scaler has to change, so that a conversion
    // done differently would show.
    const auto picture = [](int i) {
        QImage image(QSize(400, 300), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, (x + 13 * i) % 40 < 8 ? 255 : 30));
        return image;
    };
    constexpr int kPictures = 12;
    const QString direct = dir.filePath("direct.mpg");
    QString error;
    {
        auto encoder = TVideoEncoder::Open(format, direct, {}, 0, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        for (int i = 0; i < kPictures; ++i)
            ASSERT_TRUE(encoder->WriteFrame(picture(i), i % 3, error)) << error.toStdString();
        ASSERT_TRUE(encoder->Finish(error)) << error.toStdString();
    }

    // Three threads, each with its own converter, take every third picture, last one first.
    std::vector<TVideoFrame> frames(kPictures);
    std::vector<QString> errors(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            TVideoFrameConverter converter(format);
            for (int i = kPictures - 3 + t; i >= 0; i -= 3)
                if (!converter.Convert(picture(i), frames[static_cast<std::size_t>(i)], errors[t]))
                    return;
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const QString& e : errors)
        ASSERT_TRUE(e.isEmpty()) << e.toStdString();
    const QString converted = dir.filePath("converted.mpg");
    {
        auto encoder = TVideoEncoder::Open(format, converted, {}, 0, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        for (int i = 0; i < kPictures; ++i) {
            EXPECT_EQ(frames[static_cast<std::size_t>(i)].size(), format.FrameSize);
            ASSERT_TRUE(encoder->WriteFrame(frames[static_cast<std::size_t>(i)], i % 3, error))
                << error.toStdString();
        }
        ASSERT_TRUE(encoder->Finish(error)) << error.toStdString();
    }
    QFile a(direct), b(converted);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray first = a.readAll(), second = b.readAll();
    EXPECT_GT(first.size(), 1000);
    EXPECT_TRUE(first == second) << "sizes " << first.size() << " and " << second.size();
}

// A letterboxed picture converted from its middle rows alone (the black above and below never
// made) gives the frames its whole picture gives: the same file, byte for byte, for bands of
// several heights and places, the top and bottom edges included.
TEST(VideoEncoderTest, APictureConvertedFromItsRowsIsThePictureConvertedWhole) {
    QTemporaryDir dir;
    const TVideoFormat format = fullScreenMpeg2();
    const QSize whole(400, 300);
    struct Band {
        int top;
        int rows;
    };
    const Band bands[] = {{75, 150}, {40, 200}, {0, 120}, {180, 120}, {1, 297}, {0, 300}};
    // A moving bar over a gradient, on black at the sides as a letterbox lays it.
    const auto rowsOf = [&](int i, int rows) {
        QImage image(QSize(whole.width(), rows), QImage::Format_RGB32);
        image.fill(Qt::black);
        for (int y = 0; y < rows; ++y)
            for (int x = 30; x < whole.width() - 30; ++x)
                image.setPixel(x, y,
                               qRgb(x * 255 / 400, (y * 7 + i) & 255, (x + 13 * i) % 40 < 8 ? 255 : 30));
        return image;
    };
    std::vector<TVideoFrame> fromWhole, fromRows;
    QString error;
    TVideoFrameConverter wholeConverter(format), rowsConverter(format);
    for (std::size_t i = 0; i < std::size(bands); ++i) {
        const Band& band = bands[i];
        const QImage rows = rowsOf(static_cast<int>(i), band.rows);
        QImage picture(whole, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int y = 0; y < band.rows; ++y)
            std::memcpy(picture.scanLine(band.top + y), rows.constScanLine(y),
                        static_cast<std::size_t>(rows.bytesPerLine()));
        fromWhole.emplace_back();
        fromRows.emplace_back();
        ASSERT_TRUE(wholeConverter.Convert(picture, fromWhole.back(), error)) << error.toStdString();
        ASSERT_TRUE(rowsConverter.ConvertRows(rows, band.top, whole.height(), fromRows.back(), error))
            << error.toStdString();
    }
    // A band that does not fit in the picture is refused.
    TVideoFrame refused;
    EXPECT_FALSE(rowsConverter.ConvertRows(rowsOf(0, 100), 250, whole.height(), refused, error));
    EXPECT_FALSE(rowsConverter.ConvertRows(rowsOf(0, 100), -1, whole.height(), refused, error));

    const auto encode = [&](const std::vector<TVideoFrame>& frames, const QString& path) {
        auto encoder = TVideoEncoder::Open(format, path, {}, 1, error);
        EXPECT_TRUE(encoder) << error.toStdString();
        if (!encoder)
            return QByteArray();
        for (const TVideoFrame& frame : frames)
            EXPECT_TRUE(encoder->WriteFrame(frame, 1, error)) << error.toStdString();
        EXPECT_TRUE(encoder->Finish(error)) << error.toStdString();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray a = encode(fromWhole, dir.filePath("whole.mpg"));
    const QByteArray b = encode(fromRows, dir.filePath("rows.mpg"));
    EXPECT_GT(a.size(), 1000);
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
}

// A frame converted for another size, or none at all, is refused with the file's name; the
// encoder goes on with good frames.
TEST(VideoEncoderTest, AFrameOfTheWrongSizeIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sizes.mpg");
    TVideoFormat other = fullScreenMpeg2();
    SetVideoFrameSize(other, QSize(64, 48));
    TVideoFrame small, none;
    QString error;
    ASSERT_TRUE(TVideoFrameConverter(other).Convert(solidPicture(QSize(80, 60), 0xFF405060u), small, error));
    EXPECT_EQ(small.size(), QSize(64, 48));
    EXPECT_TRUE(none.isNull());

    auto encoder = TVideoEncoder::Open(fullScreenMpeg2(), path, {}, 0, error);
    ASSERT_TRUE(encoder) << error.toStdString();
    for (const TVideoFrame* frame : {&small, &none}) {
        error.clear();
        EXPECT_FALSE(encoder->WriteFrame(*frame, 1, error));
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
    EXPECT_EQ(encoder->FramesWritten(), 0);
    ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(80, 60), 0xFF405060u), 2, error));
    ASSERT_TRUE(encoder->Finish(error)) << error.toStdString();
    EXPECT_EQ(encoder->FramesWritten(), 2);
}

// The mean luminance of each frame of path's video as ffmpeg decodes it, in display order; what
// the decoder complained of goes to `complaints`.
std::vector<int> decodedLevels(const QString& path, QString& complaints) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-s", "16x16", "-"});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    complaints = QString::fromUtf8(ffmpeg.readAllStandardError());
    std::vector<int> levels;
    for (qsizetype at = 0; at + 256 <= raw.size(); at += 256) {
        int sum = 0;
        for (qsizetype i = 0; i < 256; ++i)
            sum += static_cast<unsigned char>(raw[at + i]);
        levels.push_back(sum / 256);
    }
    return levels;
}

// A fixed-quantiser MPEG-2 stream is encoded in segments on several cores: the file holds every
// frame once, in order, with the sound as long as the pictures, whether one encoder or several
// made it; records whose repeats run across a segment's end are split there. Stopping with
// segments still being encoded leaves no file. (Every file is encoded before ffprobe and ffmpeg
// read them: ThreadSanitizer loses track of mutexes in threads started after the process ran
// another program, and would report the segment workers' hand-offs as races.)
TEST(VideoEncoderTest, SegmentsEncodedOnSeveralCoresMakeOneStreamInOrder) {
    QTemporaryDir dir;
    const TVideoFormat format = fullScreenMpeg2(); // 25 frames a second, a group of 15 frames
    const QString wave = writeSineWave(dir.filePath("tone.wav"), 44100, 4000);
    // Picture k is grey at 40 + 12 k and shows for 7 frames: 11 pictures, 77 frames.
    constexpr int kPictures = 11, kRepeats = 7;
    const auto level = [](int k) { return 40 + 12 * k; };
    const int threadCounts[] = {1, 4};
    for (int threads : threadCounts) {
        SCOPED_TRACE(threads);
        const QString path = dir.filePath(QStringLiteral("threads%1.mpg").arg(threads));
        QString error;
        auto encoder = TVideoEncoder::Open(format, path, wave, threads, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        for (int k = 0; k < kPictures; ++k)
            ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(400, 300), qRgb(level(k), level(k), level(k))),
                                            kRepeats, error))
                << error.toStdString();
        EXPECT_EQ(encoder->FramesWritten(), kPictures * kRepeats);
        ASSERT_TRUE(encoder->Finish(error)) << error.toStdString();
    }

    const QString stopped = dir.filePath("stopped.mpg");
    {
        QString error;
        auto encoder = TVideoEncoder::Open(format, stopped, {}, 4, error);
        ASSERT_TRUE(encoder) << error.toStdString();
        for (int k = 0; k < 40; ++k)
            ASSERT_TRUE(encoder->WriteFrame(solidPicture(QSize(400, 300), qRgb(k * 6, 90, 90)), 1, error));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*stopped*"}, QDir::Files | QDir::Hidden).isEmpty());

    for (int threads : threadCounts) {
        SCOPED_TRACE(threads);
        const QString path = dir.filePath(QStringLiteral("threads%1.mpg").arg(threads));
        const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
        ASSERT_TRUE(probe.ok && probe.first("video") && probe.first("audio")) << probe.error.toStdString();
        EXPECT_EQ(probe.first("video")->packets, kPictures * kRepeats);
        EXPECT_NEAR(probe.first("video")->spanSeconds, kPictures * kRepeats / 25.0, 0.001);
        EXPECT_NEAR(probe.first("audio")->spanSeconds, kPictures * kRepeats / 25.0, 0.04);
        QString complaints;
        const std::vector<int> levels = decodedLevels(path, complaints);
        EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
        ASSERT_EQ(levels.size(), std::size_t{kPictures * kRepeats});
        for (std::size_t n = 0; n < levels.size(); ++n)
            ASSERT_NEAR(levels[n], level(static_cast<int>(n) / kRepeats), 3) << "frame " << n;
    }
}

// Out of memory for the packets a segment keeps: the encoding fails with a message naming the
// file, and no file is left.
TEST(VideoEncoderTest, NoMemoryForASegmentsPacketsFailsTheVideo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nomemory.mpg");
    QString error;
    auto encoder = TVideoEncoder::Open(fullScreenMpeg2(), path, {}, 4, error);
    ASSERT_TRUE(encoder) << error.toStdString();
    static int arming = 0;
    packetAllocsArmed = ++arming;
    bool written = true;
    for (int k = 0; k < 40 && written; ++k)
        written = encoder->WriteFrame(solidPicture(QSize(400, 300), qRgb(k * 6, 90, 90)), 1, error);
    if (written)
        written = encoder->Finish(error);
    packetAllocsArmed = 0;
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(path) && error.contains("memory", Qt::CaseInsensitive)) << error.toStdString();
    encoder.reset();
    EXPECT_TRUE(QDir(dir.path()).entryList({"*nomemory*"}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
