// The sound track of a generated video: the counting pass's bookkeeping, the envelopes laid over
// rendered sounds, the mix into one WAV file and what bad input does to it. Sounds are WAV files
// of constant samples written by the tests, so every output value can be predicted.

#include "distribution/VideoSound.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/SoundLibrary.h"
#include "support/FileSizeLimit.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>

namespace {

constexpr int kRate = 44100;
constexpr double kPal = 40.0; // ms per frame

// A stereo WAV of ms milliseconds whose every sample is value.
QString constantSound(const QTemporaryDir& dir, const QString& name, int ms, std::int16_t value) {
    const std::vector<std::int16_t> samples(std::size_t(kRate) * ms / 1000 * 2, value);
    return lvtest::writeWav(dir.filePath(name), samples, 2, kRate);
}

TSlide& addSlide(TSlideShow& show, int holdMs) {
    TSlideList& slides = show.Slides();
    auto slide = std::make_unique<TSlide>(&show);
    slide->Duration = sdTimeElapsed;
    slide->Additional_Time = holdMs;
    return *slides.Insert(slides.Count(), QStringLiteral("slide"), std::move(slide));
}

void playOn(TSlideSound& track, const QString& file, int volume = 255, TFadeOption fade = foNone,
            int fadeMs = 0) {
    track.FileName = file;
    track.Play_Sound = true;
    track.Volume = std::uint16_t(volume);
    track.FadeOption = fade;
    track.FadeTime = fadeMs;
}

struct Wav {
    QByteArray header;
    std::vector<std::int16_t> values; // the data, 16-bit values of both channels
    qint64 size = 0;
};

Wav readWav(const QString& path) {
    const QByteArray bytes = lvtest::readFile(path);
    Wav wav;
    wav.size = bytes.size();
    wav.header = bytes.left(44);
    wav.values.resize(std::size_t(std::max<qsizetype>(bytes.size() - 44, 0) / 2));
    if (!wav.values.empty())
        std::memcpy(wav.values.data(), bytes.constData() + 44, wav.values.size() * 2);
    return wav;
}

std::uint32_t le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// The value a sample of `value` has after the envelope's volume w.
std::int16_t scaled(std::int16_t value, int w) {
    return w >= 255 ? value : std::int16_t(std::nearbyint(value * (w / 255.0)));
}

class VideoSound : public ::testing::Test {
protected:
    TVideoSoundOutcome write(TSlideShow& show, std::vector<int> frames = {}) {
        return WriteShowVideoSound(show, frames, kPal, 0, kRate, wavPath);
    }

    QTemporaryDir dir;
    QString wavPath = dir.filePath(QStringLiteral("out.wav"));
};

TEST_F(VideoSound, ShowWithoutSoundGetsHeaderAndSilentPiece) {
    TSlideShow show;
    addSlide(show, 3000);
    addSlide(show, 2000);
    const TVideoSoundOutcome outcome = WriteShowVideoSound(show, {25, 25}, kPal, 50, kRate, wavPath);
    ASSERT_EQ(outcome.Result, TVideoSoundResult::Written) << outcome.Error.toStdString();
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.size, 44 + 16384);
    // The header, field by field: RIFF size, format, channels, rate, byte rate, alignment, bits,
    // data size.
    EXPECT_EQ(wav.header.left(4), "RIFF");
    EXPECT_EQ(le32(wav.header, 4), 44u + 16384u - 8u);
    EXPECT_EQ(wav.header.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav.header, 16), 16u);
    EXPECT_EQ(le32(wav.header, 20), 1u | (2u << 16));
    EXPECT_EQ(le32(wav.header, 24), std::uint32_t(kRate));
    EXPECT_EQ(le32(wav.header, 28), std::uint32_t(kRate) * 4);
    EXPECT_EQ(le32(wav.header, 32), 4u | (16u << 16));
    EXPECT_EQ(wav.header.mid(36, 4), "data");
    EXPECT_EQ(le32(wav.header, 40), 16384u);
    EXPECT_TRUE(std::all_of(wav.values.begin(), wav.values.end(), [](std::int16_t v) { return v == 0; }));
}

// A fade-up from 4 to 255 over 1000 ms at 44100 Hz: 88200 values in steps of d = 88200 / 251,
// that is 251 segments of 351 values at volumes 4, 5, ... 254, then full volume to the end of
// the 2000 ms hold (176400 values in all).
TEST_F(VideoSound, FadeUpSteps) {
    TSlideShow show;
    playOn(addSlide(show, 2000).TrackA, constantSound(dir, QStringLiteral("c.wav"), 3000, 10000), 255,
           foFadeUp, 1000);
    ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.values.size(), 176400u);
    std::map<std::size_t, std::pair<int, int>> wrong; // value index -> (expected, actual)
    for (std::size_t i = 0; i < wav.values.size(); ++i) {
        const int volume = i < 251 * 351 ? 4 + int(i / 351) : 255;
        if (wav.values[i] != scaled(10000, volume) && wrong.size() < 5)
            wrong[i] = {scaled(10000, volume), wav.values[i]};
    }
    for (const auto& [at, values] : wrong)
        ADD_FAILURE() << "value " << at << ": expected " << values.first << ", got " << values.second;
}

// The cases the envelope's level rules give for one slide of 1000 ms (88200 values).
TEST_F(VideoSound, EnvelopeLevels) {
    struct Case {
        const char* what;
        int volume;
        TFadeOption fade;
        int fadeMs;
        int firstVolume; // volume of the first value
        int lastVolume;  // volume of the last value
    };
    const Case cases[] = {
        {"full volume leaves the samples as they are", 255, foNone, 0, 255, 255},
        {"256 is full volume", 256, foNone, 0, 255, 255},
        {"half volume throughout", 128, foNone, 0, 128, 128},
        {"fade-down starts at 255 and settles at the volume", 100, foFadeDown, 500, 255, 100},
        {"fade-up starts at 4", 200, foFadeUp, 500, 4, 200},
        {"a fade to the same level is no fade", 4, foFadeUp, 500, 4, 4},
    };
    const QString sound = constantSound(dir, QStringLiteral("c.wav"), 2000, 20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSlideShow show;
        playOn(addSlide(show, 1000).TrackA, sound, c.volume, c.fade, c.fadeMs);
        ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
        const Wav wav = readWav(wavPath);
        ASSERT_EQ(wav.values.size(), 88200u);
        EXPECT_EQ(wav.values.front(), scaled(20000, c.firstVolume));
        EXPECT_EQ(wav.values.back(), scaled(20000, c.lastVolume));
    }
}

// Volume 0 with a fade-down of 2000 ms on the second slide: the sound plays its first slide
// (1000 ms) at full volume, then fades in 255 steps of 692 values and stops, 2000 ms into the
// slide, although that slide lasts 5000 ms.
TEST_F(VideoSound, VolumeZeroFadesDownAndStops) {
    TSlideShow show;
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("c.wav"), 4000, 10000));
    TSlide& second = addSlide(show, 5000);
    second.TrackA.Volume = 0;
    second.TrackA.FadeOption = foFadeDown;
    second.TrackA.FadeTime = 2000;
    ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.values.size(), 88200u + 255u * 692u);
    EXPECT_EQ(wav.values[88199], 10000);
    for (int step : {0, 1, 100, 254})
        EXPECT_EQ(wav.values[88200 + std::size_t(step) * 692 + 5], scaled(10000, 255 - step))
            << "step " << step;
}

// A sound played from a start point to a stop point lasts the time between them, also when its
// slide lasts longer: 1000 ms from 1500 to 2500 ms of its file here, under a slide of 3000 ms.
TEST_F(VideoSound, StartAndStopPoints) {
    // A file whose value tells its second: 1000, 2000, 3000, 4000.
    std::vector<std::int16_t> samples;
    for (int second = 1; second <= 4; ++second)
        samples.insert(samples.end(), std::size_t(kRate) * 2, std::int16_t(1000 * second));
    const QString file = lvtest::writeWav(dir.filePath(QStringLiteral("steps.wav")), samples, 2, kRate);
    TSlideShow show;
    TSlide& slide = addSlide(show, 3000);
    playOn(slide.TrackA, file);
    slide.TrackA.StartPoint = 1500;
    slide.TrackA.StopPoint = 2500;
    ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.values.size(), 88200u);
    EXPECT_EQ(wav.values.front(), 2000);
    EXPECT_EQ(wav.values.back(), 3000);
}

// A looping sound ended by a slide with another setting plays on through that slide's
// transition (400 ms) and stops there, not at the end of the slide.
TEST_F(VideoSound, LoopStopsAfterTheTransitionOfItsLastSlide) {
    TSlideShow show;
    TSlide& first = addSlide(show, 1000);
    playOn(first.TrackA, constantSound(dir, QStringLiteral("loop.wav"), 300, 900));
    first.TrackA.Loop = true;
    addSlide(show, 1000);
    ASSERT_EQ(write(show, {0, 10}).Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.values.size(), 123480u); // 1400 ms
    EXPECT_EQ(wav.values.back(), 900);
}

// A sound that would run past the start of the next sound on its track (its fade of 3000 ms
// outlasts its slide of 1000 ms) is cut there: the second sound is written over its end.
TEST_F(VideoSound, LaterSoundOverwritesOverlap) {
    TSlideShow show;
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("one.wav"), 5000, 1000), 255,
           foFadeUp, 3000);
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("two.wav"), 1000, 2000));
    ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    // The second sound starts at the track file's position rounded to whole milliseconds, a few
    // frames past 1000 ms, and lasts its 1000 ms.
    const std::size_t second = 88200 + 12;
    ASSERT_EQ(wav.values.size(), second + 88200);
    EXPECT_LT(wav.values[88000], 1000);
    EXPECT_EQ(wav.values[second], 2000);
    EXPECT_EQ(wav.values.back(), 2000);
}

// Every kind of sound file the player plays renders into the track: a tone of 2000 ms under a
// slide of 1000 ms fills exactly that slide, and it is not silence.
TEST_F(VideoSound, EveryFormatRenders) {
    for (const lvtest::SoundFormat& format : lvtest::toneFormats()) {
        SCOPED_TRACE(format.extension);
        const QString tone = lvtest::makeTone(dir.path(), QStringLiteral("tone"), format, 2000, 2);
        ASSERT_FALSE(tone.isEmpty());
        TSlideShow show;
        playOn(addSlide(show, 1000).TrackA, tone);
        const TVideoSoundOutcome outcome = write(show);
        ASSERT_EQ(outcome.Result, TVideoSoundResult::Written) << outcome.Error.toStdString();
        EXPECT_TRUE(outcome.Warnings.isEmpty());
        const Wav wav = readWav(wavPath);
        ASSERT_EQ(wav.values.size(), 88200u);
        const auto loudest =
            std::max_element(wav.values.begin() + 44100, wav.values.end(),
                             [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*loudest), 1000);
    }
}

// Both tracks are added sample by sample at unity gain, saturating at the 16-bit limits.
TEST_F(VideoSound, TracksMixSaturating) {
    struct Case {
        std::int16_t a, b, mixed;
    };
    const Case cases[] = {
        {1000, 2000, 3000}, {30000, 10000, 32767}, {-30000, -10000, -32768}, {-500, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        TSlideShow show;
        TSlide& slide = addSlide(show, 500);
        playOn(slide.TrackA, constantSound(dir, QStringLiteral("a.wav"), 1000, c.a));
        playOn(slide.TrackB, constantSound(dir, QStringLiteral("b.wav"), 1000, c.b));
        ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
        const Wav wav = readWav(wavPath);
        ASSERT_EQ(wav.values.size(), 44100u);
        EXPECT_EQ(wav.values.front(), c.mixed);
        EXPECT_EQ(wav.values.back(), c.mixed);
    }
}

// A gap before a sound is silence; the sound starts after its slide's transition and the
// black lead-in.
TEST_F(VideoSound, GapsAreSilence) {
    TSlideShow show;
    addSlide(show, 1000);
    playOn(addSlide(show, 1500).TrackB, constantSound(dir, QStringLiteral("b.wav"), 1000, 3000));
    // 50 frames of lead-in (2000 ms), slide 0: 25 frames (1000 ms) + 0 hold (its 1000 ms are used up
    // by the transition), slide 1: 25 frames (1000 ms): the sound starts at 4000 ms and is held
    // for 500 ms.
    const TVideoSoundOutcome outcome = WriteShowVideoSound(show, {25, 25}, kPal, 50, kRate, wavPath);
    ASSERT_EQ(outcome.Result, TVideoSoundResult::Written);
    const Wav wav = readWav(wavPath);
    ASSERT_EQ(wav.values.size(), 4u * 88200u + 44100u);
    EXPECT_EQ(wav.values[4 * 88200 - 1], 0);
    EXPECT_EQ(wav.values[4 * 88200], 3000);
}

TEST_F(VideoSound, MidiTracksAreSilent) {
    const QString midi = dir.filePath(QStringLiteral("tune.MID"));
    ASSERT_TRUE(lvtest::writeBytes(midi, lvtest::midiNote(500, 1000)));
    TSlideShow show;
    TSlide& slide = addSlide(show, 1000);
    playOn(slide.TrackA, midi);
    playOn(slide.TrackB, midi);
    slide.TrackB.FileName = dir.filePath(QStringLiteral("tune.midi"));
    ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
    EXPECT_FALSE(slide.TrackA.Play_Sound);
    EXPECT_FALSE(slide.TrackB.Play_Sound);
    EXPECT_EQ(QFileInfo(wavPath).size(), 44 + 16384);
}

TEST_F(VideoSound, EnterSlidesBecomeTimed) {
    TSlideShow show;
    TSlide& slide = addSlide(show, 0);
    slide.Duration = sdEnterPressed;
    slide.Transition.Milliseconds = 1500;
    PrepareSlidesForVideo(show.Slides());
    EXPECT_EQ(slide.Duration, sdTimeElapsed);
    EXPECT_EQ(slide.Additional_Time, 6500);
}

// Sounds that vanished or are damaged give silence where they would play and a warning.
TEST_F(VideoSound, MissingAndDamagedSoundsGiveSilence) {
    const QString damaged =
        lvtest::writeFile(dir.filePath(QStringLiteral("bad.wav")), QByteArray(5000, '\x7f'));
    const QString missing = dir.filePath(QStringLiteral("gone.mp3"));
    for (const QString& file : {damaged, missing}) {
        SCOPED_TRACE(file.toStdString());
        for (bool loop : {false, true}) {
            TSlideShow show;
            TSlide& slide = addSlide(show, 1000);
            playOn(slide.TrackA, file);
            slide.TrackA.Loop = loop;
            playOn(addSlide(show, 1000).TrackB, constantSound(dir, QStringLiteral("b.wav"), 1000, 700));
            const TVideoSoundOutcome outcome = write(show);
            ASSERT_EQ(outcome.Result, TVideoSoundResult::Written) << outcome.Error.toStdString();
            EXPECT_EQ(outcome.Warnings.size(), 1) << outcome.Warnings.join(QLatin1Char('\n')).toStdString();
            const Wav wav = readWav(wavPath);
            ASSERT_EQ(wav.values.size(), 2u * 88200u);
            EXPECT_EQ(wav.values[88199], 0);
            EXPECT_EQ(wav.values[88200], 700);
        }
    }
}

TEST_F(VideoSound, UnwritableTargetFailsWithoutFile) {
    TSlideShow show;
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("a.wav"), 1000, 100));
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/out.wav"));
    const TVideoSoundOutcome outcome = WriteShowVideoSound(show, {}, kPal, 0, kRate, inMissingFolder);
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Failed);
    EXPECT_TRUE(outcome.Error.contains(QLatin1String("out.wav"))) << outcome.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
}

// A full disc, played by a file size limit: the pass fails with the reason and leaves no WAV
// (an older file of that name stays as it was).
TEST_F(VideoSound, FullDiscFailsWithoutPartialFile) {
    TSlideShow show;
    playOn(addSlide(show, 3000).TrackA, constantSound(dir, QStringLiteral("a.wav"), 3000, 100));
    lvtest::writeFile(wavPath, "older");
    const TVideoSoundOutcome outcome = [&] {
        const lvtest::TFileSizeLimit fullDisc(200000);
        return write(show);
    }();
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Failed);
    EXPECT_TRUE(outcome.Error.startsWith(QLatin1String("Cannot write the file")))
        << outcome.Error.toStdString();
    EXPECT_TRUE(outcome.Error.endsWith(QLatin1String(": File too large"))) << "the system's reason\n"
                                                                           << outcome.Error.toStdString();
    EXPECT_EQ(lvtest::readFile(wavPath), "older");
}

// A fade time the designer cannot make (a damaged show file, or a show built in code) is an
// immediate change to the slide's volume: the envelope is laid at once, however far the fade
// would go.
TEST_F(VideoSound, AFadeOfNoTimeOrLessIsAnImmediateChange) {
    struct Case {
        int volume;
        TFadeOption fade;
        int fadeMs;
    };
    const Case cases[] = {
        {255, foFadeUp, std::numeric_limits<std::int32_t>::min()},
        {6, foFadeUp, std::numeric_limits<std::int32_t>::min()},
        {100, foFadeDown, -1},
        {200, foFadeUp, 0},
    };
    const QString sound = constantSound(dir, QStringLiteral("c.wav"), 2000, 20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", fade " << c.fadeMs << " ms");
        TSlideShow show;
        playOn(addSlide(show, 1000).TrackA, sound, c.volume, c.fade, c.fadeMs);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(write(show).Result, TVideoSoundResult::Written);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        const Wav wav = readWav(wavPath);
        ASSERT_EQ(wav.values.size(), 88200u);
        EXPECT_EQ(wav.values.front(), scaled(20000, c.volume));
        EXPECT_EQ(wav.values.back(), scaled(20000, c.volume));
    }
}

// Three hours of silence before a sound (a slide timed that long): Stop is heard while the
// silence is written, long before the disc (here a limit of 50 MB) would fill.
TEST_F(VideoSound, StopIsHeardWhileALongGapIsFilled) {
    TSlideShow show;
    addSlide(show, 3 * 3600 * 1000);
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("a.wav"), 1000, 100));
    int polls = 0;
    TVideoSoundProgress progress;
    progress.StopRequested = [&polls] { return ++polls > 3; };
    const TVideoSoundOutcome outcome = [&] {
        const lvtest::TFileSizeLimit smallDisc(50 << 20);
        return WriteShowVideoSound(show, {}, kPal, 0, kRate, wavPath, progress);
    }();
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Stopped) << outcome.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(wavPath));
}

// Eight hours of a looping sound make more than the 4 GB a WAV file can hold: the pass says so
// before it writes any sound (the limit of 1 MB stands in for a disc that would fill first).
TEST_F(VideoSound, ASoundTrackTooLongForAWavFileIsRefusedBeforeAnythingIsWritten) {
    TSlideShow show;
    TSlide& slide = addSlide(show, 8 * 3600 * 1000);
    playOn(slide.TrackA, constantSound(dir, QStringLiteral("loop.wav"), 300, 900));
    slide.TrackA.Loop = true;
    const auto started = std::chrono::steady_clock::now();
    const TVideoSoundOutcome outcome = [&] {
        const lvtest::TFileSizeLimit smallDisc(1 << 20);
        return write(show);
    }();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Failed);
    EXPECT_EQ(outcome.Error.toStdString(),
              QStringLiteral("The sound track is too long for a WAV file (%1 bytes).")
                  .arg(qint64(8) * 3600 * kRate * 4)
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(wavPath));
}

TEST_F(VideoSound, StopLeavesNoFile) {
    TSlideShow show;
    playOn(addSlide(show, 2000).TrackA, constantSound(dir, QStringLiteral("a.wav"), 2000, 100));
    int polls = 0;
    TVideoSoundProgress progress;
    progress.StopRequested = [&polls] { return ++polls > 3; };
    const TVideoSoundOutcome outcome = WriteShowVideoSound(show, {}, kPal, 0, kRate, wavPath, progress);
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Stopped);
    EXPECT_FALSE(QFileInfo::exists(wavPath));
}

// Track A's sounds are counted first, and the count runs on into track B.
TEST_F(VideoSound, ProgressReportsLabels) {
    TSlideShow show;
    const QString a = constantSound(dir, QStringLiteral("a.wav"), 1000, 100);
    const QString b = constantSound(dir, QStringLiteral("b.wav"), 1000, 100);
    playOn(addSlide(show, 1000).TrackB, b);
    playOn(addSlide(show, 1000).TrackA, a);
    QStringList labels;
    TVideoSoundProgress progress;
    progress.Label = [&labels](const QString& text) { labels << text; };
    ASSERT_EQ(WriteShowVideoSound(show, {}, kPal, 0, kRate, wavPath, progress).Result,
              TVideoSoundResult::Written);
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Inserting 1000 milliseconds of silence..."),
                           QStringLiteral("Adding file to sound track:\r") + a + QStringLiteral(" (1 of 2)"),
                           QStringLiteral("Adding file to sound track:\r") + b + QStringLiteral(" (2 of 2)"),
                           QStringLiteral("Mixing sound tracks...")}));
}

// The pass mixes on request only: a library playing in real time is refused instead of waited
// on forever.
TEST_F(VideoSound, RealTimeLibraryIsRefused) {
    TSlideShow show;
    playOn(addSlide(show, 1000).TrackA, constantSound(dir, QStringLiteral("a.wav"), 1000, 100));
    show.Slides().Slide(0)->TrackA.Loop = true;
    lvsound::SoundLibrary library;
    ASSERT_TRUE(library.start(100));
    TVideoSoundTimeline timeline(
        [&library](const QString& file, QString* error) { return SoundFileLengthMs(library, file, error); });
    timeline.SlideTransition(*show.Slides().Slide(0), 0, 0, 0);
    timeline.SlideHold(*show.Slides().Slide(0), 1000);
    timeline.Finish();
    const TVideoSoundOutcome outcome = WriteVideoSound(library, timeline, show.Slides(), wavPath);
    EXPECT_EQ(outcome.Result, TVideoSoundResult::Failed);
    EXPECT_FALSE(outcome.Error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(wavPath));
}

// ---- The counting pass's bookkeeping, with sound lengths from a table ----

class SoundTimeline : public ::testing::Test {
protected:
    TVideoSoundTimeline timeline{
        [](const QString& file, QString*) { return file == QLatin1String("long") ? 60000 : 0; }};

    // Runs slides through the timeline as the counting pass does: transition t ms, then hold.
    void count(TSlideShow& show, const std::vector<double>& transitionMs) {
        double time = 0;
        for (int i = 0; i < show.Slides().Count(); ++i) {
            const TSlide& slide = *show.Slides().Slide(i);
            const double t = std::size_t(i) < transitionMs.size() ? transitionMs[std::size_t(i)] : 0;
            time += t;
            timeline.SlideTransition(slide, i, t, time);
            const std::int64_t hold = timeline.HoldMs(slide, t);
            time += double(hold);
            timeline.SlideHold(slide, hold);
        }
        timeline.Finish();
    }
};

// A looping track A runs on under slides that keep it looping without playing and ends at the
// first slide with another setting, at the position reached then.
TEST_F(SoundTimeline, LoopEndsAtFirstOtherSetting) {
    TSlideShow show;
    TSlide& first = addSlide(show, 1000);
    playOn(first.TrackA, QStringLiteral("loop.wav"));
    first.TrackA.Loop = true;
    first.TrackA.StartPoint = 500;
    for (int i = 0; i < 2; ++i)
        addSlide(show, 2000).TrackA.Loop = true;
    addSlide(show, 4000);
    count(show, {300, 300, 300, 300});
    ASSERT_EQ(timeline.Occurrences().size(), 1u);
    const TSoundRec& o = timeline.Occurrences()[0];
    EXPECT_TRUE(o.Ended);
    EXPECT_EQ(o.Start, 300);
    // 500 (start point) + 700 + 2 x 2000 held + the transitions of slides 1, 2 and 3.
    EXPECT_EQ(o.Position, 500 + 700 + 300 + 1700 + 300 + 1700 + 300);
    EXPECT_EQ(o.End, o.Position);
    EXPECT_EQ(timeline.Timing().size(), 4u);
    EXPECT_EQ(timeline.Timing()[1].TransitionMs, 300);
    EXPECT_EQ(timeline.Timing()[1].HoldMs, 1700);
}

// Hold times by the slide's duration rule, with a 60 s sound on track A started at StartPoint
// 10000 by the slide itself (after a transition of 400 ms).
TEST_F(SoundTimeline, HoldRules) {
    struct Case {
        TSlideDurationType duration;
        int additional;
        std::int64_t hold;
    };
    const Case cases[] = {
        {sdTimeElapsed, 3000, 2600},    {sdTimeElapsed, 100, 0},      {sdEnterPressed, 3000, 2600},
        {sdForeSoundEnded, 250, 50250}, {sdBackSoundEnded, 250, 250}, {sdForeSoundSync, 12000, 2000},
        {sdForeSoundSync, 9000, 0},     {sdBackSoundSync, 12000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << int(c.duration) << ", additional " << c.additional);
        TVideoSoundTimeline fresh{[](const QString&, QString*) { return 60000; }};
        TSlideShow show;
        TSlide& slide = addSlide(show, c.additional);
        slide.Duration = c.duration;
        playOn(slide.TrackA, QStringLiteral("long"));
        slide.TrackA.StartPoint = 10000;
        fresh.SlideTransition(slide, 0, 400, 400);
        EXPECT_EQ(fresh.HoldMs(slide, 400), c.hold);
    }
}

// Occurrences keep their file, start, track and slide; StopPoint ends a sound early; a sound that
// cannot be opened gets no occurrence (its slide is silent) and a warning.
TEST_F(SoundTimeline, OccurrencesAndEnds) {
    TSlideShow show;
    TSlide& a = addSlide(show, 1000);
    playOn(a.TrackA, QStringLiteral("long"));
    a.TrackA.StopPoint = 1500;
    TSlide& b = addSlide(show, 1000);
    playOn(b.TrackB, QStringLiteral("long"));
    playOn(b.TrackA, QStringLiteral("broken"));
    count(show, {0, 100});
    ASSERT_EQ(timeline.Occurrences().size(), 2u);
    const TSoundRec& first = timeline.Occurrences()[0];
    EXPECT_EQ(first.End, 1500);
    EXPECT_EQ(first.Position, 1100); // still playing when slide 1 started another sound on track A
    EXPECT_FALSE(first.Ended);
    const TSoundRec& second = timeline.Occurrences()[1];
    EXPECT_EQ(second.Track, 1);
    EXPECT_EQ(second.FirstSlide, 1);
    EXPECT_EQ(second.Start, 1100);
    EXPECT_EQ(second.End, 60000);
    EXPECT_EQ(second.Position, 900);
    EXPECT_EQ(timeline.Warnings().size(), 1);
}

} // namespace
