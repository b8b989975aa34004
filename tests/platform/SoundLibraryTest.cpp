/*
 * Tests lvsound::SoundLibrary, mostly in non-real-time mode. There each update() mixes one block
 * of kUpdateFrames stereo frames and hands it to a tap; the fixture appends that block to mixed,
 * so tests can compare exact sample values. The tests rely on a block being 1024 frames (12 blocks
 * make 12288 frames). Fixture helpers open streams, play a channel to its end and find the last
 * non-zero frame. The cases cover decoded length, sample-accurate seeking, looping, volume,
 * summing with saturation, the channel limit, pause, stop, refusal of bad files and start/close
 * states. One test drives the real-time mode through SDL's dummy driver.
 */
#include "platform/SoundLibrary.h"
#include "platform/SoundDecoder.h"
#include "support/SoundFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using lvsound::SoundLibrary;

namespace {

// Mix rate used for every non-real-time test; all frame and millisecond conversions below use it.
constexpr int kRate = 44100;

// Position-coded samples: frame i holds (i mod 20000) on the left and its negative on the
// right, so that any frame read back names its own place in the file.
std::vector<std::int16_t> codedFrames(int frames) {
    // Interleaved stereo, two samples per frame. Frame 3 is {3, -3}, and the values wrap at 20000,
    // which stays inside the int16 range.
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<std::int16_t>(i % 20000));
        s.push_back(static_cast<std::int16_t>(-(i % 20000)));
    }
    return s;
}

std::vector<std::int16_t> constantFrames(int frames, std::int16_t value) {
    // Two samples per frame, hence frames * 2 entries, all equal to value.
    return std::vector<std::int16_t>(std::size_t(frames) * 2, value);
}

class NonRealtimeSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(lib.startNonRealtime(kRate));
        // The tap gets a pointer to interleaved samples and a frame count, so 2 * frames samples
        // are appended.
        lib.setMixTap(
            [this](const std::int16_t* s, int frames) { mixed.insert(mixed.end(), s, s + 2 * frames); });
    }

    QString path(const QString& name) const { return dir.path() + '/' + name; }

    int open(const QString& file, bool loop = false) {
        QString error;
        // A stream handle of 0 means failure, with the reason in error. EXPECT rather than ASSERT
        // lets the calling test go on and report more.
        const int stream = lib.openStream(file, loop, &error);
        EXPECT_NE(stream, 0) << file.toStdString() << ": " << error.toStdString();
        return stream;
    }

    void updates(int blocks) {
        // A fatal assertion in a void helper only leaves the helper; the calling test keeps
        // running.
        for (int i = 0; i < blocks; ++i)
            ASSERT_TRUE(lib.update());
    }

    // Mixes until the channel has played out; returns the frames mixed meanwhile.
    std::int64_t playOut(int channel) {
        const std::size_t before = mixed.size();
        // The cap of 100000 updates stops a channel that never ends from hanging the test.
        for (int i = 0; i < 100000 && lib.isPlaying(channel); ++i)
            lib.update();
        EXPECT_FALSE(lib.isPlaying(channel));
        // The difference is in samples; halving it gives stereo frames.
        return std::int64_t(mixed.size() - before) / 2;
    }

    // Frames mixed until the stream's last audible (non-zero) frame.
    static std::int64_t lastSoundingFrame(const std::vector<std::int16_t>& s) {
        // Scans backwards. For samples {0,0,5,0,0,0} the first non-zero sample from the end is
        // index 2, giving 2/2+1 = 2 frames.
        for (std::size_t i = s.size(); i > 0; --i)
            if (s[i - 1] != 0)
                return std::int64_t(i - 1) / 2 + 1;
        return 0;
    }

    QTemporaryDir dir;
    SoundLibrary lib;
    std::vector<std::int16_t> mixed;
};

TEST_F(NonRealtimeSound, LengthIsTheTimeTheStreamPlays) {
    // The length must be what the decoder delivers, not an estimate: the end watch of a track
    // waits for the position to reach it. Files with encoder delay information (MP3 from LAME,
    // Vorbis) and lossless files are exactly 2000 ms; an MP3 without its information header
    // (where a bit-rate estimate goes wrong) and WMA are whatever they decode to.
    struct Case {
        QString file;
        // -1 marks files whose decoded length cannot be known in advance, so only agreement with
        // the time played is checked.
        int exactMs; // -1: only "equal to the time played"
    };
    std::vector<Case> cases;
    for (const lvtest::SoundFormat& f : lvtest::toneFormats())
        cases.push_back({lvtest::makeTone(dir.path(), QStringLiteral("tone"), f, 2000),
                         QLatin1String(f.extension) == QLatin1String("wma") ? -1 : 2000});
    cases.push_back(
        {lvtest::makeTone(dir.path(), QStringLiteral("stereo"), lvtest::toneFormats()[1], 2000, 2), 2000});
    cases.push_back({lvtest::makeTone(dir.path(), QStringLiteral("noheader"),
                                      {"mp3", {"-c:a", "libmp3lame", "-q:a", "6", "-write_xing", "0"}}, 2000),
                     -1});
    // A 22050 Hz source checks that resampling to 44100 keeps the length at 2000 ms.
    ASSERT_TRUE(lvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2",
                                   "-c:a", "pcm_s16le", path("low.wav")}));
    cases.push_back({path("low.wav"), 2000});
    ASSERT_TRUE(lvtest::writeBytes(path("note.mid"), lvtest::midiNote(1000, 2000)));
    cases.push_back({path("note.mid"), 2000});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_FALSE(c.file.isEmpty());
        QString error;
        const auto decoder = lvsound::openSoundDecoder(c.file, kRate, error);
        ASSERT_TRUE(decoder) << error.toStdString();
        std::vector<std::int16_t> block(2 * 4096);
        std::int64_t frames = 0;
        // Decodes in blocks of 4096 frames until read returns 0, counting every frame delivered.
        while (const int n = decoder->read(block.data(), 4096))
            frames += n;
        const std::int64_t length = decoder->lengthMs();
        if (c.exactMs >= 0) {
            EXPECT_EQ(length, c.exactMs);
        }
        // The reported length must be within 1 ms of the time the decoded frames actually take.
        EXPECT_NEAR(double(lvsound::msFromFrames(frames, kRate)), double(length), 1.0);
        const int stream = open(c.file);
        // The library must report the same length for the stream as the decoder did.
        EXPECT_EQ(lib.streamLengthMs(stream), length);
        lib.closeStream(stream);
    }
}

TEST_F(NonRealtimeSound, SetPositionIsSampleAccurate) {
    // A tone that starts after 1000 ms of silence. After a jump to 1234 ms the next block must
    // hold exactly the frames a straight play gives there.
    const std::vector<lvtest::SoundFormat> formats = lvtest::toneFormats();
    // Only the first three formats are used, since they decode identically after a jump.
    for (int f = 0; f < 3; ++f) { // WAV, MP3, OGG decode identically after a jump
        const lvtest::SoundFormat& format = formats[std::size_t(f)];
        SCOPED_TRACE(format.extension);
        const QString file = lvtest::makeTone(dir.path(), QStringLiteral("late"), format, 3000, 1, 1000);
        const int stream = open(file);
        // The first play runs straight to the end to record the reference samples.
        int channel = lib.playStream(stream, false);
        mixed.clear();
        playOut(channel);
        const std::vector<std::int16_t> straight = mixed;

        // The second argument true starts the channel paused, so the jump happens before any block
        // is mixed.
        channel = lib.playStream(stream, true);
        ASSERT_TRUE(lib.setStreamTimeMs(stream, 1234));
        EXPECT_EQ(lib.streamTimeMs(stream), 1234);
        lib.setPaused(channel, false);
        mixed.clear();
        updates(1);
        const std::int64_t at = lvsound::framesFromMs(1234, kRate);
        // The reference must reach one full block past the jump point, or the slice below would
        // run off its end.
        ASSERT_GE(straight.size(), std::size_t(2 * (at + SoundLibrary::kUpdateFrames)));
        const std::vector<std::int16_t> expected(straight.begin() + 2 * at,
                                                 straight.begin() + 2 * (at + SoundLibrary::kUpdateFrames));
        EXPECT_EQ(mixed, expected);
        // After one block, the position has advanced by exactly kUpdateFrames frames.
        EXPECT_EQ(lib.streamTimeMs(stream), lvsound::msFromFrames(at + SoundLibrary::kUpdateFrames, kRate));
        lib.closeStream(stream);
    }
}

TEST_F(NonRealtimeSound, WmaAndMidiPositionsFollowSetPosition) {
    const QString wma = lvtest::makeTone(dir.path(), QStringLiteral("tone"), lvtest::toneFormats()[3], 3000);
    ASSERT_TRUE(lvtest::writeBytes(path("note.mid"), lvtest::midiNote(2000, 3000)));
    for (const QString& file : {wma, path("note.mid")}) {
        SCOPED_TRACE(file.toStdString());
        const int stream = open(file);
        const int channel = lib.playStream(stream, false);
        ASSERT_TRUE(lib.setStreamTimeMs(stream, 2500));
        EXPECT_EQ(lib.streamTimeMs(stream), 2500);
        mixed.clear();
        updates(4);
        // Four updates of 1024 frames add 4096 frames past the 2500 ms jump point.
        EXPECT_EQ(lib.streamTimeMs(stream),
                  lvsound::msFromFrames(lvsound::framesFromMs(2500, kRate) + 4096, kRate));
        EXPECT_GT(lastSoundingFrame(mixed), 0) << "sound continues after the jump";
        const std::int64_t rest = playOut(channel);
        // The rest should last the length minus 2500 ms minus the 4096 frames already mixed (4096
        // / 44100 is about 93 ms), within 25 ms.
        EXPECT_NEAR(double(lvsound::msFromFrames(rest, kRate)), lib.streamLengthMs(stream) - 2500.0 - 93,
                    25.0);
    }
}

TEST_F(NonRealtimeSound, MidiPlaysItsNotes) {
    ASSERT_TRUE(lvtest::writeBytes(path("note.mid"), lvtest::midiNote(1000, 1500)));
    const int stream = open(path("note.mid"));
    EXPECT_EQ(lib.streamLengthMs(stream), 1500);
    const int channel = lib.playStream(stream, false);
    mixed.clear();
    updates(20); // 464 ms, all inside the note
    int loudest = 0;
    for (std::int16_t s : mixed)
        loudest = std::max(loudest, std::abs(int(s)));
    // A peak above 500 shows that the synthesiser produced sound, not silence.
    EXPECT_GT(loudest, 500) << "the synthesiser played the note";
    playOut(channel);
    // After playing out, the position equals the stream length.
    EXPECT_EQ(lib.streamTimeMs(stream), 1500);
}

TEST_F(NonRealtimeSound, EndOfStreamFreesTheChannelAndReplaysFromTheStart) {
    const int frames = 22050; // 500 ms
    const int stream = open(lvtest::writeWav(path("coded.wav"), codedFrames(frames)));
    const int channel = lib.playStream(stream, false);
    mixed.clear();
    // At least all frames are mixed; the last block may be padded with silence.
    EXPECT_EQ(playOut(channel) >= frames, true);
    // Frame 0 is silent, but frame 22049 holds 2049, so the last audible frame lands exactly at
    // 22050: every frame played, then silence.
    EXPECT_EQ(lastSoundingFrame(mixed), frames);
    EXPECT_GE(lib.streamTimeMs(stream), 500);
    // The old channel handle is dead even though a new play reuses the slot.
    EXPECT_EQ(lib.volume(channel), -1);
    const int again = lib.playStream(stream, false);
    ASSERT_GT(again, 0);
    // A new play hands out a different handle, so the old one cannot control it; setVolume through
    // the old handle fails.
    EXPECT_NE(again, channel);
    EXPECT_FALSE(lib.setVolume(channel, 10));
    EXPECT_EQ(lib.streamTimeMs(stream), 0);
    mixed.clear();
    updates(1);
    // The first three frames are 0, 1 and 2 with their negatives, so the replay started from frame
    // 0.
    EXPECT_EQ(std::vector<std::int16_t>(mixed.begin(), mixed.begin() + 6),
              (std::vector<std::int16_t>{0, 0, 1, -1, 2, -2}));
}

TEST_F(NonRealtimeSound, LoopWrapsToTheStartAndCanBeSwitchedOffWhilePlaying) {
    const int frames = 5000; // shorter than one mixed block
    const int stream = open(lvtest::writeWav(path("coded.wav"), codedFrames(frames)), true);
    const int channel = lib.playStream(stream, false);
    mixed.clear();
    updates(12); // 12288 frames: two wraps
    // Looping keeps every block full: no silence is mixed at the wrap.
    ASSERT_EQ(mixed.size(), std::size_t(2 * 12 * SoundLibrary::kUpdateFrames));
    for (std::size_t i = 0; i < mixed.size() / 2; ++i)
        ASSERT_EQ(mixed[2 * i], std::int16_t(i % frames)) << "frame " << i;
    EXPECT_TRUE(lib.isPlaying(channel));
    // 12288 frames mod 5000 leaves the position 2288 frames into the third pass.
    EXPECT_EQ(lib.streamTimeMs(stream), lvsound::msFromFrames(12 * 1024 % frames, kRate));

    // Switched off in the third pass: that pass plays to its end, then the stream stops.
    ASSERT_TRUE(lib.setLoopMode(channel, false));
    const std::int64_t played = 12 * 1024 + playOut(channel);
    // The third pass ends at frame 15000, whose last frame holds 4999, and nothing after it
    // sounds.
    EXPECT_EQ(lastSoundingFrame(mixed), 3 * frames);
    EXPECT_GE(played, 3 * frames);
    EXPECT_GE(lib.streamTimeMs(stream), lib.streamLengthMs(stream));
}

TEST_F(NonRealtimeSound, LoopSwitchedOnAfterTheDecoderReachedTheEnd) {
    const int frames = 3000;
    const int stream = open(lvtest::writeWav(path("coded.wav"), codedFrames(frames)));
    const int channel = lib.playStream(stream, false);
    mixed.clear();
    // Only 3000 frames, so one update leaves the decoder at the end of the file before looping is
    // switched on.
    updates(1); // the worker has decoded the whole (short) file by now
    ASSERT_TRUE(lib.setLoopMode(channel, true));
    updates(5);
    // The wrap stays seamless even though looping was switched on after decoding finished.
    for (std::size_t i = 0; i < mixed.size() / 2; ++i)
        ASSERT_EQ(mixed[2 * i], std::int16_t(i % frames)) << "frame " << i;
    EXPECT_TRUE(lib.isPlaying(channel));
}

TEST_F(NonRealtimeSound, VolumeScalesSamplesLinearly) {
    const std::vector<std::int16_t> source = codedFrames(3000);
    const int stream = open(lvtest::writeWav(path("coded.wav"), source));
    const struct {
        int set;
        int effective;
    } cases[] = {{255, 255}, {128, 128}, {1, 1}, {0, 0}, {256, 255}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const int channel = lib.playStream(stream, true);
        // The channel starts paused, so the rewind and the new volume both take effect before any
        // sample is mixed.
        ASSERT_TRUE(lib.setStreamTimeMs(stream, 0));
        ASSERT_TRUE(lib.setVolume(channel, c.set));
        EXPECT_EQ(lib.volume(channel), c.effective);
        lib.setPaused(channel, false);
        mixed.clear();
        updates(1);
        for (std::size_t i = 0; i < mixed.size(); ++i)
            ASSERT_EQ(mixed[i], source[i] * c.effective / 255) << "sample " << i;
        // Stopping frees the channel before the next case plays the same stream again.
        lib.stopStream(stream);
    }
}

TEST_F(NonRealtimeSound, StreamsAreSummedAndSaturated) {
    const struct {
        std::int16_t a, b, sum;
    } cases[] = {{1000, -300, 700}, {20000, 20000, 32767}, {-20000, -20000, -32768}};
    for (const auto& c : cases) {
        const int sa = open(lvtest::writeWav(path("a.wav"), constantFrames(4000, c.a)));
        const int sb = open(lvtest::writeWav(path("b.wav"), constantFrames(4000, c.b)));
        lib.playStream(sa, false);
        lib.playStream(sb, false);
        mixed.clear();
        updates(2);
        // Two blocks are 2048 frames. Both files hold 4000 frames, so every mixed sample is the
        // sum.
        EXPECT_EQ(mixed, constantFrames(2048, c.sum)) << c.a << " + " << c.b;
        lib.closeStream(sa);
        lib.closeStream(sb);
    }
}

// mixBuffers adds src scaled by volume / 255 into dest for each sample. One frame means two
// samples.
TEST(SoundMixBuffers, AddsScaledAndSaturates) {
    const struct {
        std::int16_t dest, src;
        int volume;
        std::int16_t result;
    } cases[] = {
        {100, 200, 255, 300}, {30000, 30000, 255, 32767}, {-30000, -30000, 255, -32768},
        {0, 1000, 128, 501},  {0, -1000, 128, -501},      {500, 32767, 0, 500},
        {0, 255, 300, 255}, // volume clamped to 255
    };
    for (const auto& c : cases) {
        std::int16_t dest[2] = {c.dest, c.dest};
        const std::int16_t src[2] = {c.src, c.src};
        SoundLibrary::mixBuffers(dest, src, 1, c.volume);
        EXPECT_EQ(dest[0], c.result) << c.dest << " + " << c.src << " at " << c.volume;
        EXPECT_EQ(dest[1], c.result);
    }
}

TEST_F(NonRealtimeSound, ThirtyTwoChannelsThenAPlayFails) {
    const QString file = lvtest::writeWav(path("short.wav"), constantFrames(100, 1));
    std::vector<int> streams;
    // One stream more than there are channels; the spare one is played last.
    for (int i = 0; i < SoundLibrary::kNonRealtimeChannels + 1; ++i)
        streams.push_back(open(file));
    for (int i = 0; i < SoundLibrary::kNonRealtimeChannels; ++i)
        EXPECT_GT(lib.playStream(streams[std::size_t(i)], true), 0);
    EXPECT_EQ(lib.playStream(streams.back(), true), -1);
    // Stopping one stream frees a channel, and the refused stream can then play.
    lib.stopStream(streams[0]);
    EXPECT_GT(lib.playStream(streams.back(), true), 0);
}

TEST_F(NonRealtimeSound, PausedChannelHoldsItsPositionAndIsSilent) {
    const int stream = open(lvtest::writeWav(path("loud.wav"), constantFrames(44100, 1000)));
    const int channel = lib.playStream(stream, false);
    updates(3);
    const int at = lib.streamTimeMs(stream);
    lib.setPaused(channel, true);
    mixed.clear();
    updates(3);
    EXPECT_EQ(lib.streamTimeMs(stream), at);
    // While paused, the channel mixes only zeros but still counts as playing, and its position
    // stays put.
    EXPECT_EQ(mixed, constantFrames(3 * 1024, 0));
    EXPECT_TRUE(lib.isPlaying(channel));
    lib.setPaused(channel, false);
    updates(1);
    EXPECT_GT(lib.streamTimeMs(stream), at);
}

TEST_F(NonRealtimeSound, StopRewindsAndFreesTheChannel) {
    const int stream = open(lvtest::writeWav(path("coded.wav"), codedFrames(20000)));
    const int channel = lib.playStream(stream, false);
    updates(5);
    ASSERT_GT(lib.streamTimeMs(stream), 0);
    EXPECT_TRUE(lib.stopStream(stream));
    EXPECT_FALSE(lib.isPlaying(channel));
    EXPECT_EQ(lib.streamTimeMs(stream), 0);
    lib.playStream(stream, false);
    mixed.clear();
    updates(1);
    // mixed[2] is the left sample of frame 1, which is 1, so play restarted at frame 0 after the
    // stop.
    EXPECT_EQ(mixed[2], 1);
}

TEST_F(NonRealtimeSound, RefusesBadFilesWithAReason) {
    const QString good = lvtest::writeWav(path("good.wav"), codedFrames(44100));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray wav = goodFile.readAll();
    const QString mp3 = lvtest::makeTone(dir.path(), QStringLiteral("tone"), lvtest::toneFormats()[1], 1000);
    QFile mp3File(mp3);
    ASSERT_TRUE(mp3File.open(QIODevice::ReadOnly));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));

    const struct {
        const char* name;
        QByteArray content; // null: do not write (the name is a folder or missing)
    } cases[] = {
        {"missing.wav", QByteArray()},
        {"folder.wav", QByteArray()},
        {"empty.wav", QByteArray("")},
        {"header-cut.wav", wav.left(30)},
        {"no-samples.wav", wav.left(44)},
        {"cut.mp3", mp3File.read(200)},
        {"text.mp3", QByteArray("This is a letter, not a song.\n").repeated(50)},
        {"picture.ogg", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, '\x11')},
        // A play list dressed up as a sound must not make the decoder open another file.
        {"list.mp3", "#EXTM3U\n#EXTINF:1,\n" + good.toUtf8() + "\n"},
        {"concat.mp3", "ffconcat version 1.0\nfile '" + good.toUtf8() + "'\n"},
        {"broken.mid", QByteArray("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x40\0\x90", 24)},
        {"silent.mid", lvtest::midiFile(0, 480, {QByteArray::fromHex("00FF2F00")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.isNull()) {
            ASSERT_TRUE(lvtest::writeBytes(path(c.name), c.content));
        }
        QString error;
        // Every bad file gives handle 0 and a non-empty reason.
        EXPECT_EQ(lib.openStream(path(c.name), false, &error), 0);
        EXPECT_FALSE(error.isEmpty());
    }
    // The library is unharmed.
    const int stream = open(good);
    // 44100 frames at 44100 Hz is 1000 ms; refusing the bad files left the library working.
    EXPECT_EQ(lib.streamLengthMs(stream), 1000);
}

TEST_F(NonRealtimeSound, FileCutShortPlaysWhatItHas) {
    const QString good = lvtest::writeWav(path("good.wav"), codedFrames(44100));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 44 + 88200 bytes: at 4 bytes per stereo frame that is 22050 frames, 500 ms of samples.
    const QByteArray half = f.read(44 + 44100 * 2); // the header still promises one second
    ASSERT_TRUE(lvtest::writeBytes(path("half.wav"), half));
    const int stream = open(path("half.wav"));
    // The length comes from the samples present (500 ms), not from the one second the header
    // promises.
    EXPECT_EQ(lib.streamLengthMs(stream), 500);
    const int channel = lib.playStream(stream, false);
    mixed.clear();
    playOut(channel);
    // Every sample present is played, then the stream ends.
    EXPECT_EQ(lastSoundingFrame(mixed), 22050);
}

TEST(SoundLibraryStates, CallsFailCleanlyWhenNotStarted) {
    SoundLibrary lib;
    QString error;
    // Before any start, calls fail with error values (0, false, -1) instead of acting.
    EXPECT_EQ(lib.openStream(QStringLiteral("/nonexistent.wav"), false, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(lib.update());
    EXPECT_EQ(lib.playStream(1, false), -1);
    EXPECT_EQ(lib.streamTimeMs(1), -1);
    EXPECT_FALSE(lib.startNonRealtime(100)); // rate out of range
    EXPECT_TRUE(lib.startNonRealtime(48000));
    EXPECT_FALSE(lib.startNonRealtime(48000)); // already started
    EXPECT_FALSE(lib.start(800));
    // The failed start(800) left the rate chosen by the first start unchanged.
    EXPECT_EQ(lib.mixRate(), 48000);
    lib.close();
    EXPECT_FALSE(lib.isStarted());
}

TEST(SoundLibraryStates, CloseInvalidatesHandlesAndStopsWorkers) {
    QTemporaryDir dir;
    SoundLibrary lib;
    ASSERT_TRUE(lib.startNonRealtime(kRate));
    const QString file = lvtest::writeWav(dir.path() + "/a.wav", codedFrames(200000));
    const int stream = lib.openStream(file, true);
    const int channel = lib.playStream(stream, false);
    ASSERT_TRUE(lib.update());
    lib.close();
    // After close, the old stream handle is invalid.
    EXPECT_EQ(lib.streamLengthMs(stream), -1);
    EXPECT_FALSE(lib.isPlaying(channel));
    ASSERT_TRUE(lib.startNonRealtime(kRate));
    // It stays invalid after a new start, so handles from an earlier session are not reused.
    EXPECT_EQ(lib.streamLengthMs(stream), -1);
}

// The real-time mode on SDL's dummy driver, which pulls samples in real time.
TEST(RealtimeSound, PlaysTwoChannelsAndRefusesAThird) {
    QTemporaryDir dir;
    SoundLibrary lib;
    ASSERT_TRUE(lib.start(800)) << "SDL audio (SDL_AUDIODRIVER=dummy in tests)";
    // In real-time mode the mix rate reported here is 44100.
    EXPECT_EQ(lib.mixRate(), 44100);
    EXPECT_FALSE(lib.start(800));
    const QString file = lvtest::writeWav(dir.path() + "/a.wav", codedFrames(44100 * 5));
    const int a = lib.openStream(file, false);
    const int b = lib.openStream(file, false);
    const int c = lib.openStream(file, false);
    ASSERT_TRUE(a && b && c);
    const int ca = lib.playStream(a, false);
    EXPECT_GT(ca, 0);
    EXPECT_GT(lib.playStream(b, true), 0);
    // Two channels are already busy, so a third play is refused with -1.
    EXPECT_EQ(lib.playStream(c, false), -1);

    // The position advances with time (no timing is asserted, only progress).
    for (int i = 0; i < 500 && lib.streamTimeMs(a) < 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A fixed number of polls, at most about five seconds, so the test asserts progress but never
    // timing.
    EXPECT_GE(lib.streamTimeMs(a), 200);
    EXPECT_EQ(lib.streamTimeMs(b), 0) << "a paused channel stands still";

    lib.setPaused(ca, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a callback in flight ends
    const int held = lib.streamTimeMs(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The paused position must hold still across 200 ms of real time.
    EXPECT_EQ(lib.streamTimeMs(a), held);

    lib.close();
    // close returns the library to the not-started state, so start succeeds again.
    EXPECT_TRUE(lib.start(50)) << "starts again after a close";
}

} // namespace
