#include "player/Sound.h"
#include "base/Messages.h"
#include "platform/SoundLibrary.h"
#include "support/SoundFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A 440 Hz tone of ms milliseconds as a 16-bit stereo WAV.
std::vector<std::int16_t> toneFrames(int ms) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < 44100 * ms / 1000; ++i) {
        const auto v = static_cast<std::int16_t>(8000.0 * std::sin(2 * 3.14159265358979 * 440 * i / 44100));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

// Tracks on the library's non-real-time mode: the test decides when sound is mixed, so positions
// move only while pump runs, and the tracks' threads see them move as in real playing.
class SoundTracks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(LoadSoundLibrary(true));
        InitSoundSystemNonRealtime(44100);
        ASSERT_TRUE(SoundSystemStarted);
    }
    void TearDown() override { CloseSoundSystem(); }

    QString wav(int ms) {
        return lvtest::writeWav(dir.path() + QStringLiteral("/tone%1.wav").arg(ms), toneFrames(ms));
    }

    // Mixes and delivers messages until done() holds; false after about 20 s of trying.
    static bool pump(const std::function<bool()>& done) {
        for (int i = 0; i < 4000; ++i) {
            if (done())
                return true;
            LoadedSoundLibrary()->update();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Mixes and delivers messages for about ms milliseconds.
    static void pumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        pump([&] { return std::chrono::steady_clock::now() >= end; });
    }

    // Delivers messages (without mixing) for about ms milliseconds.
    static void deliverFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Counts end callbacks and notes the thread they ran on.
    struct Recorder {
        int calls = 0;
        QThread* thread = nullptr;
        TSound* sender = nullptr;
        TSoundCallback callback() {
            return [this](TSound* s) {
                ++calls;
                thread = QThread::currentThread();
                sender = s;
            };
        }
    };

    QTemporaryDir dir;
};

TEST_F(SoundTracks, StopPointOnlyLowersTheEndWithinThePlayedStretch) {
    const QString file = wav(2000);
    const struct {
        int start, stop, stopMs;
    } cases[] = {
        {0, 0, 2000},      {500, 500, 2000}, // at the start point: ignored
        {500, 400, 2000},                    // before it: ignored
        {0, 2000, 2000},   {0, 2500, 2000},  // at or beyond the length: ignored
        {500, 1500, 1500}, {0, 1, 1},
    };
    for (const auto& c : cases) {
        TSound sound(file, 0);
        ASSERT_TRUE(sound.Play(255, c.start, true, c.stop));
        EXPECT_EQ(sound.StopMs, c.stopMs) << "start " << c.start << " stop " << c.stop;
        EXPECT_EQ(sound.GetPosition(), c.start);
        EXPECT_EQ(sound.StartMs, c.start);
    }
}

TEST_F(SoundTracks, PlayOnAPlayingTrackRestartsWithoutReopening) {
    TSound sound(wav(2000), 0);
    ASSERT_TRUE(sound.Play(255, 0, false, 0));
    const int stream = sound.Stream();
    ASSERT_TRUE(pump([&] { return sound.GetPosition() >= 300; }));
    ASSERT_TRUE(sound.Play(100, 700, true, 0));
    EXPECT_EQ(sound.Stream(), stream);
    EXPECT_TRUE(sound.IsPlaying);
    EXPECT_EQ(sound.GetPosition(), 700);
    EXPECT_EQ(sound.GetVolume(), 100);
}

TEST_F(SoundTracks, EndCallbackRunsOnceOnTheGuiThreadAtTheStopPoint) {
    TSound sound(wav(2000), 1);
    Recorder end;
    int streamAtEnd = -1;
    sound.EndCallback = [&, inner = end.callback()](TSound* s) {
        inner(s);
        streamAtEnd = s->Stream();
    };
    ASSERT_TRUE(sound.Play(255, 0, false, 500));
    ASSERT_TRUE(pump([&] { return end.calls > 0; }));
    EXPECT_EQ(end.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(end.sender, &sound);
    EXPECT_EQ(streamAtEnd, 0) << "the track is closed before its callback runs";
    pumpFor(300); // nothing more arrives
    EXPECT_EQ(end.calls, 1);
}

TEST_F(SoundTracks, TrackPlaysToItsEndAndCloses) {
    TSound sound(wav(600), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    ASSERT_TRUE(sound.Play(255, 0, false, 0));
    EXPECT_EQ(sound.StopMs, 600);
    ASSERT_TRUE(pump([&] { return end.calls > 0; }));
    EXPECT_EQ(end.calls, 1);
}

TEST_F(SoundTracks, LoopingTrackKeepsPlayingWhenItsEndWatchCompletes) {
    TSound sound(wav(500), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    sound.Looping = true;
    ASSERT_TRUE(sound.Play(255, 0, false, 300));
    int last = 0;
    bool wrapped = false;
    ASSERT_TRUE(pump([&] {
        const int p = sound.GetPosition();
        wrapped = wrapped || p < last;
        last = p;
        return wrapped && p > 350;
    }));
    deliverFor(200);
    EXPECT_EQ(end.calls, 0);
    EXPECT_NE(sound.Stream(), 0);
    EXPECT_TRUE(sound.IsPlaying);
}

TEST_F(SoundTracks, SyncAtCallsBackWhenThePositionIsReached) {
    TSound sound(wav(2000), 0);
    ASSERT_TRUE(sound.Play(255, 200, false, 0));
    int positionAtSync = -1;
    QThread* syncThread = nullptr;
    int calls = 0;
    const auto onSync = [&](TSound* s) {
        ++calls;
        syncThread = QThread::currentThread();
        positionAtSync = s->GetPosition();
    };
    // The delay counts from the start point when the track has not moved past it yet.
    EXPECT_EQ(sound.SyncAt(700, onSync), 500);
    ASSERT_TRUE(pump([&] { return calls > 0; }));
    EXPECT_GE(positionAtSync, 700);
    EXPECT_EQ(syncThread, QCoreApplication::instance()->thread());

    // A position already passed: negative delay, the callback comes almost at once.
    calls = 0;
    const int delay = sound.SyncAt(300, onSync);
    EXPECT_LT(delay, 0);
    EXPECT_EQ(delay, 300 - sound.GetPosition());
    deliverFor(200);
    EXPECT_EQ(calls, 1);

    // A null callback cancels the watch and gives 0.
    calls = 0;
    sound.SyncAt(1500, onSync);
    EXPECT_EQ(sound.SyncAt(1500, nullptr), 0);
    pump([&] { return sound.GetPosition() > 1600; });
    deliverFor(100);
    EXPECT_EQ(calls, 0);
}

TEST_F(SoundTracks, CloseCallsTheEndCallbackOnce) {
    TSound sound(wav(1000), 0);
    Recorder end;
    ASSERT_TRUE(sound.Play(255, 0, true, 0));
    sound.EndCallback = end.callback();
    sound.Close(false);
    EXPECT_EQ(end.calls, 1);
    sound.Close(false);
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(sound.GetPosition(), -1);
    EXPECT_EQ(sound.GetVolume(), 0);

    // A callback that closes again from inside runs once; a quiet close runs nothing.
    TSound reentrant(wav(1000), 0);
    int calls = 0;
    reentrant.EndCallback = [&](TSound* s) {
        ++calls;
        s->Close(false);
    };
    reentrant.Close(false);
    EXPECT_EQ(calls, 1);

    TSound quiet(wav(1000), 0);
    quiet.EndCallback = [&](TSound*) { ++calls; };
    ASSERT_TRUE(quiet.Play(255, 0, true, 0));
    quiet.Close(true);
    EXPECT_EQ(calls, 1);
}

TEST_F(SoundTracks, VolumeZeroClosesWithNotificationAndVolumesAreClamped) {
    TSound sound(wav(1000), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    ASSERT_TRUE(sound.Play(255, 0, true, 0));
    sound.SetVolume(256); // the designer's volume bar goes to 256
    EXPECT_EQ(sound.GetVolume(), 255);
    sound.SetVolume(0);
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(sound.Stream(), 0);
}

TEST_F(SoundTracks, FadeDownToSilenceClosesTheTrackOnce) {
    TSound sound(wav(3000), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    ASSERT_TRUE(sound.Play(255, 0, false, 0));
    sound.FadeDown(600, 0); // 255 -> 127 -> 0, 300 ms apart
    ASSERT_TRUE(pump([&] { return end.calls > 0; }));
    EXPECT_EQ(end.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(sound.Stream(), 0);
    EXPECT_FALSE(sound.Looping);
    deliverFor(100);
    EXPECT_EQ(end.calls, 1);
}

TEST_F(SoundTracks, FadeUpReachesItsTargetAndHoldsOffSetVolume) {
    TSound sound(wav(3000), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    ASSERT_TRUE(sound.Play(4, 0, false, 0));
    sound.FadeUp(600, 200); // 69, 134, 199, then 200
    sound.SetVolume(50);    // ignored while the fade runs
    ASSERT_TRUE(pump([&] { return sound.GetVolume() == 200; }));
    deliverFor(50);
    sound.SetVolume(50); // the fade is over: applied
    EXPECT_EQ(sound.GetVolume(), 50);
    EXPECT_EQ(end.calls, 0);
}

TEST_F(SoundTracks, FreeingATrackWhileItsThreadsRunIsClean) {
    // A fade with a 15-second step (two levels over 30 s), an end watch and a sync watch, all
    // sleeping when the track is freed: the threads stop at once and never touch it again.
    const QString file = wav(2000);
    int calls = 0;
    for (int round = 0; round < 10; ++round) {
        auto sound = std::make_unique<TSound>(file, 0);
        sound->EndCallback = [&](TSound*) { ++calls; };
        ASSERT_TRUE(sound->Play(255, 0, false, 0));
        sound->Fade(30000, 253);
        sound->SyncAt(1900, [&](TSound*) { ++calls; });
        if (round % 2)
            pump([&] { return sound->GetPosition() > 100; });
        sound.reset();
    }
    deliverFor(100);
    EXPECT_EQ(calls, 0);

    // A fade on a track that never opened runs until the track goes; that too is joined.
    auto unopened = std::make_unique<TSound>(dir.path() + "/missing.wav", 0);
    unopened->Fade(3000, 255);
    unopened.reset();
}

TEST_F(SoundTracks, ClosingWhileAFadeRunsCallsBackOnce) {
    TSound sound(wav(2000), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    ASSERT_TRUE(sound.Play(255, 0, false, 0));
    sound.FadeDown(2000, 0);
    pump([&] { return sound.GetVolume() < 255; });
    sound.Close(false);
    EXPECT_EQ(end.calls, 1);
    deliverFor(400); // a completion posted just before the close is ignored
    EXPECT_EQ(end.calls, 1);
}

TEST_F(SoundTracks, PostReleaseFreesTheTrackAfterTheCurrentMessage) {
    QPointer<TSound> sound = new TSound(wav(500), 0);
    ForeSound = sound;
    sound->PostRelease();
    EXPECT_FALSE(sound.isNull());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sound.isNull());
    EXPECT_TRUE(ForeSound.isNull()) << "the player's variable cannot dangle";
}

// Records and, while holding, keeps back the track messages, as a running transition does.
class MessageLog : public QObject {
public:
    bool holding = false;
    std::vector<int> seen;
    std::vector<std::unique_ptr<QEvent>> held;

    bool eventFilter(QObject*, QEvent* e) override {
        const int m = lvmsg::messageOf(e->type());
        if (m != lvmsg::SoundEnd && m != lvmsg::SoundSync && m != lvmsg::SoundFree)
            return false;
        seen.push_back(m);
        if (!holding)
            return false;
        held.emplace_back(e->clone());
        return true;
    }
};

TEST_F(SoundTracks, CompletionsArriveAsTrackMessagesThatCanBeHeldBack) {
    MessageLog log;
    QPointer<TSound> sound = new TSound(wav(2000), 0);
    sound->installEventFilter(&log);
    Recorder end;
    sound->EndCallback = end.callback();
    int syncs = 0;
    ASSERT_TRUE(sound->Play(255, 0, false, 800));
    sound->SyncAt(300, [&](TSound*) { ++syncs; });

    log.holding = true;
    ASSERT_TRUE(pump([&] { return !log.held.empty(); }));
    EXPECT_EQ(log.seen.front(), lvmsg::SoundSync);
    EXPECT_EQ(syncs, 0) << "held back";
    log.holding = false;
    for (auto& e : log.held)
        QCoreApplication::postEvent(sound, e.release());
    log.held.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(syncs, 1);

    ASSERT_TRUE(pump([&] { return end.calls > 0; }));
    EXPECT_EQ(log.seen.back(), lvmsg::SoundEnd);
    sound->PostRelease();
    EXPECT_EQ(log.seen.back(), lvmsg::SoundEnd);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.seen.back(), lvmsg::SoundFree);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sound.isNull());
}

TEST_F(SoundTracks, PlayForPlaysThenCloses) {
    TSound sound(wav(2000), 0);
    Recorder end;
    sound.EndCallback = end.callback();
    EXPECT_TRUE(sound.PlayFor(100, 255));
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(sound.Stream(), 0);
}

TEST_F(SoundTracks, MissingOrBadFilesDoNotStart) {
    lvtest::writeBytes(dir.path() + "/bad.mp3", QByteArray("not a sound at all").repeated(20));
    const struct {
        QString file;
    } cases[] = {{dir.path() + "/missing.wav"}, {dir.path() + "/bad.mp3"}, {QString()}};
    for (const auto& c : cases) {
        TSound sound(c.file, 0);
        EXPECT_FALSE(sound.Open());
        EXPECT_FALSE(sound.OpenError().isEmpty());
        EXPECT_FALSE(sound.Play(255, 0, false, 0));
        EXPECT_FALSE(sound.IsPlaying);
        EXPECT_EQ(sound.Channel(), -1);
        EXPECT_EQ(sound.GetPosition(), -1);
    }
    CloseSoundSystem();
    TSound afterClose(wav(500), 0);
    EXPECT_FALSE(afterClose.Open()) << "nothing opens while the library is not started";
}

TEST(SoundSystem, StartsOnceClosesAndFreesThePlayersTracks) {
    QTemporaryDir dir;
    // Long enough that both tracks still play when the third asks, however slow the build.
    const QString file = lvtest::writeWav(dir.path() + "/a.wav", toneFrames(20000));
    EXPECT_TRUE(LoadSoundLibrary(false));
    InitSoundSystem(800);
    ASSERT_TRUE(SoundSystemStarted) << "SDL audio (SDL_AUDIODRIVER=dummy in tests)";
    InitSoundSystemNonRealtime(48000); // already started: ignored
    EXPECT_EQ(LoadedSoundLibrary()->mixRate(), 44100);
    EXPECT_TRUE(LoadSoundLibrary(true));
    EXPECT_TRUE(LoadedSoundLibrary()->isStarted()) << "loading again keeps the running library";

    // Real time: two tracks play, a third is refused.
    ForeSound = new TSound(file, 0);
    BackSound = new TSound(file, 1);
    EXPECT_TRUE(ForeSound->Play(255, 0, false, 0));
    EXPECT_TRUE(BackSound->Play(255, 0, false, 0));
    TSound third(file, 0);
    EXPECT_FALSE(third.Play(255, 0, false, 0));
    EXPECT_EQ(third.Channel(), -1);

    bool foreFreed = false;
    QObject::connect(ForeSound.data(), &QObject::destroyed, [&] { foreFreed = true; });
    CloseSoundSystem();
    EXPECT_TRUE(foreFreed);
    EXPECT_TRUE(ForeSound.isNull());
    EXPECT_TRUE(BackSound.isNull());
    EXPECT_FALSE(SoundSystemStarted);
    EXPECT_EQ(third.GetPosition(), -1) << "a track outside the globals finds its stream gone";

    QStringList files{QStringLiteral("stale")};
    ListSoundRuntimeFiles(files);
    EXPECT_TRUE(files.isEmpty());
}

} // namespace
