// The waterfall effect: step counts, streaks that advance 0, 1, 2 or 3 times a frame's steps, and
// every frame of every direction against a model that replays the run's random draws.

#include "transitions/teWFall.h"
#include "transitions/TransEffRegistry.h"

#include "base/Random.h"

#include "MaskedPatternCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Frame {
    int step = 0, previousStep = 0;
    bool isFinal = false;
    QImage image;
};

struct WaterfallRun {
    std::vector<Frame> frames;
    int totalSteps = 0;
};

// Sets the duration, prepares the whole W x H area off screen, then runs from the old look to the
// new look with the given seed. Each frame's total step count overwrites the last one, so the run
// keeps the value the final frame reported.
WaterfallRun runWaterfall(TWaterfallTransition& effect, int W, int H, int milliseconds, std::uint32_t seed) {
    WaterfallRun run;
    const QSize size(W, H);
    effect.setMilliseconds(milliseconds);
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        maskcheck::look(size, false), maskcheck::look(size, true),
        [&](const QImage& frame, lvfx::FrameInfo info) {
            run.totalSteps = info.totalSteps;
            // copy() takes a deep copy, so each stored frame keeps its own pixels after the
            // callback returns.
            run.frames.push_back({info.step, info.previousStep, info.isFinal, frame.copy()});
        },
        100, seed);
    return run;
}

// The run replayed from the same seed: each frame every line draws Random(4) and, when it is not
// 0 and the line has not reached the far edge, runs StepDelta times that far. A pixel shows the new
// picture once it is painted and lies in a frame's update rectangle (widened to whole mask bytes
// across): the rows from the lowest starting point of the lines that moved up to the highest end,
// that end itself left out (it shows a frame later).
std::string checkAgainstModel(const WaterfallRun& run, TTEEffectDirection d, int W, int H,
                              std::uint32_t seed) {
    const bool vertical = d == tedDown || d == tedUp;
    // E is the length the streaks run along and n is the number of lines across. For example, 37 x
    // 29 running Down gives E = 29 and n = 37.
    const int E = vertical ? H : W, n = vertical ? W : H;
    const QImage oldLook = maskcheck::look(QSize(W, H), false), newLook = maskcheck::look(QSize(W, H), true);
    // progress[i] is how far line i has got from its starting edge. painted marks pixels some
    // streak has covered, and shown marks those the model says are already on screen.
    std::vector<int> progress(static_cast<std::size_t>(n), 0);
    std::vector<char> painted(static_cast<std::size_t>(W * H), 0), shown(painted);
    // Pixel p pixels from the starting edge on line i.
    auto at = [&](int i, int p) {
        // For Up and Left, p = 0 maps to y = H or x = W, one past the picture; the bounds check
        // while painting drops such points.
        switch (d) {
        case tedDown:
            return QPoint(i, p);
        case tedUp:
            return QPoint(i, H - p);
        case tedRight:
            return QPoint(p, i);
        default:
            return QPoint(W - p, i);
        }
    };
    // Reseeding makes the Random(4) draws below replay the effect's own draws. That holds only
    // while the model draws exactly once per line per non-final frame, in line order.
    lvrandom::setSeed(seed);
    for (const Frame& f : run.frames) {
        // The final frame draws nothing and must be the new look in full.
        if (f.isFinal) {
            if (f.image != newLook)
                return "the final frame is not the new picture";
            continue;
        }
        // With skipped frames a frame covers several steps, so delta can exceed 1.
        const int delta = f.step - f.previousStep;
        // Starting low at E and high at 0 means a frame where no line moves leaves high <= low,
        // and no update is applied.
        int low = E, high = 0;
        for (int i = 0; i < n; ++i) {
            const int r = lvrandom::Random(4);
            if (r == 0)
                continue;
            const int from = progress[static_cast<std::size_t>(i)];
            low = std::min(low, from);
            if (from >= E)
                continue;
            // For example, from 10 with delta 2 and r = 3 gives to = 16. The line paints 10
            // through 16, and to may run past E.
            const int to = from + delta * r;
            progress[static_cast<std::size_t>(i)] = to;
            high = std::max(high, to);
            for (int p = from; p <= to; ++p) {
                const QPoint q = at(i, p);
                if (q.x() >= 0 && q.x() < W && q.y() >= 0 && q.y() < H)
                    painted[static_cast<std::size_t>(q.y() * W + q.x())] = 1;
            }
        }
        // Down covers rows low to high - 1. Up mirrors this as rows H - high to H - low - 1, and
        // Right and Left do the same across columns.
        if (high > low) {
            QRect update;
            switch (d) {
            case tedDown:
                update = QRect(0, low, W, high - low);
                break;
            case tedUp:
                update = QRect(0, H - high, W, high - low);
                break;
            case tedRight:
                update = QRect(low, 0, high - low, H);
                break;
            default:
                update = QRect(W - high, 0, high - low, H);
                break;
            }
            // high can pass the far edge, so the rectangle is clipped to the picture.
            update &= QRect(0, 0, W, H);
            // Widening to whole bytes: x = 10, width 5 gives x0 = 8 and x1 = 16. The loop below
            // also caps x1 at W.
            const int x0 = update.x() / 8 * 8, x1 = (update.x() + update.width() + 7) / 8 * 8;
            for (int y = update.y(); y < update.y() + update.height(); ++y)
                for (int x = x0; x < std::min(x1, W); ++x)
                    if (painted[static_cast<std::size_t>(y * W + x)])
                        shown[static_cast<std::size_t>(y * W + x)] = 1;
        }
        // Each pixel must match the new look where shown and the old look elsewhere; the first
        // mismatch is reported.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgb expected =
                    (shown[static_cast<std::size_t>(y * W + x)] ? newLook : oldLook).pixel(x, y);
                if (f.image.pixel(x, y) != expected)
                    return "step " + std::to_string(f.step) + " (from " + std::to_string(f.previousStep) +
                           "): pixel " + std::to_string(x) + ", " + std::to_string(y) + " differs";
            }
    }
    return {};
}

// At 400 x 300 the expected counts are 240 for Down and Up and 320 for Right and Left, four fifths
// of the extent the streaks travel.
TEST(WaterfallTransition, RunsEightyPercentOfTheWayInStepsOfItsExtent) {
    const struct {
        TTEEffectDirection d;
        int expected;
    } cases[] = {{tedDown, 240}, {tedUp, 240}, {tedRight, 320}, {tedLeft, 320}};
    for (const auto& c : cases) {
        TWaterfallTransition effect;
        effect.setDirection(c.d);
        const WaterfallRun run = runWaterfall(effect, 400, 300, 100, 5);
        EXPECT_EQ(run.totalSteps, c.expected) << int(c.d);
        ASSERT_FALSE(run.frames.empty());
        EXPECT_EQ(run.frames.back().image, maskcheck::look(QSize(400, 300), true));
    }
}

// The odd 37 x 29 size keeps the width off a multiple of 8. The three durations range from every
// step drawn to many steps skipped per frame.
TEST(WaterfallTransition, EveryDirectionsFramesFollowTheReplayedDraws) {
    for (const TTEEffectDirection d : {tedDown, tedUp, tedRight, tedLeft})
        for (const int ms : {100000, 300, 90})
            for (const std::uint32_t seed : {1u, 77u}) {
                TWaterfallTransition effect;
                effect.setDirection(d);
                const int W = 37, H = 29;
                const WaterfallRun run = runWaterfall(effect, W, H, ms, seed);
                EXPECT_GT(run.frames.size(), 2u);
                const std::string problem = checkAgainstModel(run, d, W, H, seed);
                EXPECT_TRUE(problem.empty())
                    << "direction " << int(d) << ", " << ms << " ms, seed " << seed << ": " << problem;
            }
}

TEST(WaterfallTransition, ColumnsAdvanceNoneOnceTwiceOrThriceTheFramesSteps) {
    // Running up, column c shows exactly the pixels its streak has covered: each frame of two
    // steps adds 0, 2, 4 or 6 of them, from the bottom edge up.
    TWaterfallTransition effect;
    effect.setDirection(tedUp);
    const int W = 400, H = 300;
    const WaterfallRun run = runWaterfall(effect, W, H, 1200, 9); // 240 steps, 2 a frame
    const QImage newLook = maskcheck::look(QSize(W, H), true);
    // before[x] holds the streak length column x had in the previous frame.
    std::vector<int> before(W, 0);
    std::set<int> advances;
    int checked = 0;
    for (const Frame& f : run.frames) {
        if (f.isFinal)
            break;
        for (int x = 0; x < W; ++x) {
            int count = 0;
            // count is the run of new-look pixels from the bottom row upward.
            while (count < H && f.image.pixel(x, H - 1 - count) == newLook.pixel(x, H - 1 - count))
                ++count;
            // Every pixel above the run must still differ from the new look, so the new part is
            // one unbroken streak from the bottom.
            for (int y = 0; y < H - count; ++y)
                ASSERT_NE(f.image.pixel(x, y), newLook.pixel(x, y)) << "column " << x << " is no streak";
            // Only two-step frames and columns not yet full are counted, since a full column's
            // advance is cut short at H.
            if (f.step - f.previousStep == 2 && count < H) {
                advances.insert(count - before[x]);
                ++checked;
            }
            before[x] = count;
        }
    }
    EXPECT_GT(checked, 10000);
    // Exactly these four advances must all occur, and no others.
    EXPECT_EQ(advances, (std::set<int>{0, 2, 4, 6}));
}

// Reversed Down must match plain Up frame by frame, and reversed Right must match plain Left. Then
// one object run twice with seed 11 repeats itself exactly, while seed 12 must change at least one
// frame among those both runs share.
TEST(WaterfallTransition, ReversedRunsTheOppositeWayAndASeedRepeatsTheRun) {
    const struct { TTEEffectDirection d, opposite; } pairs[] = {{tedDown, tedUp}, {tedRight, tedLeft}};
    for (const auto& p : pairs) {
        TWaterfallTransition reversed;
        reversed.setDirection(p.d);
        reversed.setReversed(true);
        TWaterfallTransition plain;
        plain.setDirection(p.opposite);
        const WaterfallRun a = runWaterfall(reversed, 30, 20, 200, 4);
        const WaterfallRun b = runWaterfall(plain, 30, 20, 200, 4);
        ASSERT_EQ(a.frames.size(), b.frames.size());
        for (std::size_t i = 0; i < a.frames.size(); ++i)
            EXPECT_EQ(a.frames[i].image, b.frames[i].image) << int(p.d) << " frame " << i;
    }
    TWaterfallTransition one, other;
    const WaterfallRun first = runWaterfall(one, 30, 20, 200, 11), again = runWaterfall(one, 30, 20, 200, 11),
                       otherSeed = runWaterfall(other, 30, 20, 200, 12);
    ASSERT_EQ(first.frames.size(), again.frames.size());
    bool differs = false;
    for (std::size_t i = 0; i < first.frames.size(); ++i) {
        EXPECT_EQ(first.frames[i].image, again.frames[i].image) << i;
        differs =
            differs || (i < otherSeed.frames.size() && first.frames[i].image != otherSeed.frames[i].image);
    }
    EXPECT_TRUE(differs);
}

// Setting the diagonal DownRight still reads back tedDown. A smoothing level of 4 leaves
// IsSmoothing false, and AlignedWidth widens 33 to 64.
TEST(WaterfallTransition, DirectionsStraightOnlyAndNoSmoothing) {
    TWaterfallTransition effect;
    EXPECT_EQ(effect.Direction(), tedDown);
    effect.setDirection(tedDownRight);
    EXPECT_EQ(effect.Direction(), tedDown);
    effect.setDirection(tedLeft);
    EXPECT_EQ(effect.Direction(), tedLeft);
    effect.setSmoothingLevel(4);
    EXPECT_FALSE(effect.IsSmoothing());
    EXPECT_EQ(effect.AlignedWidth(33), 64);
    EXPECT_EQ(effect.EditorClassName(), QStringLiteral("TTransitionEffectEditor"));
    const auto made = CreateTransitionEffectByClassName(QStringLiteral("TWaterfallTransition"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Description(), QStringLiteral("Waterfall"));
}

} // namespace
