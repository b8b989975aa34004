// The interlaced effect: the ten line orders and the concentric outlines on even and odd sizes,
// with and without smoothing, reversed, checked frame by frame against the orders written out as
// lists of lines.

#include "transitions/teIntrlc.h"
#include "transitions/TransEffRegistry.h"

#include "MaskedPatternCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Builds the inclusive run from `from` to `to` in strides of `by`, counting down when `by` is
// negative. It is empty when the start already lies past `to`: for one line, lines(-1, 1, -2)
// yields nothing.
std::vector<int> lines(int from, int to, int by) {
    std::vector<int> out;
    for (int l = from; by > 0 ? l <= to : l >= to; l += by)
        out.push_back(l);
    return out;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// a0, b0, a1, b1, ...; what is left of the longer list at the end.
std::vector<int> interleave(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> out;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size())
            out.push_back(a[i]);
        if (i < b.size())
            out.push_back(b[i]);
    }
    return out;
}

// The lines of S rows or columns in the order a style 1 sub-style turns them.
std::vector<int> lineOrder(int sub, int S) {
    // The last odd and last even line of S lines: S = 8 gives 7 and 6, S = 9 gives 7 and 8. S = 1
    // gives -1 and 0, so both odd runs are empty and every order is just {0}.
    const int lastOdd = (S % 2 == 0) ? S - 1 : S - 2;
    const int lastEven = (S % 2 == 0) ? S - 2 : S - 1;
    const auto oddUp = lines(lastOdd, 1, -2), evenDown = lines(0, lastEven, 2);
    const auto oddDown = lines(1, lastOdd, 2), evenUp = lines(lastEven, 0, -2);
    // Sub-styles share orders in pairs and differ only in whether they run over rows or columns
    // (see onRows). For S = 8, sub-styles 1 and 2 give 7, 0, 5, 2, 3, 4, 1, 6. Sub-styles 8 and 10
    // fall to the default.
    switch (sub) {
    case 1:
    case 2:
        return interleave(oddUp, evenDown);
    case 3:
    case 5:
        return concat(evenDown, oddUp);
    case 4:
    case 6:
        return concat(oddUp, evenDown);
    case 7:
    case 9:
        return concat(evenDown, oddDown);
    default:
        return concat(oddUp, evenUp);
    }
}

// Sub-styles 1, 3, 4, 7 and 8 order rows, so their line is y and their count is H. The rest order
// columns by x over W.
bool onRows(int sub) {
    return sub == 1 || sub == 3 || sub == 4 || sub == 7 || sub == 8;
}

// The insets of the concentric outlines in the order they turn: the even ones closing in from the
// border, the odd ones growing out from the middle.
std::vector<int> outlineOrder(int W, int H) {
    // count is the number of concentric outlines, half the shorter side rounded up. For 100, count
    // is 50, lastEven is 48 and lastOdd is 49, so the order runs 0, 49, 2, 47, … For a shorter
    // side of 1 the order is just {0}.
    const int count = (std::min(W, H) + 1) / 2;
    const int lastEven = (count - 1) / 2 * 2, lastOdd = count % 2 == 0 ? count - 1 : count - 2;
    return interleave(lines(0, lastEven, 2), lines(lastOdd, 1, -2));
}

int indexOf(const std::vector<int>& order, int value) {
    // Gives the position of value in order, or order.size() when the value is absent.
    return static_cast<int>(std::find(order.begin(), order.end(), value) - order.begin());
}

// The turning step of each pixel; `perStep` lines (outlines) a step.
maskcheck::TurnStep turnOf(int style, int sub, int W, int H, int perStep) {
    if (style == 2) {
        const auto order = outlineOrder(W, H);
        // The inset is the pixel's distance to the nearest edge, which selects its outline.
        // Integer division groups perStep consecutive positions into one step, and +1 makes the
        // first step 1. With perStep 2, positions 0 and 1 turn at step 1, and 2 and 3 at step 2.
        return [=](int x, int y, int) {
            const int inset = std::min({x, y, W - 1 - x, H - 1 - y});
            return indexOf(order, inset) / perStep + 1;
        };
    }
    // The lambdas capture the order by copy, so it outlives this call.
    const auto order = lineOrder(sub, onRows(sub) ? H : W);
    return [=](int x, int y, int) { return indexOf(order, onRows(sub) ? y : x) / perStep + 1; };
}

// LineOfStep takes a 1-based step. It must reproduce the listed order for odd and even sizes,
// including one and two lines.
TEST(InterlacedOrders, EveryLineOnceAndTheOrdersOfTheTable) {
    for (int sub = 1; sub <= 10; ++sub)
        for (int S : {1, 2, 3, 8, 9, 300, 301}) {
            std::vector<int> seen;
            for (int j = 1; j <= S; ++j)
                seen.push_back(TInterlacedTransition::LineOfStep(sub, j, S));
            EXPECT_EQ(seen, lineOrder(sub, S)) << "sub-style " << sub << ", " << S << " lines";
        }
    // 300 rows, sub-style 3: the even rows down to row 298 at step 150, then row 299, and row 1
    // last.
    EXPECT_EQ(TInterlacedTransition::LineOfStep(3, 150, 300), 298);
    EXPECT_EQ(TInterlacedTransition::LineOfStep(3, 151, 300), 299);
    EXPECT_EQ(TInterlacedTransition::LineOfStep(3, 300, 300), 1);
    // 100 x 100 outlines: the border first, then the innermost outline.
    EXPECT_EQ(TInterlacedTransition::OutlineInset(0, 100), 0);
    EXPECT_EQ(TInterlacedTransition::OutlineInset(1, 100), 49);
    EXPECT_EQ(TInterlacedTransition::OutlineInset(49, 100), 1);
    // Past the last of the 50 outlines (positions 0 to 49) the inset is -1.
    EXPECT_EQ(TInterlacedTransition::OutlineInset(50, 100), -1);
    for (int shorter = 1; shorter <= 12; ++shorter) {
        std::vector<int> seen;
        for (int m = 0; m < (shorter + 1) / 2; ++m)
            seen.push_back(TInterlacedTransition::OutlineInset(m, shorter));
        EXPECT_EQ(seen, outlineOrder(shorter, shorter)) << shorter;
    }
}

TEST(InterlacedTransition, StylesSubStylesAndTheirReversedPairs) {
    TInterlacedTransition effect;
    EXPECT_EQ(effect.StyleCount(), 2);
    EXPECT_EQ(effect.SubStyleCount(0), 0);
    EXPECT_EQ(effect.SubStyleCount(1), 10);
    EXPECT_EQ(effect.SubStyleCount(2), 1);
    // Indexed by sub-style, with entry 0 unused. Sub-styles 1 and 2 pair with themselves, and the
    // rest swap in neighbouring pairs: 3 with 4, 5 with 6, and so on.
    const int pairs[] = {0, 1, 2, 4, 3, 6, 5, 8, 7, 10, 9};
    for (int sub = 1; sub <= 10; ++sub)
        EXPECT_EQ(effect.ReversedSubStyle(1, sub), pairs[sub]) << sub;
    EXPECT_EQ(effect.ReversedSubStyle(2, 1), 1);
    EXPECT_EQ(effect.Description(), QStringLiteral("Interlaced"));
    // Only after switching to style 2 (the outlines) is the mask expected to be cleared every
    // frame.
    EXPECT_FALSE(effect.ClearsMaskEachFrame());
    effect.setStyle(2);
    EXPECT_TRUE(effect.ClearsMaskEachFrame());
}

// Even and odd numbers of rows and columns, widths that are no whole mask words.
const QSize kAreas[] = {{11, 8}, {11, 9}, {8, 5}, {9, 5}, {1, 1}};

TEST(InterlacedTransition, EveryOrderTurnsItsLinesInTurn) {
    for (int sub = 1; sub <= 10; ++sub)
        for (const QSize area : kAreas)
            for (const int ms : {100000, 60, 25}) {
                TInterlacedTransition effect;
                effect.setSubStyle(sub);
                const int W = area.width(), H = area.height();
                const auto run = maskcheck::run(effect, W, H, ms, turnOf(1, sub, W, H, 1));
                EXPECT_TRUE(run.problem.empty())
                    << "1/" << sub << " on " << W << " x " << H << ", " << ms << " ms: " << run.problem;
                // One step for each line: H for row orders, W for column orders.
                EXPECT_EQ(run.totalSteps.at(0), onRows(sub) ? H : W);
            }
}

TEST(InterlacedTransition, OutlinesCloseInAndGrowOutOnEveryShape) {
    // Shorter sides of every remainder modulo 4, and a one-pixel middle.
    const QSize areas[] = {{100, 100}, {21, 13}, {14, 30}, {15, 15}, {16, 9}, {5, 5}, {3, 1}};
    for (const QSize area : areas)
        for (const int ms : {100000, 40}) {
            TInterlacedTransition effect;
            effect.setStyle(2);
            const int W = area.width(), H = area.height();
            const auto run = maskcheck::run(effect, W, H, ms, turnOf(2, 1, W, H, 1));
            EXPECT_TRUE(run.problem.empty()) << W << " x " << H << ", " << ms << " ms: " << run.problem;
            // One step for each outline. A 21 x 13 area has 7 outlines.
            EXPECT_EQ(run.totalSteps.at(0), (std::min(W, H) + 1) / 2);
        }
}

TEST(InterlacedTransition, SmoothedOrdersFadeTheirLinesTwoAStepForTheAlternatingOnes) {
    for (int sub = 1; sub <= 10; ++sub)
        for (const QSize area : {QSize(9, 10), QSize(10, 9)})
            for (int level : {1, 4})
                for (const int ms : {100000, 150}) {
                    TInterlacedTransition effect;
                    effect.setSubStyle(sub);
                    effect.setSmoothingLevel(level);
                    const int W = area.width(), H = area.height();
                    // The alternating sub-styles 1 and 2 turn two lines a step, so the total is
                    // the line count divided by per, rounded up, plus the fade tail. For 9 lines
                    // at level 1 (FadeSteps 8) that is 5 + 7 = 12.
                    const int per = sub <= 2 ? 2 : 1;
                    const int S = onRows(sub) ? H : W;
                    const auto run = maskcheck::run(effect, W, H, ms, turnOf(1, sub, W, H, per), true);
                    EXPECT_TRUE(run.problem.empty()) << "1/" << sub << " on " << W << " x " << H << ", level "
                                                     << level << ", " << ms << " ms: " << run.problem;
                    EXPECT_EQ(run.totalSteps.at(0), (S + per - 1) / per + MaskSmoothing(level).FadeSteps - 1);
                }
}

TEST(InterlacedTransition, SmoothedOutlinesFadeTwoAStep) {
    for (const QSize area : {QSize(20, 20), QSize(13, 17), QSize(6, 9)})
        for (int level : {2, 6}) {
            TInterlacedTransition effect;
            effect.setStyle(2);
            effect.setSmoothingLevel(level);
            const int W = area.width(), H = area.height();
            const auto run = maskcheck::run(effect, W, H, 100000, turnOf(2, 1, W, H, 2), true);
            EXPECT_TRUE(run.problem.empty()) << W << " x " << H << ", level " << level << ": " << run.problem;
            // Two outlines a step: 20 x 20 has 10 outlines and thus 5 steps. At level 2 (FadeSteps
            // 15) the total is 5 + 14 = 19.
            EXPECT_EQ(run.totalSteps.at(0), (std::min(W, H) + 3) / 4 + MaskSmoothing(level).FadeSteps - 1);
        }
}

TEST(InterlacedTransition, ReversedRunsThePairedOrder) {
    const int pairs[] = {0, 1, 2, 4, 3, 6, 5, 8, 7, 10, 9};
    for (int sub = 1; sub <= 10; ++sub) {
        TInterlacedTransition effect;
        effect.setSubStyle(sub);
        effect.setReversed(true);
        // A reversed sub-style must turn pixels exactly as its paired sub-style does going
        // forward.
        const auto run = maskcheck::run(effect, 10, 9, 100, turnOf(1, pairs[sub], 10, 9, 1));
        EXPECT_TRUE(run.problem.empty()) << "1/" << sub << " reversed: " << run.problem;
    }
}

TEST(InterlacedTransition, TwoPassesRunTheOrderInBoth) {
    TInterlacedTransition effect;
    effect.setSubStyle(4);
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().Reversed = true;
    // The first pass is expected in sub-style 3's order and the reversed second pass in sub-style
    // 4's. Both order the 12 rows, hence 12 steps in each pass.
    auto turn = [first = turnOf(1, 3, 7, 12, 1), second = turnOf(1, 4, 7, 12, 1)](int x, int y, int pass) {
        return pass == 1 ? first(x, y, pass) : second(x, y, pass);
    };
    const auto run = maskcheck::run(effect, 7, 12, 100000, turn);
    EXPECT_TRUE(run.problem.empty()) << run.problem;
    EXPECT_EQ(run.totalSteps, (std::vector<int>{12, 12}));
}

TEST(InterlacedTransition, IsRegisteredUnderItsName) {
    // ASSERT_TRUE stops the test before the lookup's result is dereferenced when the name is not
    // registered.
    const auto effect = CreateTransitionEffectByClassName(QStringLiteral("TInterlacedTransition"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->Description(), QStringLiteral("Interlaced"));
}

} // namespace
