// Running a slide's transition: the random pick, the working copy, the animated area and the
// picture drawn for it, zoom spacers, the on-screen and off-screen runs and their seeding.

#include "FakePushTransition.h"
#include "PictureFixtures.h"

#include "base/Random.h"
#include "compose/ImageControl.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"

#include <QApplication>
#include <QRegion>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

// Colour of every pixel of the frame shown before a run, so any pixel outside the animated area
// that still has this value proves it was left alone.
constexpr QRgb kOld = 0xFF204060u;

// A picture whose every pixel tells where it lies: red = 5 x, green = 7 y, blue 200. Up to
// 51 x 36 pixels the codes are distinct.
QImage coded(int width, int height) {
    // With steps of 5 and 7, pictures such as 40 x 30 or 48 x 36 stay within the distinct range,
    // so a pixel copied from the wrong place shows up as a wrong code rather than as a look-alike.
    return fixtures::positionCoded(QSize(width, height), 5, 7, 200);
}

// Every pixel gets the same colour, so an unexpected write anywhere shows as a difference from the
// expected picture.
QImage solid(int width, int height, QRgb color) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// `base` with `area` replaced by the part of `from` at `source`'s top-left.
QImage pasted(const QImage& base, const QRect& area, const QImage& from, QPoint source) {
    // Works on a copy so the caller's base picture is never touched. It copies area.width() x
    // area.height() pixels read from `source` onward; for example, area (2, 3, 20, 10) with source
    // (22, 3) puts columns 22 to 41 of `from` into columns 2 to 21 of the result.
    QImage out = base.copy();
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            out.setPixel(area.x() + x, area.y() + y, from.pixel(source.x() + x, source.y() + y));
    return out;
}

using fixtures::firstDifference;

// Collects what one run hands out: each frame with its FrameInfo in order, plus the context's
// FinalFrame, which runOffScreen copies in after the run returns.
struct Frames {
    std::vector<QImage> images;
    std::vector<lvfx::FrameInfo> infos;
    QImage final; // the run context's final frame
    // The lambda captures `this`, so the Frames object must outlive the run that calls it; each
    // frame is stored with copy() so the vector owns pixel data of its own.
    TTEFrameEvent collector() {
        return [this](const QImage& frame, lvfx::FrameInfo info) {
            images.push_back(frame.copy());
            infos.push_back(info);
        };
    }
};

// Runs a transition off screen with a seeded context (seed 1 unless told otherwise, or an unseeded
// one when `seed` is empty). It feeds the context the slide's last picture and collects every
// frame into `frames`. It returns the frame count RunTransition reports and leaves the context's
// final frame in frames.final.
int runOffScreen(TTransition& t, const QImage& newPicture, const QImage& target, TSlide* slide,
                 Frames& frames, const std::vector<std::uint8_t>& randomSet = {},
                 std::optional<std::uint32_t> seed = 1) {
    TTransitionRunContext context = seed ? TTransitionRunContext(*seed) : TTransitionRunContext();
    context.LastPicture = ShowLastPicture(slide);
    const int count =
        RunTransition(context, t, newPicture, target, slide, {}, randomSet, 25, frames.collector());
    frames.final = context.FinalFrame;
    return count;
}

// ---- The random pick ----

TEST(PickRandomTransition, TenThousandPicksFromANewSetNeverGiveZoom) {
    const TStyleSheet sheet;
    std::vector<std::uint8_t> withZoom = sheet.RandomSet;
    // RandomSet is the style sheet's default set; adding 170 checks that the pick skips the zoom
    // row even when a set lists it.
    withZoom.push_back(170); // a set that holds the zoom row all the same
    for (const auto& set : {sheet.RandomSet, withZoom}) {
        // Both sets start from the same seed so the run is repeatable.
        lvrandom::setSeed(20240611);
        std::vector<int> hits(TransitionRowCount, 0);
        for (int i = 0; i < 10000; ++i) {
            const int row = PickRandomTransition(set);
            ASSERT_GE(row, 0);
            // Every pick must lie below 170, the zoom row, before it is counted.
            ASSERT_LT(row, 170) << "pick " << i;
            ++hits[static_cast<std::size_t>(row)];
        }
        // If 10000 picks were spread evenly over 170 rows, each row would get about 59. The bound
        // of 20 leaves room for chance but still catches a row that is never or hardly ever drawn.
        for (int row = 0; row < 170; ++row)
            EXPECT_GT(hits[static_cast<std::size_t>(row)], 20) << "row " << row << " is hardly ever picked";
    }
}

TEST(PickRandomTransition, SetsWithoutAUsableRowFallBackToRowZeroWithoutDrawing) {
    struct Case {
        std::vector<std::uint8_t> set;
        const char* what;
    };
    // Empty, zoom-only (once or repeated) and entries of 171 and up all leave nothing usable; each
    // must give row 0.
    const Case cases[] = {
        {{}, "empty"},
        {{170}, "only Zoom"},
        {{170, 170, 170}, "Zoom three times"},
        {{171, 200, 255}, "no catalogue rows"},
        {{255, 170}, "255 and Zoom"},
    };
    for (const Case& c : cases) {
        lvrandom::setSeed(99);
        EXPECT_EQ(PickRandomTransition(c.set), 0) << c.what;
        // The seed is set to 99 before the pick and must still be 99 after it, which proves the
        // fallback makes no draw at all.
        EXPECT_EQ(lvrandom::seed(), 99u) << c.what << ": nothing may be drawn";
    }
}

TEST(PickRandomTransition, DrawsAnIndexAndDrawsAgainPastUnusableEntries) {
    // One draw from a usable set: the entry at Random(size).
    const std::vector<std::uint8_t> set{10, 20, 30, 40, 50};
    // For each seed it first records which index Random(5) gives and the seed state after that
    // draw. It then resets the seed and expects the pick to return that same entry and leave the
    // generator in the same state, so a usable set costs exactly one draw.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        lvrandom::setSeed(seed);
        const int index = lvrandom::Random(5);
        const std::uint32_t after = lvrandom::seed();
        lvrandom::setSeed(seed);
        EXPECT_EQ(PickRandomTransition(set), set[static_cast<std::size_t>(index)]) << seed;
        EXPECT_EQ(lvrandom::seed(), after) << seed;
    }
    // Zoom and entries that are no row are passed over until the usable one comes up.
    const std::vector<std::uint8_t> mixed{170, 7, 230, 170};
    // Seven is the only usable entry. Whatever index the first draw hits, the pick keeps drawing
    // past 170 and 230 until it lands on 7, for every seed from 1 to 50.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        lvrandom::setSeed(seed);
        EXPECT_EQ(PickRandomTransition(mixed), 7) << seed;
    }
}

// ---- The working copy ----

TEST(MakeWorkingCopy, SmallBlocksAndBandsRunAtEightPixels) {
    // block and band are the descriptor's values; runBlock and runBand are what the working copy
    // must carry.
    struct Case {
        int block;
        int band;
        int runBlock;
        int runBand;
    };
    // Traced: blocks of 4 become 8, band widths 0 and -5 become 8, and 8 stays 8. Blocks of 9 and
    // 100 and a band of 50 are kept, while a band of 7 becomes 8. So any value below 8 is raised
    // to 8, and the block and band values are raised independently of each other.
    for (const Case c :
         {Case{4, 0, 8, 8}, Case{0, -5, 8, 8}, Case{8, 8, 8, 8}, Case{9, 50, 9, 50}, Case{100, 7, 100, 8}}) {
        TTransition own;
        own.TransitionNumber = 151;
        own.BlockHeight = static_cast<std::uint16_t>(c.block);
        own.BlockWidth = static_cast<std::uint16_t>(c.block);
        own.BandWidth = c.band;
        own.Region = QRegion(1, 2, 3, 4);
        TTransition work;
        MakeWorkingCopy(own, {}, work);
        EXPECT_EQ(work.BlockHeight, c.runBlock) << c.block;
        EXPECT_EQ(work.BlockWidth, c.runBlock) << c.block;
        EXPECT_EQ(work.BandWidth, c.runBand) << c.band;
        // MakeWorkingCopy writes only into `work`; the descriptor passed in keeps its band width
        // of -5, 0 or 7.
        EXPECT_EQ(own.BandWidth, c.band) << "the descriptor itself keeps its value";
        EXPECT_EQ(work.TransitionNumber, 151);
        EXPECT_EQ(work.Region, own.Region);
    }
    // What reaches the effects: a Wipe with band width 0 gets 8, blocks of 4 x 4 get 8 x 8.
    TTransition wipe, work;
    wipe.TransitionNumber = 151;
    wipe.BandWidth = 0;
    MakeWorkingCopy(wipe, {}, work);
    // For row 151 the last recipe setting is the band width, and it carries the raised value of 8
    // rather than 0.
    EXPECT_EQ(TransitionRecipe(work).Settings.back(), (TEffectSetting{QStringLiteral("BandWidth"), 8}));
    TTransition blocks;
    blocks.TransitionNumber = 4;
    blocks.BlockHeight = blocks.BlockWidth = 4;
    MakeWorkingCopy(blocks, {}, work);
    // For row 4 the recipe lists BlockHeight first and BlockWidth second, and both carry 8 after
    // raising from 4.
    const auto settings = TransitionRecipe(work).Settings;
    EXPECT_EQ(settings[0], (TEffectSetting{QStringLiteral("BlockHeight"), 8}));
    EXPECT_EQ(settings[1], (TEffectSetting{QStringLiteral("BlockWidth"), 8}));
}

TEST(MakeWorkingCopy, RandomTransitionTakesItsPick) {
    TTransition own, work;
    own.TransitionNumber = RandomTransitionNumber;
    // A one-entry set leaves nothing to choose, so the working copy takes row 57. The descriptor
    // keeps RandomTransitionNumber, so the next run picks again.
    MakeWorkingCopy(own, {57}, work);
    EXPECT_EQ(work.TransitionNumber, 57);
    EXPECT_EQ(own.TransitionNumber, RandomTransitionNumber);
    // An empty set falls back to row 0, as the pick tests above show.
    MakeWorkingCopy(own, {}, work);
    EXPECT_EQ(work.TransitionNumber, 0);
}

// ---- The off-screen run ----

TEST(RunTransitionOffScreen, TheAreaIsTheSlidesChangedAreaExceptForFloat) {
    const QImage target = solid(40, 30, kOld);
    const QImage next = coded(40, 30);
    const QRect whole(0, 0, 40, 30);
    // TRect is given as left, top, right, bottom: {5, 6, 25, 20} becomes QRect(5, 6, 20, 14),
    // since 25 - 5 = 20 and 20 - 6 = 14.
    const QRect changed(5, 6, 20, 14); // (5, 6) to (25, 20)
    struct Case {
        int row;
        bool withSlide;
        TRect changedArea;
        QRect area;
    };
    // With no slide, or a changed area whose right edge is 0, the whole 40 x 30 image is animated.
    // Rows 55 and 70 keep to the changed area, while row 168 runs over the whole image even when a
    // changed area is set.
    const Case cases[] = {
        {55, false, {}, whole},
        {55, true, {0, 0, 0, 0}, whole}, // Right 0: no changed area
        {55, true, {5, 6, 25, 20}, changed},
        {168, true, {5, 6, 25, 20}, whole}, // Float always runs over the whole image
        {70, true, {5, 6, 25, 20}, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + (c.withSlide ? " with slide" : ""));
        TSlide slide;
        slide.ChangedArea = c.changedArea;
        TTransition t;
        t.TransitionNumber = static_cast<std::uint8_t>(c.row);
        Frames frames;
        const int count = runOffScreen(t, next, target, c.withSlide ? &slide : nullptr, frames);
        // The expected picture is the old frame with exactly the area replaced by the new
        // picture's pixels at the same place.
        const QImage expected = pasted(target, c.area, next, c.area.topLeft());
        ASSERT_GE(count, 1);
        ASSERT_EQ(frames.images.size(), static_cast<std::size_t>(count));
        // Both the last frame handed to the collector and the context's FinalFrame must equal the
        // expected picture.
        EXPECT_EQ(firstDifference(frames.images.back(), expected), "");
        EXPECT_EQ(firstDifference(frames.final, expected), "");
        if (c.row == 55) {
            EXPECT_EQ(count, 1) << "the cut hands out one frame";
        }
    }
}

TEST(RunTransitionOffScreen, TheCutAndEffectsWithoutSecondPassRunOnePass) {
    const QImage target = solid(16, 12, kOld);
    const QImage next = coded(16, 12);
    TTransition t;
    t.TransitionNumber = 55;
    // Two passes are asked for, yet row 55 still runs once: one frame, marked pass 1.
    t.PassSetting = teTwoPasses;
    Frames frames;
    EXPECT_EQ(runOffScreen(t, next, target, nullptr, frames), 1);
    EXPECT_EQ(frames.infos.at(0).pass, 1);
    EXPECT_EQ(t.PassSetting, teTwoPasses) << "the descriptor keeps its setting";
}

TEST(RunTransitionOffScreen, PanShowsTheFarEndOfItsLargerPictureByTheDescriptorsDirection) {
    const QImage target = solid(30, 20, kOld);
    // The frame is 30 x 20, so the wide picture has 20 spare columns and the tall one 15 spare
    // rows.
    const QImage wide = coded(50, 20); // 20 columns more than the frame
    const QImage tall = coded(30, 35); // 15 rows more
    struct Case {
        TTEEffectDirection direction;
        const QImage& picture;
        QPoint source;
    };
    // Right and Down end on the start of the picture (offset 0), while Left and Up end on its far
    // end: column 20 of the wide picture and row 15 of the tall one. tedRandom and tedIn end as
    // Left does on the wide picture.
    const Case cases[] = {
        {tedRight, wide, {0, 0}}, {tedLeft, wide, {20, 0}},   {tedDown, tall, {0, 0}},
        {tedUp, tall, {0, 15}},   {tedRandom, wide, {20, 0}}, {tedIn, wide, {20, 0}},
    };
    for (const Case& c : cases) {
        // Rows 166 and 167 are both held to the same expected final frames.
        for (int row : {166, 167}) {
            SCOPED_TRACE("direction " + std::to_string(c.direction) + " row " + std::to_string(row));
            TTransition t;
            t.TransitionNumber = static_cast<std::uint8_t>(row);
            t.Direction = c.direction;
            TSlide slide;
            slide.ChangedArea = {2, 3, 22, 13};
            Frames frames;
            runOffScreen(t, c.picture, target, &slide, frames);
            // The slide's changed area {2, 3, 22, 13} as a QRect: 20 wide and 10 high from (2, 3).
            const QRect area(2, 3, 20, 10);
            // Adding the offset to the area's corner picks the source pixels; for Left this reads
            // columns 22 to 41 of the 50-column picture.
            EXPECT_EQ(
                firstDifference(frames.final, pasted(target, area, c.picture, area.topLeft() + c.source)),
                "");
        }
    }
}

TEST(RunTransitionOffScreen, ASeedReproducesThePickTheDirectionAndTheFrames) {
    TFakePushTransition::registerUnlessBuilt();
    const QImage target = solid(12, 8, kOld);
    const QImage next = coded(12, 8);
    const std::vector<std::uint8_t> set{55, 70}; // the cut, or a push
    std::set<std::size_t> counts;
    std::set<QRgb> firstColors;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        Frames a, b;
        TTransition t;
        t.TransitionNumber = RandomTransitionNumber;
        t.Direction = tedRandom;
        // Draws between the runs must not matter: the seed decides everything.
        const int countA = runOffScreen(t, next, target, nullptr, a, set, seed);
        // This draw moves the program's generator between the two runs. Run B must still match run
        // A, which shows the run draws only from its seeded context.
        lvrandom::Random(1000);
        const int countB = runOffScreen(t, next, target, nullptr, b, set, seed);
        ASSERT_EQ(countA, countB) << seed;
        ASSERT_EQ(a.images.size(), b.images.size()) << seed;
        for (std::size_t i = 0; i < a.images.size(); ++i)
            EXPECT_EQ(firstDifference(a.images[i], b.images[i]), "") << "seed " << seed << " frame " << i;
        // The cut hands out one frame and the push more, so at least two distinct counts mean both
        // rows were picked over the 30 seeds. At least four distinct first-frame corner colours
        // show that the direction and the draws vary with the seed.
        counts.insert(a.images.size());
        firstColors.insert(a.images.front().pixel(0, 0));
    }
    EXPECT_GE(counts.size(), 2u) << "both the cut and the push should have been picked";
    EXPECT_GE(firstColors.size(), 4u) << "directions and draws should vary with the seed";
}

TEST(RunTransitionOffScreen, MissingOrOddPicturesDoNotStopTheShow) {
    const QImage target = solid(16, 12, kOld);
    QImage argb = coded(16, 12).convertToFormat(QImage::Format_ARGB32);
    struct Case {
        QImage next;
        QImage target;
        int frames;
        const char* what;
    };
    // An ARGB new picture, a null new picture and a smaller one each still yield the cut's single
    // frame. Only a null frame to run over yields none.
    const Case cases[] = {
        {argb, target, 1, "a picture with alpha"},
        {QImage(), target, 1, "no new picture: the frame stays as it was"},
        {coded(16, 12), QImage(), 0, "no frame to run over"},
        {coded(8, 6), target, 1, "a smaller new picture"},
    };
    for (const Case& c : cases) {
        TTransition t;
        t.TransitionNumber = 55;
        Frames frames;
        EXPECT_EQ(runOffScreen(t, c.next, c.target, nullptr, frames), c.frames) << c.what;
    }
}

// ---- Runs on several threads ----

// Two different transitions that draw random numbers (a random pick among blocks and fuses with a
// random direction, and a wipe whose band pattern reseeds the generator) run at once on two
// threads, while this thread draws from the program's generator: each gives the frames it gives
// alone, since each run draws from its own context.
TEST(RunTransitionOffScreen, TwoRunsOnTwoThreadsAtOnceGiveTheFramesTheyGiveOneAfterTheOther) {
    const QImage old = solid(48, 36, kOld);
    const QImage next = coded(48, 36);
    struct Job {
        int row;
        std::vector<std::uint8_t> randomSet;
        TTEEffectDirection direction;
        int band;
        std::uint32_t seed;
    };
    // Job 0 picks between the first block row and the first fuse row with a random direction from
    // seed 11. Job 1 is the first wipe row going right with band width 12, from seed 23.
    const Job jobs[2] = {
        {RandomTransitionNumber,
         {static_cast<std::uint8_t>(FirstRowOfType(ttBlock)),
          static_cast<std::uint8_t>(FirstRowOfType(ttFuse))},
         tedRandom,
         0,
         11},
        {FirstRowOfType(ttWipe), {}, tedRight, 12, 23},
    };
    // Each call builds its own descriptor, context and Frames; only `next` and `old`, captured by
    // reference, are shared between threads.
    const auto render = [&](const Job& job) {
        TTransition t;
        t.TransitionNumber = static_cast<std::uint8_t>(job.row);
        t.Direction = job.direction;
        t.BandWidth = job.band;
        t.BlockWidth = t.BlockHeight = 8;
        t.Milliseconds = 400;
        TTransitionRunContext context(job.seed);
        Frames frames;
        RunTransition(context, t, next, old, nullptr, {}, job.randomSet, 25, frames.collector());
        return frames.images;
    };
    // Reference frames come from running each job alone, one after the other, before any threads
    // start.
    const std::vector<QImage> alone[2] = {render(jobs[0]), render(jobs[1])};
    for (const auto& frames : alone)
        ASSERT_GT(frames.size(), 3u);
    // Four rounds give more chances for different interleavings of the two threads.
    for (int round = 0; round < 4; ++round) {
        std::vector<QImage> together[2];
        std::thread a([&] { together[0] = render(jobs[0]); });
        std::thread b([&] { together[1] = render(jobs[1]); });
        // The main thread keeps drawing from the program's generator while both runs are in
        // progress. A run that drew from that generator instead of its own context would produce
        // different frames.
        for (int i = 0; i < 20000; ++i)
            lvrandom::Random(100);
        a.join();
        b.join();
        for (int j = 0; j < 2; ++j) {
            ASSERT_EQ(together[j].size(), alone[j].size()) << "round " << round << " run " << j;
            for (std::size_t i = 0; i < alone[j].size(); ++i)
                ASSERT_EQ(firstDifference(together[j][i], alone[j][i]), "")
                    << "round " << round << " run " << j << " frame " << i;
        }
    }
}

TEST(RunTransitionOffScreen, RunsOfLargeFramesOnSeveralThreadsAtOnceGiveTheFramesTheyGiveAlone) {
    // Frames large enough that their pictures come from memory each thread keeps, and old and new
    // pictures every run shares: effects that end on a look of their own (the float through, the
    // two-pass runs), smoothed masks, stretched pictures.
    const QImage old = fixtures::positionCoded(QSize(320, 240), 3, 5, 40);
    const QImage next = fixtures::positionCoded(QSize(320, 240), 5, 3, 220);
    struct Job {
        TTransitionType type;
        std::uint8_t smoothing;
        bool elastic;
        TTEPassSettingType passes;
        std::uint32_t seed;
    };
    // Five jobs, each on the first row of its type: smoothed masks on the circle and radial types,
    // an elastic slide, and a two-pass fuse, with seeds 5 to 9.
    const Job jobs[] = {
        {ttCircle, 3, false, teOnePass, 5}, {ttFloat, 0, false, teOnePass, 6},
        {ttSlide, 0, true, teOnePass, 7},   {ttFuse, 0, false, teTwoPasses, 8},
        {ttRadial, 2, false, teOnePass, 9},
    };
    const auto render = [&](const Job& job) {
        TTransition t;
        t.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(job.type));
        t.Smoothing = job.smoothing;
        t.ElasticDst = t.ElasticSrc = job.elastic;
        t.PassSetting = job.passes;
        t.Milliseconds = 400;
        TTransitionRunContext context(job.seed);
        Frames frames;
        RunTransition(context, t, next, old, nullptr, {}, {}, 25, frames.collector());
        return frames.images;
    };
    constexpr std::size_t kJobs = std::size(jobs);
    std::vector<QImage> alone[kJobs];
    for (std::size_t j = 0; j < kJobs; ++j) {
        alone[j] = render(jobs[j]);
        ASSERT_GT(alone[j].size(), 3u) << "job " << j;
    }
    // Every job twice at once, so that each kernel also runs on two threads at the same time.
    for (int round = 0; round < 2; ++round) {
        // Thread k renders job k % kJobs, so with five jobs threads 0 and 5 both run the circle
        // job at the same moment.
        std::vector<QImage> together[2 * kJobs];
        std::vector<std::thread> threads;
        for (std::size_t k = 0; k < 2 * kJobs; ++k)
            threads.emplace_back([&, k] { together[k] = render(jobs[k % kJobs]); });
        for (std::thread& thread : threads)
            thread.join();
        for (std::size_t k = 0; k < 2 * kJobs; ++k) {
            const std::vector<QImage>& expected = alone[k % kJobs];
            ASSERT_EQ(together[k].size(), expected.size()) << "round " << round << " job " << k % kJobs;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(firstDifference(together[k][i], expected[i]), "")
                    << "round " << round << " job " << k % kJobs << " frame " << i;
        }
    }
    // Both shared pictures are compared with freshly made ones after all rounds, so a run that
    // wrote into either shows up here.
    EXPECT_EQ(old, fixtures::positionCoded(QSize(320, 240), 3, 5, 40)) << "a run wrote into the old picture";
    EXPECT_EQ(next, fixtures::positionCoded(QSize(320, 240), 5, 3, 220))
        << "a run wrote into the new picture";
}

// A seeded context draws from its own generator: the program's is left where it was.
TEST(RunTransitionOffScreen, ASeededRunLeavesTheProgramsGeneratorAlone) {
    TTransition t;
    t.TransitionNumber = RandomTransitionNumber;
    t.Direction = tedRandom;
    // The program's generator is set to a known seed so that any draw it made during the run would
    // change the value checked below.
    lvrandom::setSeed(4711);
    TTransitionRunContext context(5);
    Frames frames;
    RunTransition(context, t, coded(12, 8), solid(12, 8, kOld), nullptr, {}, TStyleSheet().RandomSet, 25,
                  frames.collector());
    EXPECT_FALSE(frames.images.empty());
    EXPECT_EQ(lvrandom::seed(), 4711u);
}

// ---- Zoom spacers ----

struct ZoomShow {
    // `picture` stays null when the spacer comes first. Both pointers refer to slides owned by
    // `show` after AddToShow.
    TSlideShow show;
    TSlide* picture = nullptr;
    TSlide* spacer = nullptr;

    // A picture slide (unless `spacerFirst`), then a zoom spacer, on a screen of `screen` (the size
    // the slides' geometry is given in, so composition does not rescale it).
    explicit ZoomShow(bool spacerFirst, QSize screen = QSize(40, 30)) {
        // The show's size matches the slides' geometry, so nothing is rescaled when settings are
        // computed.
        show.CurrentSize = screen;
        if (!spacerFirst) {
            auto p = std::make_unique<TSlide>(&show);
            p->FileName = QStringLiteral("/pictures/first.jpg");
            p->Center = true;
            p->Placement = TPlacement{20, 30, 0, 0}; // 30 x 20
            p->BorderWidth = 2;
            p->Style_Sheet_Options = SStyleSheetOptions{};
            // AddToShow takes ownership of the slide and returns a raw pointer to it; the picture
            // slide goes in at index 0.
            picture = TSlide::AddToShow(std::move(p), show, 0);
        }
        auto s = std::make_unique<TSlide>(&show);
        s->Spacer = true;
        s->Transition.TransitionNumber = 170;
        s->ZoomTarget = 12;
        s->ZoomOrigin = TPoint{4, 5};
        // Inserting at the current count appends the spacer after the picture slide, or makes it
        // the only slide.
        spacer = TSlide::AddToShow(std::move(s), show, show.Slides().Count());
        // The show's last picture is the picture the spacer zooms into, unless a run context
        // supplies its own.
        show.SetLastPicture(coded(40, 30));
    }
};

TEST(ZoomSpacer, WithoutAPredecessorOrWithoutASlideNothingRuns) {
    const QImage target = solid(40, 30, kOld);
    // With spacerFirst the spacer is the show's only slide, so it has no predecessor to zoom from.
    ZoomShow first(true);
    TTransition demo;
    demo.TransitionNumber = 170;
    struct Case {
        TTransition& transition;
        TSlide* slide;
        const char* what;
    };
    for (const Case& c :
         {Case{first.spacer->Transition, first.spacer, "first slide"}, Case{demo, nullptr, "no slide"}}) {
        TTransitionRunContext context(1);
        // A 2 x 2 marker picture stands in for the final frame; finding it unchanged afterwards
        // proves the run wrote no final frame.
        context.FinalFrame = solid(2, 2, 0xFF123456u);
        Frames frames;
        EXPECT_EQ(RunTransition(context, c.transition, coded(40, 30), target, c.slide, {}, {}, 25,
                                frames.collector()),
                  0)
            << c.what;
        EXPECT_TRUE(frames.images.empty()) << c.what;
        EXPECT_EQ(context.FinalFrame.pixel(0, 0), 0xFF123456u) << c.what;

        TImage image;
        image.resize(40, 30);
        image.SetPicture(target);
        // The image is shown so the on-screen run takes its animated path; it must still return 0
        // and leave the picture as the target.
        image.show();
        EXPECT_EQ(RunTransition(c.transition, coded(40, 30), image, c.slide, {}, {}), 0) << c.what;
        EXPECT_EQ(firstDifference(image.Picture(), target), "") << c.what;
    }
}

TEST(ZoomSpacer, ZoomsIntoTheLastPictureWhereThePredecessorsPictureLies) {
    ZoomShow show(false);
    const QImage next = solid(40, 30, kOld);
    // The five settings come in a fixed order: ZoomWidth from ZoomTarget, ZoomOrigin,
    // ExcludedRegion, Picture, ZoomRectangle.
    const std::vector<TEffectSetting> settings = ZoomSettings(show.spacer->Transition, next, *show.spacer);
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_EQ(settings[0], (TEffectSetting{QStringLiteral("ZoomWidth"), 12}));
    EXPECT_EQ(settings[1], (TEffectSetting{QStringLiteral("ZoomOrigin"), QPoint(4, 5)}));
    EXPECT_EQ(settings[2].Name, QStringLiteral("ExcludedRegion"));
    EXPECT_EQ(settings[2].Value.value<QRegion>(), show.spacer->Transition.ZoomExclusionRegion)
        << "the region is kept by the spacer's own descriptor";
    EXPECT_EQ(settings[3].Name, QStringLiteral("Picture"));
    EXPECT_EQ(settings[3].Value.value<QImage>(), show.show.LastPicture());
    // The 30 x 20 picture centred on 40 x 30 lies at (5, 5); inside its 2-pixel border.
    EXPECT_EQ(settings[4], (TEffectSetting{QStringLiteral("ZoomRectangle"), QRect(7, 7, 26, 16)}));

    // The predecessor itself is not changed by the set-up.
    EXPECT_EQ(show.picture->Placement, (TPlacement{20, 30, 0, 0}));

    Frames frames;
    // The spacer's own descriptor runs off screen and yields at least one frame.
    EXPECT_GE(runOffScreen(show.spacer->Transition, next, solid(40, 30, 0xFF000000u), show.spacer, frames),
              1);
}

// The run zooms into the picture its context holds, not into whatever the show holds by then.
TEST(ZoomSpacer, ZoomsIntoTheContextsLastPicture) {
    ZoomShow show(false);
    const QImage target = solid(40, 30, kOld);
    const QImage picture = coded(40, 30);
    // After set-up the show's last picture is replaced with plain green, so green appearing in the
    // zoom would mean the show's picture was used.
    show.show.SetLastPicture(solid(40, 30, 0xFF00FF00u));
    const auto lastFrame = [&](const QImage& lastPicture) {
        TTransitionRunContext context(1);
        context.LastPicture = lastPicture;
        Frames frames;
        // The same picture serves as both the new picture and the frame, so any change in the last
        // frame can only come from the zoomed picture.
        RunTransition(context, show.spacer->Transition, target, target, show.spacer, {}, {}, 25,
                      frames.collector());
        return frames.images.empty() ? QImage() : frames.images.back();
    };
    const QImage fromContext = lastFrame(picture);
    ASSERT_FALSE(fromContext.isNull());
    // Inside the zoom rectangle (7, 7, 26, 16) lies the context's picture, zoomed: no green.
    EXPECT_NE(fromContext.pixel(20, 15), target.pixel(20, 15));
    EXPECT_NE(fromContext.pixel(20, 15), 0xFF00FF00u);
    EXPECT_EQ(fromContext.pixel(2, 2), kOld) << "outside it the frame shown stays";
    // A run given the show's green picture ends differently, so the picture in the context is the
    // one that decides the zoom.
    EXPECT_NE(firstDifference(lastFrame(show.show.LastPicture()), fromContext), "");
}

TEST(ZoomSpacer, ThePredecessorsCaptionsAreLeftOutOfTheZoom) {
    // A 200 x 150 screen gives room for a caption box starting at (2, 3).
    ZoomShow show(false, QSize(200, 150));
    auto caption = std::make_unique<TSlideCaption>();
    caption->Lines = QStringList{QStringLiteral("Hi")};
    caption->CaptionLeft = 2;
    caption->CaptionTop = 3;
    caption->OwnStyleFlags = SStyleSheetOptions{};
    show.picture->Captions.push_back(std::move(caption));

    const std::vector<TEffectSetting> settings =
        ZoomSettings(show.spacer->Transition, solid(200, 150, kOld), *show.spacer);
    ASSERT_EQ(settings.size(), 5u);
    const QRegion excluded = settings[2].Value.value<QRegion>();
    ASSERT_FALSE(excluded.isEmpty());
    // The excluded region starts at the caption's position, and the spacer's descriptor keeps the
    // same region in ZoomExclusionRegion.
    EXPECT_EQ(excluded.boundingRect().topLeft(), QPoint(2, 3)) << "the caption box starts at its position";
    EXPECT_EQ(excluded, show.spacer->Transition.ZoomExclusionRegion);
    // Computing the settings leaves the predecessor with its one caption.
    EXPECT_EQ(show.picture->Captions.size(), 1u);
}

// ---- The on-screen run ----

TEST(RunTransitionOnScreen, LeavesTheNewPictureInTheImage) {
    const QImage old = solid(40, 30, kOld);
    const QImage next = coded(40, 30);
    struct Case {
        bool shown;
        TRect changedArea;
        QRect area;
    };
    // A shown image with no changed area takes the whole new picture. A shown image with {5, 6,
    // 25, 20} takes only QRect(5, 6, 20, 14). An image never shown takes the whole picture with no
    // animation.
    for (const Case& c :
         {Case{true, {}, QRect(0, 0, 40, 30)}, Case{true, {5, 6, 25, 20}, QRect(5, 6, 20, 14)},
          Case{false, {}, QRect(0, 0, 40, 30)}}) {
        SCOPED_TRACE(c.shown ? "shown" : "never shown: no animation");
        TImage image;
        image.resize(40, 30);
        image.SetPicture(old);
        if (c.shown)
            image.show();
        TSlide slide;
        slide.ChangedArea = c.changedArea;
        TTransition t;
        t.TransitionNumber = 55;
        // The on-screen overload returns 0 in all three cases, and TransitionBusy is false once it
        // returns, so the run is over by then.
        EXPECT_EQ(RunTransition(t, next, image, &slide, {}, {}), 0);
        EXPECT_EQ(firstDifference(image.Picture(), pasted(old, c.area, next, c.area.topLeft())), "");
        EXPECT_FALSE(TransitionBusy());
    }
}

TEST(RunTransitionOnScreen, AnEmptyImageGetsACanvasOfItsSize) {
    TImage image;
    image.resize(20, 10);
    image.show();
    TTransition t;
    t.TransitionNumber = 55;
    // The shown 20 x 10 image has no picture, yet it still ends with the full new picture.
    RunTransition(t, coded(20, 10), image, nullptr, {}, {});
    EXPECT_EQ(firstDifference(image.Picture(), coded(20, 10)), "");

    TImage empty; // no size, no picture: nothing to draw on
    empty.resize(0, 0);
    // A 0 x 0 image with no picture, and a null new picture, both return 0. The second leaves the
    // earlier picture in place.
    EXPECT_EQ(RunTransition(t, coded(20, 10), empty, nullptr, {}, {}), 0);
    EXPECT_EQ(RunTransition(t, QImage(), image, nullptr, {}, {}), 0);
    EXPECT_EQ(firstDifference(image.Picture(), coded(20, 10)), "")
        << "no new picture leaves the image as it was";
}

TEST(CopyFinalTransitionFrame, CopiesTheAreaOfTheTargetCanvasToTheTopLeft) {
    QImage canvas = coded(30, 20);
    // The work picture is 32 wide but the area only 30, so columns 30 and 31 must not reach the
    // final frame.
    QImage work = solid(32, 20, 0xFF0000FFu); // work pictures may be wider than the area
    for (bool withWork : {false, true}) {
        // A fresh 40 x 30 final frame for each pass. Only its top-left 30 x 20 is overwritten,
        // taken from Work when it is set and from Canvas otherwise; the rest keeps kOld.
        QImage finalFrame = solid(40, 30, kOld);
        TTETransitionData data;
        data.Canvas = &canvas;
        data.Work = withWork ? &work : nullptr;
        data.Width = 30;
        data.Height = 20;
        CopyFinalTransitionFrame(data, finalFrame);
        const QImage expected =
            pasted(solid(40, 30, kOld), QRect(0, 0, 30, 20), withWork ? work : canvas, {0, 0});
        EXPECT_EQ(firstDifference(finalFrame, expected), "") << (withWork ? "work" : "canvas");
    }
}

} // namespace
