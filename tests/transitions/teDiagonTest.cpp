// The diagonal effect: the diagonals' geometry, and frames of every style and sub-style, with and
// without smoothing, reversed and in two passes, checked against the step at which each pixel's
// diagonal turns.

#include "transitions/teDiagon.h"
#include "transitions/TransEffRegistry.h"

#include "base/Random.h"

#include "MaskedPatternCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using lvraster::ltrb;
using Family = TDiagonalTransition::Family;

// The step at which pixel (x, y) turns: diagonal k1 = x + y + 1 counts from the top-left corner,
// k2 = x - y + H from the bottom-left one. A single sweep turns diagonal k at step k (or N - k + 1
// from the far corner); two sweeps take the diagonals from both ends in turn, the near end at odd
// steps and the far end at even ones, and styles 2/3 and 2/4 run those steps backwards.
int diagonalTurn(int style, int sub, int x, int y, int W, int H) {
    const int N = W + H - 1;
    const bool firstFamily = style == 1 ? sub <= 2 : sub % 2 == 1;
    const int k = firstFamily ? x + y + 1 : x - y + H;
    if (style == 1)
        return sub % 2 == 1 ? k : N - k + 1;
    const int fromNearEnd = k, fromFarEnd = N - k + 1;
    const int meeting = fromNearEnd <= (N + 1) / 2 ? 2 * fromNearEnd - 1 : 2 * fromFarEnd;
    return sub <= 2 ? meeting : N - meeting + 1;
}

maskcheck::TurnStep turnOf(int style, int sub, int W, int H) {
    return [=](int x, int y, int) { return diagonalTurn(style, sub, x, y, W, H); };
}

TEST(DiagonalGeometry, EndPointsAndBoundsOfBothFamilies) {
    // A 5 x 3 area: 7 diagonals a family.
    const struct {
        Family f;
        int k;
        QPoint start, end;
    } cases[] = {
        {Family::First, 1, {0, 0}, {0, 0}},  {Family::First, 3, {0, 2}, {2, 0}},
        {Family::First, 5, {2, 2}, {4, 0}},  {Family::First, 7, {4, 2}, {4, 2}},
        {Family::Second, 1, {0, 2}, {0, 2}}, {Family::Second, 3, {0, 0}, {2, 2}},
        {Family::Second, 5, {2, 0}, {4, 2}}, {Family::Second, 7, {4, 0}, {4, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDiagonalTransition::DiagonalStart(c.f, c.k, 5, 3), c.start) << c.k;
        EXPECT_EQ(TDiagonalTransition::DiagonalEnd(c.f, c.k, 5, 3), c.end) << c.k;
        EXPECT_EQ(TDiagonalTransition::DiagonalBounds(c.f, c.k, 5, 3),
                  ltrb(std::min(c.start.x(), c.end.x()), std::min(c.start.y(), c.end.y()),
                       std::max(c.start.x(), c.end.x()) + 1, std::max(c.start.y(), c.end.y()) + 1));
    }
}

TEST(DiagonalTransition, StylesSubStylesAndTheirReversedPairs) {
    TDiagonalTransition effect;
    EXPECT_EQ(effect.StyleCount(), 2);
    EXPECT_EQ(effect.Style(), 1);
    EXPECT_EQ(effect.SubStyle(), 1);
    EXPECT_EQ(effect.SubStyleCount(0), 0);
    EXPECT_EQ(effect.SubStyleCount(1), 4);
    EXPECT_EQ(effect.SubStyleCount(2), 4);
    const int style1[] = {2, 1, 4, 3}, style2[] = {3, 4, 1, 2};
    for (int sub = 1; sub <= 4; ++sub) {
        EXPECT_EQ(effect.ReversedSubStyle(1, sub), style1[sub - 1]) << sub;
        EXPECT_EQ(effect.ReversedSubStyle(2, sub), style2[sub - 1]) << sub;
    }
    EXPECT_EQ(effect.Description(), QStringLiteral("Diagonal"));
}

// Areas wider and taller than high, with widths that are no whole mask bytes or words.
const QSize kAreas[] = {{23, 13}, {13, 29}, {1, 9}, {40, 1}};

TEST(DiagonalTransition, EveryStyleAndSubStyleTurnsEachDiagonalAtItsStep) {
    for (int style = 1; style <= 2; ++style)
        for (int sub = 1; sub <= 4; ++sub)
            for (const QSize area : kAreas)
                for (const int ms : {100000, 120, 35}) { // every step; a few and many steps a frame
                    TDiagonalTransition effect;
                    effect.setStyle(style);
                    effect.setSubStyle(sub);
                    const int W = area.width(), H = area.height();
                    const auto run = maskcheck::run(effect, W, H, ms, turnOf(style, sub, W, H));
                    EXPECT_TRUE(run.problem.empty()) << style << "/" << sub << " on " << W << " x " << H
                                                     << ", " << ms << " ms: " << run.problem;
                    ASSERT_EQ(run.totalSteps.size(), 1u);
                    EXPECT_EQ(run.totalSteps[0], W + H - 1);
                }
}

TEST(DiagonalTransition, ASingleSweepFadesEachDiagonalFromItsStep) {
    for (int sub = 1; sub <= 4; ++sub)
        for (int level : {1, 3, 6})
            for (const int ms : {100000, 200, 50}) {
                TDiagonalTransition effect;
                effect.setSubStyle(sub);
                effect.setSmoothingLevel(level);
                const int W = 27, H = 14;
                const auto run = maskcheck::run(effect, W, H, ms, turnOf(1, sub, W, H), true);
                EXPECT_TRUE(run.problem.empty())
                    << "1/" << sub << " level " << level << ", " << ms << " ms: " << run.problem;
                EXPECT_EQ(run.totalSteps.at(0), W + H - 1 + MaskSmoothing(level).FadeSteps - 1);
            }
}

TEST(DiagonalTransition, TwoSweepsNeverFade) {
    for (int sub = 1; sub <= 4; ++sub) {
        TDiagonalTransition effect;
        effect.setStyle(2);
        effect.setSubStyle(sub);
        effect.setSmoothingLevel(3);
        EXPECT_FALSE(effect.IsSmoothing());
        EXPECT_EQ(effect.AlignedWidth(33), 64); // 1-bit masks
        const auto run = maskcheck::run(effect, 21, 11, 100000, turnOf(2, sub, 21, 11));
        EXPECT_TRUE(run.problem.empty()) << "2/" << sub << ": " << run.problem;
        EXPECT_EQ(run.totalSteps.at(0), 31);
    }
    TDiagonalTransition single;
    single.setSmoothingLevel(3);
    EXPECT_TRUE(single.IsSmoothing());
    EXPECT_TRUE(single.ClearsMaskEachFrame() == false);
    single.setSmoothingLevel(0);
    EXPECT_TRUE(single.ClearsMaskEachFrame());
}

TEST(DiagonalTransition, TwoSweepsMeetInTheMiddleDiagonalAtTheLastStep) {
    // 400 x 300: 699 diagonals. The sweep from the top-left reaches diagonal 350 at step 699, the
    // one from the bottom-right diagonal 351 at step 698.
    const int W = 400, H = 300;
    EXPECT_EQ(diagonalTurn(2, 1, 349, 0, W, H), 699);
    EXPECT_EQ(diagonalTurn(2, 1, 350, 0, W, H), 698);
    EXPECT_EQ(diagonalTurn(2, 1, 399, 299, W, H), 2);
    TDiagonalTransition effect;
    effect.setStyle(2);
    std::vector<std::pair<int, QImage>> frames;
    const QSize size(W, H);
    const QImage newLook = maskcheck::look(size, true);
    effect.setMilliseconds(100000);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    int total = 0;
    effect.ExecuteWithBitmaps(
        maskcheck::look(size, false), newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            total = info.totalSteps;
            if (info.step >= 697)
                frames.emplace_back(info.step, frame.copy());
        },
        100, 1u);
    EXPECT_EQ(total, 699);
    ASSERT_EQ(frames.size(), 3u);
    // Step 699 is the last: the final frame. Before it only diagonal 350 is old.
    const QImage& step698 = frames[1].second;
    EXPECT_EQ(frames[1].first, 698);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            wrong += (step698.pixel(x, y) == newLook.pixel(x, y)) == (x + y == 349);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frames[2].first, 699);
    EXPECT_EQ(frames[2].second, newLook);
}

TEST(DiagonalTransition, ReversedRunsTheOppositeCorner) {
    const int reversedOf[3][5] = {{}, {0, 2, 1, 4, 3}, {0, 3, 4, 1, 2}};
    for (int style = 1; style <= 2; ++style)
        for (int sub = 1; sub <= 4; ++sub) {
            TDiagonalTransition effect;
            effect.setStyle(style);
            effect.setSubStyle(sub);
            effect.setReversed(true);
            const auto run =
                maskcheck::run(effect, 19, 12, 150, turnOf(style, reversedOf[style][sub], 19, 12));
            EXPECT_TRUE(run.problem.empty()) << style << "/" << sub << " reversed: " << run.problem;
        }
}

TEST(DiagonalTransition, TwoPassesKeepTheRandomStyleAndAReversedFirstPassRunsItsPair) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        // Which style and sub-style does the seed draw? A one-pass run tells (the style is the
        // generator's first draw, the sub-style its second).
        lvrandom::setSeed(seed);
        const int style = lvrandom::Random(2) + 1;
        const int sub = lvrandom::Random(4) + 1;
        const int reversedSub = style == 1 ? (sub % 2 ? sub + 1 : sub - 1) : (sub <= 2 ? sub + 2 : sub - 2);
        TDiagonalTransition effect;
        effect.setStyle(0);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().Reversed = true;
        const int W = 17, H = 10;
        auto turn = [&](int x, int y, int pass) {
            return diagonalTurn(style, pass == 1 ? reversedSub : sub, x, y, W, H);
        };
        const auto run = maskcheck::run(effect, W, H, 100000, turn, false, 100, seed);
        EXPECT_TRUE(run.problem.empty())
            << "seed " << seed << " (" << style << "/" << sub << "): " << run.problem;
        EXPECT_EQ(run.totalSteps.size(), 2u);
    }
}

TEST(DiagonalTransition, IsRegisteredUnderItsName) {
    const auto effect = CreateTransitionEffectByClassName(QStringLiteral("TDiagonalTransition"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->Description(), QStringLiteral("Diagonal"));
}

} // namespace
