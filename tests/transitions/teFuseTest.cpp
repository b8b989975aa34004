/*
 * Checks the fuse effect, which moves an area from the old look to the new one through the cells
 * of an 8 x 8 tile repeated from the area's top-left corner. Reference grids give the step at
 * which each tile cell turns in each style, and the pattern functions are compared with them,
 * out-of-range input included. Off-screen runs are then checked frame by frame against the
 * cumulative cells. The style each pass draws is recovered from its frames to test reversal, one
 * random style shared by both passes, and a new run after a failed one.
 */
#include "transitions/teFuse.h"
#include "transitions/TransEffRegistry.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Grid = int[8][8];

// For each style drawn forwards, the step at which each cell turns black (row y from the top).
// The backward style of each pair is the same grid read as T + 1 - step.
constexpr Grid kDither = {
    {2, 34, 10, 42, 3, 35, 11, 43},   {54, 30, 62, 22, 55, 31, 63, 23}, {14, 46, 6, 38, 15, 47, 7, 39},
    {58, 18, 50, 26, 59, 19, 51, 27}, {4, 36, 12, 44, 1, 33, 9, 41},    {56, 32, 64, 24, 53, 29, 61, 21},
    {16, 48, 8, 40, 13, 45, 5, 37},   {60, 20, 52, 28, 57, 17, 49, 25},
};
// Each cell of row y turns at step y + 1: one row a step, top to bottom.
constexpr Grid kRows = {
    {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4, 4, 4},
    {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {8, 8, 8, 8, 8, 8, 8, 8},
};
// Column x turns at step x + 1, left to right.
constexpr Grid kColumns = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
    {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
};
// Cell (x, y) turns at step max(x, y) + 1, so each step closes an L around the top-left corner;
// (3, 1) turns at step 4.
constexpr Grid kCorner = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 3, 4, 5, 6, 7, 8}, {4, 4, 4, 4, 5, 6, 7, 8},
    {5, 5, 5, 5, 5, 6, 7, 8}, {6, 6, 6, 6, 6, 6, 7, 8}, {7, 7, 7, 7, 7, 7, 7, 8}, {8, 8, 8, 8, 8, 8, 8, 8},
};
// Starts at cell (4, 3) in the middle and winds outwards one cell a step, ending at (0, 0) on step
// 64.
constexpr Grid kSpiral = {
    {64, 37, 38, 39, 40, 41, 42, 43}, {63, 36, 17, 18, 19, 20, 21, 44}, {62, 35, 16, 5, 6, 7, 22, 45},
    {61, 34, 15, 4, 1, 8, 23, 46},    {60, 33, 14, 3, 2, 9, 24, 47},    {59, 32, 13, 12, 11, 10, 25, 48},
    {58, 31, 30, 29, 28, 27, 26, 49}, {57, 56, 55, 54, 53, 52, 51, 50},
};
// Cell (x, y) turns at step (x - y + 7) mod 8 + 1: each step is a wrapped diagonal running down to
// the right, the main diagonal coming last at step 8.
constexpr Grid kFalling = {
    {8, 1, 2, 3, 4, 5, 6, 7}, {7, 8, 1, 2, 3, 4, 5, 6}, {6, 7, 8, 1, 2, 3, 4, 5}, {5, 6, 7, 8, 1, 2, 3, 4},
    {4, 5, 6, 7, 8, 1, 2, 3}, {3, 4, 5, 6, 7, 8, 1, 2}, {2, 3, 4, 5, 6, 7, 8, 1}, {1, 2, 3, 4, 5, 6, 7, 8},
};
// Cell (x, y) turns at step (x + y) mod 8 + 1, so each step is a wrapped anti-diagonal.
constexpr Grid kRising = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8, 1}, {3, 4, 5, 6, 7, 8, 1, 2}, {4, 5, 6, 7, 8, 1, 2, 3},
    {5, 6, 7, 8, 1, 2, 3, 4}, {6, 7, 8, 1, 2, 3, 4, 5}, {7, 8, 1, 2, 3, 4, 5, 6}, {8, 1, 2, 3, 4, 5, 6, 7},
};

// totalSteps is the highest value in the grid, which backwards readings count down from.
struct StyleCase {
    int style;
    int totalSteps;
    const Grid* grid;
    bool backwards;
};

// Styles 2 to 13 pair up as the forward and backward readings of one grid, (2, 3) up to (12, 13);
// style 1 has no backward partner here, and only styles 1, 8 and 9 take 64 steps.
const StyleCase kStyles[] = {
    {1, 64, &kDither, false}, {2, 8, &kRows, false},     {3, 8, &kRows, true},     {4, 8, &kColumns, false},
    {5, 8, &kColumns, true},  {6, 8, &kCorner, false},   {7, 8, &kCorner, true},   {8, 64, &kSpiral, false},
    {9, 64, &kSpiral, true},  {10, 8, &kFalling, false}, {11, 8, &kFalling, true}, {12, 8, &kRising, false},
    {13, 8, &kRising, true},
};

// Draws the tile as eight text rows, # for black, for the failure messages.
std::string cellsOf(const DitherPattern& pattern) {
    std::string text;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            text += pattern.isBlack(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

TEST(FusePatterns, EachStepMarksTheCellsOfItsStyle) {
    for (const StyleCase& c : kStyles) {
        ASSERT_EQ(fuseTotalSteps(c.style), c.totalSteps) << "style " << c.style;
        for (int step = 1; step <= c.totalSteps; ++step) {
            // Example: style 3 reads rows backwards, so step 1 expects the bottom row (grid value
            // 8) and step 8 the top one.
            const int gridStep = c.backwards ? c.totalSteps + 1 - step : step;
            DitherPattern expected;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if ((*c.grid)[y][x] == gridStep)
                        expected.setBlack(x, y);
            const DitherPattern actual = fuseStepCells(c.style, step);
            ASSERT_EQ(actual, expected) << "style " << c.style << ", step " << step << ":\n"
                                        << cellsOf(actual) << "instead of\n"
                                        << cellsOf(expected);
        }
    }
}

TEST(FusePatterns, AWholeRunCoversTheTileOnce) {
    for (int style = 1; style <= FuseStyleCount; ++style) {
        DitherPattern pattern;
        int marked = 0;
        // markFuseStep adds to what is already black, so each step must grow the count and a full
        // run must end at all 64 cells.
        for (int step = 1; step <= fuseTotalSteps(style); ++step) {
            markFuseStep(pattern, style, step);
            const int count = pattern.blackCount();
            EXPECT_GT(count, marked) << "style " << style << " step " << step << " marks nothing new";
            marked = count;
        }
        EXPECT_EQ(marked, 64) << "style " << style;
    }
}

TEST(FusePatterns, StepsAndStylesOutsideTheirRangeMarkNothing) {
    const struct {
        int style, step;
    } cases[] = {{0, 1}, {14, 1}, {-1, 1}, {1, 0}, {1, 65}, {2, 9}, {8, 65}, {13, 0}};
    // Styles outside 1 to 13 and steps outside 1 to the style's total give an empty pattern rather
    // than an error.
    for (const auto& c : cases)
        EXPECT_EQ(fuseStepCells(c.style, c.step).bits(), 0u) << "style " << c.style << ", step " << c.step;
}

TEST(FusePatterns, ReversedRunsTradeThePairedStyles) {
    const struct {
        int style, reversed;
    } cases[] = {{1, 1}, {2, 3},   {3, 2},   {4, 5},   {5, 4},   {6, 7}, {7, 6},  {8, 9},
                 {9, 8}, {10, 11}, {11, 10}, {12, 13}, {13, 12}, {0, 0}, {14, 14}};
    // Style 1 and the out-of-range 0 and 14 map to themselves; every other style swaps with its
    // pair.
    for (const auto& c : cases)
        EXPECT_EQ(fuseReversedStyle(c.style), c.reversed) << "style " << c.style;
}

// ---- The effect ------------------------------------------------------------------------------------

// The cells turned black by steps 1 to `step` of `style`.
DitherPattern cellsUpTo(int style, int step) {
    DitherPattern pattern;
    for (int k = 1; k <= step; ++k)
        markFuseStep(pattern, style, k);
    return pattern;
}

// Position-coded looks: red = x, green = y, blue 0 in the old look and 255 in the new one.
QImage coded(QSize size, int blue) {
    // qRgb keeps only the low 8 bits of each part, so positions stay distinct only up to 256
    // pixels each way; the frames here are smaller.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, blue));
    return image;
}

// Runs the effect off screen and checks every frame: inside `area` a pixel shows the new look
// exactly where the tile (anchored at the area's top-left corner) has the cells of steps 1 to the
// frame's step of `style` black; outside the area the old look stays. Returns the problems found.
std::vector<std::string> checkFrames(TFuseTransition& effect, int style, QSize frameSize, QRect area, int fps,
                                     std::set<int>* steps = nullptr) {
    // Tile cells are read at the pixel's offset from the area's corner modulo 8, so the tile
    // restarts every 8 pixels and is cut where the area ends; a final frame must show the new look
    // over the whole area. At a frame's first wrong pixel the receiver records it and returns, so
    // each frame adds at most one problem; steps, when given, collects the non-final steps seen.
    std::vector<std::string> problems;
    const QImage oldLook = coded(frameSize, 0), newLook = coded(frameSize, 255);
    EXPECT_TRUE(effect.PrepareOffScreen(area));
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (steps && !info.isFinal)
                steps->insert(info.step);
            const DitherPattern cells = cellsUpTo(style, info.step);
            for (int y = 0; y < frameSize.height(); ++y)
                for (int x = 0; x < frameSize.width(); ++x) {
                    const bool inArea = area.contains(x, y);
                    const bool showsNew =
                        inArea && (info.isFinal || cells.isBlack((x - area.x()) % 8, (y - area.y()) % 8));
                    if (frame.pixel(x, y) != (showsNew ? newLook : oldLook).pixel(x, y)) {
                        problems.push_back(QStringLiteral("step %1 of %2: pixel %3, %4 shows the %5 look")
                                               .arg(info.step)
                                               .arg(info.totalSteps)
                                               .arg(x)
                                               .arg(y)
                                               .arg(showsNew ? "old" : "new")
                                               .toStdString());
                        return;
                    }
                }
        },
        fps, 7u);
    return problems;
}

TEST(FuseTransition, EachFrameShowsTheCellsOfItsStepsInEveryStyle) {
    // A 21 x 13 area at (5, 3) of a 32 x 20 frame: the tile repeats from the area's corner, and
    // the area's right and bottom edges cut it.
    const QSize frameSize(32, 20);
    const QRect area(5, 3, 21, 13);
    for (int style = 1; style <= FuseStyleCount; ++style) {
        const int total = fuseTotalSteps(style);
        // With 1000000 ms every step gets a frame; total * 10 / 3 ms at 100 fps gives about a
        // third as many 10 ms frames, e.g. 213 ms, about 21 frames, for 64 steps, so steps must be
        // left out.
        const struct {
            const char* what;
            int milliseconds;
        } runs[] = {{"every step", 1000000}, {"steps skipped", total * 10 / 3}}; // frames of 10 ms
        for (const auto& run : runs) {
            TFuseTransition effect;
            effect.setStyle(style);
            effect.setMilliseconds(run.milliseconds);
            std::set<int> steps;
            const auto problems = checkFrames(effect, style, frameSize, area, 100, &steps);
            EXPECT_TRUE(problems.empty())
                << "style " << style << ", " << run.what << ": " << problems.front();
            const int total = fuseTotalSteps(style);
            // Drawing every step must show total - 1 distinct non-final steps, since the final
            // frame is not counted.
            if (run.milliseconds > 100000)
                EXPECT_EQ(static_cast<int>(steps.size()), total - 1) << "style " << style;
            else
                EXPECT_LT(static_cast<int>(steps.size()), total - 1)
                    << "style " << style << " skipped no step";
        }
    }
}

// Three distinct opaque colours: the old look, the solid look the first of two passes ends on, and
// the new look.
constexpr QRgb kOld = 0xFF0000FFu;
constexpr QRgb kMiddle = 0xFF00FF00u;
constexpr QRgb kNew = 0xFFFF0000u;

QImage filled(QRgb color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The style each pass drew, told from its frames on one 8 x 8 tile of solid looks: the style
// whose cells match every frame. 0 when none or several match.
struct PassStyles {
    // 0 when the pass drew no frames or its frames fit no single style.
    int pass1 = 0;
    int pass2 = 0;
};

// Runs the effect on one 8 x 8 tile and records, per pass, its step count and the cells showing
// the colour that pass heads for: kMiddle, set through Pass2Options, in the first of two passes
// and kNew otherwise. onFrame gets a running frame count before any check, final frames included,
// and may throw to break the run. styleOf accepts a style only if its step count and cumulative
// cells fit every recorded frame; a second match sets found to -1, which std::max turns into 0.
PassStyles renderStyles(TFuseTransition& effect, std::uint32_t seed,
                        std::function<void(int frame)> onFrame = {}) {
    struct Seen {
        int totalSteps = 0;
        std::vector<std::pair<int, DitherPattern>> frames;
    } seen[2];
    const bool twoPasses = effect.PassSetting() == teTwoPasses;
    if (twoPasses) {
        effect.Pass2Options().UseSolidColor = true;
        effect.Pass2Options().SolidColor = QColor::fromRgb(kMiddle);
    }
    int count = 0;
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 8, 8)));
    effect.ExecuteWithBitmaps(
        filled(kOld), filled(kNew),
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (onFrame)
                onFrame(count++);
            if (info.isFinal)
                return;
            const QRgb target = twoPasses && info.pass == 1 ? kMiddle : kNew;
            DitherPattern cells;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (frame.pixel(x, y) == target)
                        cells.setBlack(x, y);
            Seen& s = seen[info.pass - 1];
            s.totalSteps = info.totalSteps;
            s.frames.emplace_back(info.step, cells);
        },
        100, seed);
    auto styleOf = [](const Seen& s) {
        int found = 0;
        for (int style = 1; style <= FuseStyleCount; ++style) {
            bool matches = !s.frames.empty() && fuseTotalSteps(style) == s.totalSteps;
            for (const auto& [step, cells] : s.frames)
                matches = matches && cellsUpTo(style, step) == cells;
            if (matches)
                found = found == 0 ? style : -1;
        }
        return std::max(found, 0);
    };
    return {styleOf(seen[0]), styleOf(seen[1])};
}

TEST(FuseTransition, ReversedRunsDrawThePairedStyle) {
    const struct {
        int style;
        bool reversed;
        bool twoPassesReversedFirst;
        int pass1, pass2;
    } cases[] = {
        {3, false, false, 3, 0},  {3, true, false, 2, 0}, {2, true, false, 3, 0}, {1, true, false, 1, 0},
        {13, true, false, 12, 0}, {8, true, false, 9, 0}, {4, false, true, 5, 4}, // the first of two passes
                                                                                  // runs backwards when the
                                                                                  // options say so
    };
    for (const auto& c : cases) {
        TFuseTransition effect;
        effect.setStyle(c.style);
        effect.setReversed(c.reversed);
        effect.setMilliseconds(1000000);
        if (c.twoPassesReversedFirst) {
            effect.setPassSetting(teTwoPasses);
            effect.Pass2Options().Reversed = true;
        }
        // pass2 stays 0 for single-pass runs, as no frame reports pass 2; with two passes and
        // Pass2Options().Reversed the first pass draws style 4's pair, 5, and the second style 4
        // itself.
        const PassStyles drawn = renderStyles(effect, 1);
        EXPECT_EQ(drawn.pass1, c.pass1) << "style " << c.style;
        EXPECT_EQ(drawn.pass2, c.pass2) << "style " << c.style;
    }
}

TEST(FuseTransition, RandomStyleHoldsForBothPassesOfARunAndChangesBetweenRuns) {
    // One effect for every run: a style drawn for one run must not stay for the next.
    TFuseTransition effect;
    effect.setStyle(0);
    effect.setPassSetting(teTwoPasses);
    effect.setMilliseconds(1000000);
    std::set<int> styles;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // Both passes must draw one style, a fresh effect given the same seed must draw it too,
        // and twelve seeds must give at least three styles; Style() still reads 0 afterwards.
        const PassStyles drawn = renderStyles(effect, seed);
        ASSERT_NE(drawn.pass1, 0) << "seed " << seed;
        EXPECT_EQ(drawn.pass2, drawn.pass1) << "seed " << seed;
        styles.insert(drawn.pass1);
        // The seed decides the style.
        TFuseTransition again;
        again.setStyle(0);
        again.setPassSetting(teTwoPasses);
        again.setMilliseconds(1000000);
        EXPECT_EQ(renderStyles(again, seed).pass1, drawn.pass1) << "seed " << seed;
    }
    EXPECT_GE(styles.size(), 3u);
    EXPECT_EQ(effect.Style(), 0);
}

TEST(FuseTransition, ARunThatFailsInItsFirstPassLeavesNoStyleForTheNext) {
    auto styleFor = [](std::uint32_t seed) {
        TFuseTransition fresh;
        fresh.setStyle(0);
        fresh.setPassSetting(teTwoPasses);
        fresh.setMilliseconds(1000000);
        return renderStyles(fresh, seed).pass1;
    };
    // failed is the style seed 1 draws; the loop finds a later seed drawing another style, so a
    // style left over from the failed run would show in the last check.
    const int failed = styleFor(1);
    std::uint32_t other = 2;
    while (styleFor(other) == failed)
        ++other;

    TFuseTransition effect;
    effect.setStyle(0);
    effect.setPassSetting(teTwoPasses);
    effect.setMilliseconds(1000000);
    // The receiver throws on the third frame (count 2); every style has at least 8 steps and all
    // are drawn at this duration, so the run breaks in its first pass.
    EXPECT_THROW(renderStyles(effect, 1,
                              [](int frame) {
                                  if (frame == 2)
                                      throw std::runtime_error("the frame's receiver failed");
                              }),
                 std::runtime_error);
    // The next run on the same effect must draw what a fresh effect draws for that seed.
    EXPECT_EQ(renderStyles(effect, other).pass1, styleFor(other));
}

TEST(FuseTransition, StyleSetterAndAssign) {
    TFuseTransition effect;
    EXPECT_EQ(effect.Style(), 1);
    // Values outside 0 to 13 leave the style as it was (14 and -1 keep 5); 0, the random style, is
    // accepted.
    const struct { int value, expected; } sets[] = {{5, 5}, {14, 5}, {-1, 5}, {0, 0}, {13, 13}, {13, 13}};
    for (const auto& c : sets) {
        effect.setStyle(c.value);
        EXPECT_EQ(effect.Style(), c.expected) << "after setting " << c.value;
    }
    TFuseTransition copy;
    effect.setMilliseconds(1234);
    // Assign carries over both the style and the duration.
    copy.Assign(effect);
    EXPECT_EQ(copy.Style(), 13);
    EXPECT_EQ(copy.Milliseconds(), 1234);
}

TEST(FuseTransition, IsRegisteredUnderItsName) {
    auto effect = CreateTransitionEffectByClassName(QStringLiteral("TFuseTransition"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Description(), "Fuse");
    EXPECT_EQ(effect->EditorClassName(), "TFuseTransitionEditor");
    EXPECT_FALSE(effect->AllowsControlRendering());
    EXPECT_TRUE(effect->WorkBitmapMayBeSource());
    EXPECT_EQ(dynamic_cast<TFuseTransition&>(*effect).StyleCount(), 13);
}

} // namespace
