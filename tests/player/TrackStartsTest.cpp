// Where the two sound tracks stand when the show starts at (or jumps to) a slide: the position
// table, with track lengths made up by the test.

#include "player/TrackStarts.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A show of n slides of 4000 ms each, flicker-free cuts, no sound.
std::unique_ptr<TSlideShow> plainShow(int n) {
    // Each slide's ownership moves into the show at index i, so slide i is the i-th one made here.
    // Every slide lasts 4000 ms, which is the unit behind most positions in the table below.
    auto show = std::make_unique<TSlideShow>();
    for (int i = 0; i < n; ++i) {
        auto slide = std::make_unique<TSlide>(show.get());
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = 4000;
        TSlide::AddToShow(std::move(slide), *show, i);
    }
    return show;
}

// Dereferences without a check, so i must name an existing slide of the show.
TSlide& at(TSlideShow& show, int i) {
    return *show.Slides().Slide(i);
}

// Only switches the track on with its file and start point. Volume, fade and stop point keep the
// slide's own values, which is why most expected volumes are 255.
void play(TSlideSound& track, const QString& file, int startPoint = 0) {
    track.Play_Sound = true;
    track.FileName = file;
    track.StartPoint = startPoint;
}

// What one track should report. The default, play false, means the track must not start, and then
// expectStart compares nothing else.
struct Expected {
    bool play = false;
    int slide = -1;
    int position = 0;
    int volume = 0;
    int stopPoint = 0;
};

// N is the slide the show starts at. build adjusts the plain show of the given number of slides
// before planning, and an empty Expected means that track stays silent.
struct Case {
    const char* name;
    int slides;
    std::function<void(TSlideShow&)> build;
    int N;
    Expected a;
    Expected b;
};

// Track lengths by file name; a name not listed cannot be played.
const QMap<QString, int> kLengths{{"long.mp3", 600000}, {"ten.wav", 10000}, {"three.ogg", 3000}};

void expectStart(const TrackStart& actual, const Expected& expected, const char* track) {
    SCOPED_TRACE(track);
    EXPECT_EQ(actual.Play, expected.play);
    if (!expected.play)
        return;
    EXPECT_EQ(actual.SlideIndex, expected.slide);
    EXPECT_EQ(actual.PositionMs, expected.position);
    EXPECT_EQ(actual.Volume, expected.volume);
    EXPECT_EQ(actual.StopPoint, expected.stopPoint);
}

} // namespace

TEST(TrackStarts, PositionTable) {
    const Case cases[] = {
        {"the worked example: only the starting slide's transition counts",
         6,
         [](TSlideShow& s) {
             play(at(s, 2).TrackA, "long.mp3", 10000);
             for (int i = 2; i <= 4; ++i) {
                 at(s, i).Transition.TransitionNumber = 0; // a dissolve, not the cut
                 at(s, i).Transition.Milliseconds = 1000;
             }
         },
         5,
         {true, 2, 21000, 255},
         {}},
        {"the start slide itself is not counted",
         3,
         [](TSlideShow& s) { play(at(s, 1).TrackB, "long.mp3"); },
         1,
         {},
         {}},
        {"after a slide that waits for track A: A has ended, B went on for A's rest and the slide's time",
         3,
         [](TSlideShow& s) {
             // Ten seconds played from 2000 leaves 8000 ms of A. The slide waits for that and 1500
             // ms more, so A is over by slide 2 while B has run all 9500 ms.
             play(at(s, 1).TrackA, "ten.wav", 2000);
             play(at(s, 1).TrackB, "long.mp3");
             at(s, 1).Duration = sdForeSoundEnded;
             at(s, 1).Additional_Time = 1500;
         },
         2,
         {},
         {true, 1, (10000 - 2000) + 1500, 255}},
        {"waiting for track B moves track A on by B's rest",
         3,
         [](TSlideShow& s) {
             // A plays from slide 0: 4000 ms there, then slide 1 waits out the 3000 ms of
             // three.ogg and 500 ms more, 7500 in all.
             play(at(s, 0).TrackA, "long.mp3");
             play(at(s, 1).TrackB, "three.ogg");
             at(s, 1).Duration = sdBackSoundEnded;
             at(s, 1).Additional_Time = 500;
         },
         2,
         {true, 0, 4000 + 3000 + 500, 255},
         {}},
        {"a track that has played out before the slide does not start",
         3,
         [](TSlideShow& s) { play(at(s, 1).TrackA, "three.ogg"); },
         2,
         {},
         {}},
        {"neither does a silent one",
         3,
         [](TSlideShow& s) {
             play(at(s, 1).TrackA, "long.mp3");
             at(s, 1).TrackA.Volume = 0;
         },
         2,
         {},
         {}},
        {"a fade down to silence ends the track",
         3,
         [](TSlideShow& s) {
             play(at(s, 1).TrackA, "long.mp3");
             at(s, 1).TrackA.FadeOption = foFadeDown;
             at(s, 1).TrackA.Volume = 0;
             at(s, 1).TrackA.FadeTime = 2000;
         },
         2,
         {},
         {}},
        {"a file that cannot play leaves the other track",
         3,
         [](TSlideShow& s) {
             // missing.mp3 has no entry in kLengths, so its length is 0. B still reaches 100 +
             // 4000 = 4100.
             play(at(s, 1).TrackA, "missing.mp3");
             play(at(s, 1).TrackB, "long.mp3", 100);
         },
         2,
         {},
         {true, 1, 4100, 255}},
        {"a position before the start (a transition longer than the slide) is dropped",
         3,
         [](TSlideShow& s) {
             // The 6000 ms transition is longer than the 4000 ms slide, so A would stand before
             // its start when slide 2 begins.
             play(at(s, 1).TrackA, "long.mp3");
             at(s, 1).Transition.TransitionNumber = 0;
             at(s, 1).Transition.Milliseconds = 6000;
         },
         2,
         {},
         {}},
        {"a sync slide moves both tracks to its position",
         4,
         [](TSlideShow& s) {
             // B has played slide 1's 4000 ms when slide 2 begins. The sync takes A from its start
             // point 1000 to 7000, and B makes the same 6000 ms jump: 4000 + 6000 = 10000.
             play(at(s, 1).TrackB, "long.mp3");
             play(at(s, 2).TrackA, "long.mp3", 1000);
             at(s, 2).Duration = sdForeSoundSync;
             at(s, 2).Additional_Time = 7000;
         },
         3,
         {true, 2, 7000, 255},
         {true, 1, 4000 + 6000, 255}},
        {"a sync position already passed adds nothing",
         3,
         [](TSlideShow& s) {
             // A already stands at 9000, past the sync point of 7000, so slide 1 adds no time.
             play(at(s, 1).TrackA, "long.mp3", 9000);
             at(s, 1).Duration = sdForeSoundSync;
             at(s, 1).Additional_Time = 7000;
         },
         2,
         {true, 1, 9000, 255},
         {}},
        {"a key slide counts 5 s",
         3,
         [](TSlideShow& s) {
             play(at(s, 1).TrackA, "long.mp3");
             at(s, 1).Duration = sdEnterPressed;
         },
         2,
         {true, 1, 5000, 255},
         {}},
        {"volume and stop point come from the slide before",
         4,
         [](TSlideShow& s) {
             // B runs from slide 1 through slides 1 and 2, 8000 ms. Volume and stop point are set
             // on slide 2, the one before N = 3.
             play(at(s, 1).TrackB, "long.mp3");
             at(s, 2).TrackB.Volume = 80;
             at(s, 2).TrackB.StopPoint = 50000;
         },
         3,
         {},
         {true, 1, 8000, 80, 50000}},
        {"a later start replaces the earlier file",
         4,
         [](TSlideShow& s) {
             // Slide 2's ten.wav from 500 takes over from slide 0's file, so A reports slide 2 and
             // 500 + 4000 = 4500.
             play(at(s, 0).TrackA, "long.mp3");
             play(at(s, 2).TrackA, "ten.wav", 500);
         },
         3,
         {true, 2, 4500, 255},
         {}},
        {"the style sheet's duration applies",
         3,
         [](TSlideShow& s) {
             // With the style sheet's duration included, slide 1 lasts 2500 ms instead of its own
             // 4000.
             play(at(s, 1).TrackA, "long.mp3");
             at(s, 1).Style_Sheet_Options.Include(ssDuration);
             s.StyleSheet.DurationTime = 2500;
         },
         2,
         {true, 1, 2500, 255},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto show = plainShow(c.slides);
        c.build(*show);
        std::vector<std::pair<int, int>> asked; // (slide, track) in order
        const TrackStarts starts =
            planTrackStarts(*show, c.N, [&](int slide, std::uint8_t track, const QString& file) {
                asked.emplace_back(slide, track);
                return kLengths.value(file, 0);
            });
        expectStart(starts.A, c.a, "track A");
        expectStart(starts.B, c.b, "track B");
        // Every length request must be for a track switched on to play: a silent track is never
        // looked up.
        for (const auto& [slide, track] : asked) {
            // Track number 0 is A; any other number is taken as B.
            const TSlideSound& setting = track == 0 ? at(*show, slide).TrackA : at(*show, slide).TrackB;
            EXPECT_TRUE(setting.Play_Sound) << "asked for slide " << slide << " track " << track;
        }
    }
}

TEST(TrackStarts, NothingStartsOutsideTheShow) {
    auto show = plainShow(3);
    play(at(*show, 0).TrackA, "long.mp3");
    // 0 has no slide before it to start a track, 3 and 10 lie past the last slide, and -1 lies
    // before the first.
    for (int N : {0, 3, 10, -1}) {
        const TrackStarts starts =
            planTrackStarts(*show, N, [](int, std::uint8_t, const QString&) { return 600000; });
        EXPECT_FALSE(starts.A.Play) << N;
        EXPECT_FALSE(starts.B.Play) << N;
    }
}
