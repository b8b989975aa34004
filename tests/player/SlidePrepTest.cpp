// The player window's show loop on a fake clock: slide times by rule, schedules, statistics,
// video clips, the queue of shows and the window modes.

#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/Settings.h"
#include "player/ClipPlayer.h"
#include "player/SlidePrep.h"
#include "player/SlideTiming.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace playertest;

namespace {

using Shown = std::vector<std::pair<int, std::int64_t>>;

int play(TSlideShow& show, PlayerRecorder& recorder, int start = 0, bool noLoop = true,
         bool windowed = false) {
    return show.Play(start, noLoop, windowed, false, 0, nullptr, &recorder.services);
}

} // namespace

TEST(SlidePrep, ThreeTimedSlidesPlayToTheEndAndReturnTheStartSlide) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    PlayerRecorder recorder;
    EXPECT_EQ(play(*show, recorder), 0);
    // A quarter second of black, then each slide for its time; the window closes when the
    // last slide's time is up.
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 1250}, {2, 2250}}));
    EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 3250);
    for (int i = 0; i < 3; ++i) {
        const TSlide* slide = show->Slides().Slide(i);
        EXPECT_EQ(slide->PlayState, TPlayState::Measured) << i;
        EXPECT_EQ(slide->PlayCount, 1) << i;
        EXPECT_EQ(slide->PlayTime, 1000) << i;
        EXPECT_FALSE(slide->PlayedLate) << i;
    }
    EXPECT_FALSE(show->Playing());
}

TEST(SlidePrep, StartingAtALaterSlideReturnsThatSlide) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    PlayerRecorder recorder;
    EXPECT_EQ(play(*show, recorder, 1), 1);
    EXPECT_EQ(recorder.shown(), (Shown{{1, 250}, {2, 1250}}));
    EXPECT_EQ(show->Slides().Slide(0)->PlayCount, 0);
}

// How long a slide stays by its rule when no sound track plays, and what its statistics say.
TEST(SlidePrep, SlideTimeByRuleWithoutSound) {
    struct Case {
        TSlideDurationType rule;
        int ms;
        std::int64_t stays;
        int playTime;
        bool late;
    };
    const Case cases[] = {
        {sdTimeElapsed, 1000, 1000, 1000, false},
        {sdTimeElapsed, 0, 1, 0, true}, // nothing planned: the transition (0 ms) is already as long
        // A rule waiting for a track that is not playing moves on at the next tick, a sync rule
        // after a second and a half; the planned times still count the slide's own time.
        {sdForeSoundEnded, 700, 1, 700, false},
        {sdBackSoundEnded, 700, 1, 700, false},
        {sdForeSoundSync, 4000, 1500, 0, true},
        {sdBackSoundSync, 4000, 1500, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << int(c.rule) << ", " << c.ms << " ms");
        auto show = makeShow(testFolder(), {{c.rule, c.ms}, {sdTimeElapsed, 1000}});
        PlayerRecorder recorder;
        play(*show, recorder);
        const Shown shown = recorder.shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].second - shown[0].second, c.stays);
        EXPECT_EQ(show->Slides().Slide(0)->PlayTime, c.playTime);
        EXPECT_EQ(show->Slides().Slide(0)->PlayedLate, c.late);
    }
}

TEST(SlidePrep, ALongSlideIsTimedInStepsOfAtMostAMinute) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 150000}});
    PlayerRecorder recorder;
    std::vector<std::int64_t> moves;
    recorder.clock.OnAdvance = [&](std::int64_t now) { moves.push_back(now - recorder.start); };
    play(*show, recorder);
    // The start delay, then steps of 60000, 60000 and the rest; the last tick closes.
    EXPECT_EQ(moves, (std::vector<std::int64_t>{250, 60250, 120250, 150250}));
    EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 150250);
}

TEST(SlidePrep, ASlideTheScheduleExcludesIsSkipped) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    // Slide 1 may play only in 1901.
    show->Slides().Slide(1)->Schedule.EndMoment = show->Slides().Slide(1)->Schedule.StartMoment + 365;
    PlayerRecorder recorder;
    play(*show, recorder);
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {2, 1250}}));
    EXPECT_EQ(show->Slides().Slide(1)->PlayCount, 0);
    EXPECT_EQ(show->Slides().Slide(1)->PlayState, TPlayState::NotMeasured);
}

TEST(SlidePrep, ALoopingShowWrapsToSlideZeroWhateverItsSchedule) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    show->Loop = true;
    for (int i : {0, 2})
        show->Slides().Slide(i)->Schedule.EndMoment = show->Slides().Slide(i)->Schedule.StartMoment + 365;
    PlayerRecorder recorder;
    recorder.at(3500, [] { currentForm()->close(); }); // the close box stops the show
    EXPECT_EQ(play(*show, recorder, 0, false), 1);
    // Slide 2 is skipped; slide 0 is taken again after the wrap although its schedule says no.
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 1250}, {0, 2250}, {1, 3250}}));
    EXPECT_EQ(show->Slides().Slide(0)->PlayCount, 2);
    EXPECT_EQ(show->Slides().Slide(2)->PlayCount, 0);
}

TEST(SlidePrep, NoLoopPlaysALoopingShowOnce) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    show->Loop = true;
    PlayerRecorder recorder;
    play(*show, recorder, 0, true);
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 1250}}));
}

TEST(SlidePrep, AShowWithNothingToPlayEndsAtOnce) {
    struct Case {
        int slides;
        int start;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{2, 7}, Case{2, -1}}) {
        SCOPED_TRACE(testing::Message() << c.slides << " slides from " << c.start);
        std::vector<SlideSetup> setups(static_cast<std::size_t>(c.slides));
        auto show = makeShow(testFolder(), setups);
        PlayerRecorder recorder;
        EXPECT_EQ(play(*show, recorder, c.start), c.start);
        EXPECT_TRUE(recorder.shown().empty());
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 250);
    }
}

TEST(SlidePrep, AClosedWindowStopsTheShowOnTheSlideOnScreen) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    PlayerRecorder recorder;
    int closeResult = 0;
    recorder.at(1600, [&] {
        TSlidePrepForm* form = currentForm();
        form->close();
        closeResult = form->CloseResult();
    });
    EXPECT_EQ(play(*show, recorder), 1);
    EXPECT_EQ(closeResult, 2);
    EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 1600);
    EXPECT_EQ(show->Slides().Slide(2)->PlayCount, 0);
}

// The slide is drawn with its own background and the yellow "Image file ... could not be
// found." notice in place of its picture.
TEST(SlidePrep, APictureThatCannotBeReadShowsTheYellowNotice) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    TSlide& slide = *show->Slides().Slide(0);
    slide.FileName = testFolder() + QStringLiteral("/missing.png");
    slide.Style_Sheet_Options = SStyleSheetOptions();
    slide.Background.Color = 0x00FF00; // green
    slide.Background.Brush_Style = bsSolid;
    PlayerRecorder recorder;
    int yellow = 0;
    int green = 0;
    recorder.at(500, [&] {
        const QImage& picture = currentForm()->SlideCanvas()->Picture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                yellow += (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
                green += (picture.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
            }
    });
    play(*show, recorder);
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(green, 1000);
    EXPECT_EQ(show->Slides().Slide(0)->Captions.size(), 0u); // the notice is on the shown copy only
}

namespace {

// The portable player's way: the window made directly with a queue of shows.
struct QueueRun {
    std::vector<std::pair<const TSlideShow*, int>> shown; // show and slide, in order
    int result = 0;
    std::int64_t closedAt = -1;
};

QueueRun playQueue(const QList<TSlideShow*>& shows, bool repeat, std::int64_t stopAt) {
    PlayerRecorder recorder;
    QueueRun run;
    TPlayerServices services = recorder.services;
    TPlayerState last = TPlayerState::Created;
    services.OnStateChanged = [&](TPlayerState state, int shownIndex, std::int64_t tick) {
        if (last == TPlayerState::Changing && state == TPlayerState::Showing)
            run.shown.emplace_back(currentForm()->CurrentShow(), shownIndex);
        if (state == TPlayerState::Closed)
            run.closedAt = tick - recorder.start;
        last = state;
    };
    for (TSlideShow* show : shows)
        show->SetPlaying(true);
    if (stopAt >= 0)
        recorder.at(stopAt, [] { currentForm()->close(); });
    TSlidePrepForm form({.StartIndex = 0, .RepeatQueue = repeat}, shows, services);
    run.result = form.ShowModal();
    return run;
}

} // namespace

TEST(SlidePrep, AQueuePlaysItsShowsInTurn) {
    auto a = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    auto b = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    const QueueRun run = playQueue({a.get(), b.get()}, false, -1);
    using Seq = std::vector<std::pair<const TSlideShow*, int>>;
    EXPECT_EQ(run.shown, (Seq{{a.get(), 0}, {a.get(), 1}, {b.get(), 0}}));
    EXPECT_EQ(run.result, 1);
    // Each show starts with its own quarter second of black.
    EXPECT_EQ(run.closedAt, 250 + 2000 + 250 + 1000);
}

TEST(SlidePrep, ARepeatedQueueStartsOverUntilTheUserStops) {
    auto a = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    auto b = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    // a at 250, b at 1500, a again at 2750; the close box at 3000 ends the whole queue.
    const QueueRun run = playQueue({a.get(), b.get()}, true, 3000);
    using Seq = std::vector<std::pair<const TSlideShow*, int>>;
    EXPECT_EQ(run.shown, (Seq{{a.get(), 0}, {b.get(), 0}, {a.get(), 0}}));
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.closedAt, 3000);
}

TEST(SlidePrep, AWindowTakesTheShowsShapeAndCaption) {
    // The design's 435 x 263 client area brought to the show's shape.
    const struct {
        QSize show;
        QSize client;
    } cases[] = {
        {{800, 600}, {351, 263}},   // 4:3, at the design's height
        {{1280, 1024}, {329, 263}}, // 5:4
        {{1920, 1080}, {435, 245}}, // 16:9, at the design's width
    };
    for (const auto& c : cases) {
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        show->CurrentSize = c.show;
        PlayerRecorder recorder;
        QString caption;
        QSize client, canvas;
        Qt::WindowFlags flags;
        recorder.at(500, [&] {
            TSlidePrepForm* form = currentForm();
            caption = form->windowTitle();
            client = form->size();
            canvas = form->SlideCanvas()->size();
            flags = form->windowFlags();
        });
        play(*show, recorder, 0, true, true);
        EXPECT_EQ(caption, QStringLiteral("Lumenvale - Slide Show"));
        EXPECT_EQ(client, c.client) << c.show.width() << " x " << c.show.height();
        EXPECT_EQ(canvas, c.client);
        // A sizeable window with the system menu and maximise, without minimise.
        EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    }
}

TEST(SlidePrep, FullScreenCoversTheScreenAndCentresTheShow) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    show->CurrentSize = QSize(screen.width(), screen.height() / 2); // a wide show
    PlayerRecorder recorder;
    QRect window, canvas;
    recorder.at(500, [&] {
        window = currentForm()->geometry();
        canvas = currentForm()->SlideCanvas()->geometry();
    });
    play(*show, recorder);
    EXPECT_EQ(window, screen);
    EXPECT_EQ(canvas, QRect(0, screen.height() / 4, screen.width(), screen.height() / 2));
}

TEST(SlidePrep, TheCursorIsHiddenWhileAFullScreenShowPlays) {
    struct Case {
        bool keepVisible;
        bool windowed;
        bool hidden;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keepVisible << " windowed " << c.windowed);
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        show->KeepCursorVisible = c.keepVisible;
        HideMouseCursor = true;
        PlayerRecorder recorder;
        bool hidden = false;
        recorder.at(500, [&] {
            hidden = QGuiApplication::overrideCursor() &&
                     QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
        });
        play(*show, recorder, 0, true, c.windowed);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // back to normal afterwards
    }
}

TEST(SlidePrep, ScreenSaverSettingsAreReadWithTheirDefaults) {
    const QString user = testFolder() + QStringLiteral("/user.ini");
    const QString system = testFolder() + QStringLiteral("/system.ini");
    TSettings settings(user, system);
    Silent = HideMouseCursor = false;
    ReadScreenSaverSettings(settings);
    EXPECT_TRUE(Silent);
    EXPECT_TRUE(HideMouseCursor);
    settings.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), false);
    settings.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), false);
    ReadScreenSaverSettings(settings);
    EXPECT_FALSE(Silent);
    EXPECT_FALSE(HideMouseCursor);
}

TEST(SlidePrep, AScreenSaverLoopsNeverWaitsForAKeyAndIsSilentWhenSet) {
    auto show = makeShow(testFolder(), {{sdEnterPressed, 0}, {sdTimeElapsed, 1000}});
    show->Slides().Slide(0)->TrackA.Play_Sound = true;
    show->Slides().Slide(1)->TrackB.Play_Sound = true;
    const QString user = testFolder() + QStringLiteral("/saver.ini");
    TSettings settings(user, user + QStringLiteral(".system"));
    settings.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true);
    PlayerRecorder recorder;
    recorder.services.Settings = &settings;
    recorder.at(7000, [] { currentForm()->close(); });
    EXPECT_EQ(show->Play(0, true, false, true, 0, nullptr, &recorder.services), 0);
    // NoLoop does not stop a screen saver from looping; the key slide stays 5 s.
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 5250}, {0, 6250}}));
    const TSlide* first = show->Slides().Slide(0);
    EXPECT_EQ(first->Duration, sdTimeElapsed);
    EXPECT_EQ(first->Additional_Time, 5000);
    EXPECT_FALSE(first->TrackA.Play_Sound);
    EXPECT_FALSE(show->Slides().Slide(1)->TrackB.Play_Sound);
}

TEST(SlideTiming, TimerStepsAndTheNextPlayableSlide) {
    EXPECT_EQ(SlideTimerInterval(-5), 1);
    EXPECT_EQ(SlideTimerInterval(0), 1);
    EXPECT_EQ(SlideTimerInterval(59999), 59999);
    EXPECT_EQ(SlideTimerInterval(std::int64_t{1} << 40), 60000);

    struct Case {
        int current;
        bool loop;
        std::vector<bool> mayPlay;
        int next;
    };
    const Case cases[] = {
        {0, false, {true, true, true}, 1},    {0, false, {true, false, true}, 2},
        {1, false, {true, true, false}, 3}, // past the end: the show is over
        {1, true, {false, true, false}, 0}, // slide 0 is taken after a wrap whatever it says
        {-1, false, {false, false, true}, 2},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.mayPlay.size());
        EXPECT_EQ(NextPlayableIndex(c.current, count, c.loop, [&](int i) { return bool(c.mayPlay[i]); }),
                  c.next)
            << c.current << " loop " << c.loop;
    }
}

namespace {

// A clip of ms milliseconds at 10 frames a second, 64 x 48, with a tone as its sound.
QString makeClip(int ms) {
    const QString path = testFolder() + QStringLiteral("/clip%1.avi").arg(ms);
    const QString seconds = QString::number(ms / 1000.0);
    const bool made = lvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + seconds, "-f", "lavfi", "-i",
         "sine=frequency=440:duration=" + seconds, "-c:v", "mjpeg", "-c:a", "pcm_s16le", path});
    return made ? path : QString();
}

// When the clip of the slide on screen ended (the window went from playing a clip to showing).
std::int64_t clipEnd(const PlayerRecorder& recorder) {
    for (std::size_t i = 1; i < recorder.events.size(); ++i)
        if (recorder.events[i - 1].state == TPlayerState::PlayingClip &&
            recorder.events[i].state == TPlayerState::Showing)
            return recorder.events[i].tick;
    return -1;
}

} // namespace

// A clip slide plays its clip in the picture's place; its end starts the slide's own time, and a
// clip slide whose rule waits for a sound stays 3 s after its clip.
TEST(SlidePrep, AClipSlideEndsOnItsOwnAndThenStaysItsTime) {
    const QString clip = makeClip(1000);
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        TSlideDurationType rule;
        int ms;
        std::int64_t after;
    };
    for (const Case c : {Case{sdTimeElapsed, 10000, 10000}, Case{sdForeSoundSync, 99999, 3000},
                         Case{sdEnterPressed, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "rule " << int(c.rule));
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        TSlide* slide = addSlide(*show, testFolder(), {c.rule, c.ms, Qt::blue, false});
        slide->FileName = clip;
        slide->Placement = TPlacement{48, 64, 100, 100};
        PlayerRecorder recorder;
        int frames = 0;
        TPlayerServices services = recorder.services;
        services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
            recorder.services.OnStateChanged(state, shown, tick);
            if (state == TPlayerState::Showing && currentForm())
                frames = std::max(frames, currentForm()->Animate1()->FramesShown());
        };
        show->Play(1, true, false, false, 0, nullptr, &services);
        const Shown shown = recorder.shown();
        ASSERT_EQ(shown.size(), 1u);
        const std::int64_t end = clipEnd(recorder);
        ASSERT_GE(end, shown[0].second + 1000) << "the clip ends when it has played";
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed) - end, c.after);
        EXPECT_GT(frames, 0);
    }
}

TEST(SlidePrep, AClipThatCannotPlayLeavesItsSlideForItsTime) {
    const QString clip = testFolder() + QStringLiteral("/broken.avi");
    ASSERT_TRUE(lvtest::writeBytes(clip, "no clip at all"));
    auto show = makeShow(testFolder(), {});
    TSlide* slide = addSlide(*show, testFolder(), {sdTimeElapsed, 2000, Qt::blue, false});
    slide->FileName = clip;
    slide->Placement = TPlacement{48, 64, 0, 0};
    addSlide(*show, testFolder(), {sdTimeElapsed, 1000});
    PlayerRecorder recorder;
    show->Play(0, true, false, false, 0, nullptr, &recorder.services);
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 2250}}));
}

// A slide brought on by a real transition: the canvas ends on the new slide, and a transition
// as long as the slide's time makes the slide late.
TEST(SlidePrep, TransitionsBringTheSlideOnScreenAndCountInTheStatistics) {
    auto show = makeShow(testFolder(),
                         {{sdTimeElapsed, 1000, Qt::red}, {sdTimeElapsed, 150, Qt::blue, true, 0, 200}});
    PlayerRecorder recorder;
    QRgb centre = 0;
    recorder.at(1300, [&] {
        const QImage& picture = currentForm()->SlideCanvas()->Picture();
        centre = picture.pixel(picture.width() / 2, picture.height() / 2);
    });
    play(*show, recorder);
    EXPECT_EQ(centre & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(show->Slides().Slide(0)->PlayedLate);
    EXPECT_TRUE(show->Slides().Slide(1)->PlayedLate);
}
