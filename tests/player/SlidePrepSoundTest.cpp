// The player's sound tracks in real time (the null sound device plays at the real rate): slides
// that wait for a track's end or a sync position, tracks that go on across slides, their
// volumes and looping, and where the tracks stand when a show starts at a later slide. The
// player's own timer runs on the fake clock, which stands still while the show waits for a sound.

#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "player/Sound.h"

#include <QPushButton>

#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace playertest;

namespace {

using Shown = std::vector<std::pair<int, std::int64_t>>;

QString tone(int ms) {
    static std::map<int, QString> made;
    if (!made.count(ms))
        made[ms] =
            lvtest::makeTone(testFolder(), QStringLiteral("tone%1").arg(ms), lvtest::toneFormats()[0], ms);
    return made[ms];
}

void startTrack(TSlideSound& track, int ms) {
    track.Play_Sound = true;
    track.FileName = tone(ms);
}

// What the tracks looked like when a slide came on screen (or the window began to close).
struct TrackLook {
    TSound* fore = nullptr;
    TSound* back = nullptr;
    int forePosition = -1;
    int foreVolume = -1;
    bool foreLooping = false;
    bool backLooping = false;
    std::uint8_t backTrack = 0;
};

TrackLook look() {
    TrackLook l;
    l.fore = ForeSound.data();
    l.back = BackSound.data();
    if (l.fore) {
        l.forePosition = l.fore->GetPosition();
        l.foreVolume = l.fore->GetVolume();
        l.foreLooping = l.fore->Looping;
    }
    if (l.back) {
        l.backLooping = l.back->Looping;
        l.backTrack = l.back->TrackNumber;
    }
    return l;
}

// Plays show from start, noting the tracks at each slide change and when the window closes.
struct SoundRun {
    PlayerRecorder recorder;
    std::vector<TrackLook> atSlides;
    std::vector<TrackLook> atChanges; // when each change begins (before the new slide's sounds)
    TrackLook atClose;

    void play(TSlideShow& show, int start = 0) {
        TPlayerServices services = recorder.services;
        TPlayerState last = TPlayerState::Created;
        services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
            recorder.services.OnStateChanged(state, shown, tick);
            if (state == TPlayerState::Changing)
                atChanges.push_back(look());
            if (last == TPlayerState::Changing && state == TPlayerState::Showing)
                atSlides.push_back(look());
            if (state == TPlayerState::Closing)
                atClose = look();
            last = state;
        };
        show.Play(start, true, false, false, 0, nullptr, &services);
    }
};

} // namespace

TEST(SlidePrepSound, AnEndRuleWaitsForTheTrackThenItsOwnTime) {
    auto show = makeShow(testFolder(), {{sdForeSoundEnded, 500}, {sdTimeElapsed, 1000}});
    startTrack(show->Slides().Slide(0)->TrackA, 600);
    SoundRun run;
    run.play(*show);
    // The clock stands still while the track plays; then the slide stays its 500 ms.
    EXPECT_EQ(run.recorder.shown(), (Shown{{0, 250}, {1, 750}}));
    ASSERT_EQ(run.atChanges.size(), 2u);
    EXPECT_EQ(run.atChanges[1].fore, nullptr) << "the track ended before the next slide";
    // Planned: the track's length and the slide's own time, less the track's position when the
    // slide's time was set (at most the length).
    const TSlide* first = show->Slides().Slide(0);
    EXPECT_LE(first->PlayTime, 1100);
    EXPECT_GE(first->PlayTime, 500);
}

TEST(SlidePrepSound, ASyncRuleMovesOnAtThePositionAndTheTrackGoesOn) {
    auto show = makeShow(testFolder(), {{sdForeSoundSync, 700}, {sdTimeElapsed, 1000}});
    startTrack(show->Slides().Slide(0)->TrackA, 20000);
    SoundRun run;
    run.play(*show);
    EXPECT_EQ(run.recorder.shown(), (Shown{{0, 250}, {1, 250}}));
    EXPECT_EQ(run.recorder.timeOf(TPlayerState::Closed), 1250);
    ASSERT_EQ(run.atChanges.size(), 2u);
    // The watch sleeps its last stretch instead of polling, and positions move in whole output
    // buffers: the change may come a little before the reported position reaches 700.
    EXPECT_GE(run.atChanges[1].forePosition, 640);
    EXPECT_LT(run.atChanges[1].forePosition, 20000);
    ASSERT_EQ(run.atSlides.size(), 2u);
    EXPECT_NE(run.atSlides[1].fore, nullptr);
    EXPECT_EQ(run.atSlides[1].fore, run.atSlides[0].fore) << "the same track plays on";
}

TEST(SlidePrepSound, AContinuingTrackPlaysAcrossSlidesThatDoNotStartTheirOwn) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 300}, {sdTimeElapsed, 300}, {sdTimeElapsed, 300}});
    startTrack(show->Slides().Slide(0)->TrackB, 20000);
    SoundRun run;
    run.play(*show);
    EXPECT_EQ(run.recorder.shown(), (Shown{{0, 250}, {1, 550}, {2, 850}}));
    ASSERT_EQ(run.atSlides.size(), 3u);
    EXPECT_NE(run.atSlides[0].back, nullptr);
    EXPECT_EQ(run.atSlides[1].back, run.atSlides[0].back);
    EXPECT_EQ(run.atSlides[2].back, run.atSlides[0].back);
}

TEST(SlidePrepSound, SlidesSetVolumeAndLoopingOfTheTracks) {
    auto show = makeShow(testFolder(), {{sdForeSoundEnded, 0}, {sdTimeElapsed, 300}, {sdTimeElapsed, 300}});
    TSlide& first = *show->Slides().Slide(0);
    startTrack(first.TrackA, 400);
    first.TrackA.Loop = true; // the track the slide waits for never loops
    startTrack(first.TrackB, 20000);
    first.TrackB.Loop = false;
    TSlide& second = *show->Slides().Slide(1);
    startTrack(second.TrackA, 20000);
    second.TrackA.Loop = true;
    second.TrackA.Volume = 100;
    second.TrackB.Loop = true; // a continuing track never starts to loop
    TSlide& third = *show->Slides().Slide(2);
    third.TrackA.Loop = false; // but it can stop
    third.TrackA.Volume = 180;
    SoundRun run;
    run.play(*show);
    ASSERT_EQ(run.atSlides.size(), 3u);
    EXPECT_FALSE(run.atSlides[0].foreLooping);
    EXPECT_TRUE(run.atSlides[1].foreLooping);
    EXPECT_EQ(run.atSlides[1].foreVolume, 100);
    EXPECT_FALSE(run.atSlides[1].backLooping);
    EXPECT_FALSE(run.atSlides[2].foreLooping);
    EXPECT_EQ(run.atSlides[2].foreVolume, 180);
    EXPECT_EQ(run.atSlides[2].fore, run.atSlides[1].fore);
}

TEST(SlidePrepSound, AFadeToSilenceEndsTheTrackTheSlideWaitsFor) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 300}, {sdForeSoundEnded, 0}});
    startTrack(show->Slides().Slide(0)->TrackA, 20000);
    TSlideSound& fade = show->Slides().Slide(1)->TrackA;
    fade.FadeOption = foFadeDown;
    fade.Volume = 0;
    fade.FadeTime = 300;
    SoundRun run;
    run.play(*show);
    ASSERT_EQ(run.atSlides.size(), 2u);
    EXPECT_EQ(run.atSlides[1].fore, run.atSlides[0].fore);
    EXPECT_EQ(run.atClose.fore, nullptr);
    EXPECT_EQ(run.recorder.timeOf(TPlayerState::Closed), 551);
}

TEST(SlidePrepSound, StartingLaterFindsWhereTheTracksStand) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdBackSoundEnded, 0}});
    startTrack(show->Slides().Slide(0)->TrackA, 20000);
    startTrack(show->Slides().Slide(1)->TrackB, 1600);
    SoundRun run;
    run.play(*show, 2);
    ASSERT_EQ(run.atSlides.size(), 1u);
    // Track A runs since slide 0 (2000 ms ago), track B since slide 1 (1000 ms ago).
    EXPECT_GE(run.atSlides[0].forePosition, 2000);
    EXPECT_LT(run.atSlides[0].forePosition, 20000);
    ASSERT_NE(run.atSlides[0].back, nullptr);
    EXPECT_EQ(run.atSlides[0].backTrack, 1);
    // Track B's end ends the show; track A is not touched by it.
    EXPECT_EQ(run.atClose.back, nullptr);
    EXPECT_NE(run.atClose.fore, nullptr);
}

TEST(SlidePrepSound, AMissingTrackFileDoesNotStopTheOtherTrack) {
    auto show = makeShow(testFolder(), {{sdBackSoundEnded, 0}});
    TSlide& slide = *show->Slides().Slide(0);
    slide.TrackA.Play_Sound = true;
    slide.TrackA.FileName = testFolder() + QStringLiteral("/missing.wav");
    startTrack(slide.TrackB, 400);
    SoundRun run;
    run.play(*show);
    ASSERT_EQ(run.atSlides.size(), 1u);
    EXPECT_EQ(run.atSlides[0].fore, nullptr);
    EXPECT_NE(run.atSlides[0].back, nullptr);
    EXPECT_EQ(run.atClose.back, nullptr);
}

// The viewer moves on from a slide waiting for a sync position: the watch of that slide must not
// cut the next slide short when the track reaches the position later.
TEST(SlidePrepSound, ASkippedSyncSlideDoesNotShortenTheNextOne) {
    auto show =
        makeShow(testFolder(), {{sdForeSoundSync, 3000}, {sdTimeElapsed, 5000}, {sdTimeElapsed, 1000}});
    startTrack(show->Slides().Slide(0)->TrackA, 20000);
    SoundRun run;
    run.recorder.at(251, [] { QTest::keyClick(currentForm(), Qt::Key_Right); });
    // The player's time stands still while the track passes 3000 ms in real time.
    run.recorder.at(300, [&run] {
        run.recorder.clock.Hold(true);
        QTest::qWait(3500);
        run.recorder.clock.Hold(false);
    });
    run.play(*show);
    EXPECT_EQ(run.recorder.shown(), (Shown{{0, 250}, {1, 251}, {2, 5251}}));
    ASSERT_EQ(run.atSlides.size(), 3u);
    EXPECT_EQ(run.atSlides[1].fore, run.atSlides[0].fore);
}

// Pausing pauses both tracks; resuming lets them go on from where they stood.
TEST(SlidePrepSound, APausedShowPausesItsTracks) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    startTrack(show->Slides().Slide(0)->TrackA, 20000);
    startTrack(show->Slides().Slide(0)->TrackB, 20000);
    SoundRun run;
    int foreBefore = -1, foreAfter = -1, backBefore = -1, backAfter = -1;
    run.recorder.at(500, [] { QTest::keyClick(currentForm(), Qt::Key_Space); });
    run.recorder.at(600, [&] {
        foreBefore = ForeSound->GetPosition();
        backBefore = BackSound->GetPosition();
        QTest::qWait(400);
        foreAfter = ForeSound->GetPosition();
        backAfter = BackSound->GetPosition();
        QTest::mouseClick(currentForm()->ResumeButton(), Qt::LeftButton);
    });
    run.play(*show);
    EXPECT_EQ(foreAfter, foreBefore);
    EXPECT_EQ(backAfter, backBefore);
    ASSERT_EQ(run.atSlides.size(), 2u);
    EXPECT_EQ(run.atSlides[1].fore, run.atSlides[0].fore);
}
