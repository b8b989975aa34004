// The masked base: settings and their refusals, the random style drawn once per run, and the frames
// a simple column pattern gives through 1-bit and smoothed grey masks, checked against pictures
// computed here for every step, with steps skipped and with the pattern's end passed mid-frame.

#include "transitions/teMasked.h"
#include "transitions/teMskWk.h"
#include "transitions/teRender.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using lvraster::ltrb;

// A pattern of columns: column c of the area turns new at step c + 1 (one column a step, N = W).
// Three ways to paint it, as real effects do:
// - Exact: each step paints its own column (one grey mask; the diagonal and interlaced way);
// - Cumulative: each step paints every column up to its own (two grey masks; a growing circle);
// - Inverted: each step paints what is still old, the mask is inverted (a shrinking circle). Its
//   pattern has N = W + 1 steps, and column c turns at step c + 2 on the 1-bit mask; painting
//   what is still old lets the grey of column c start one step before that, at step c + 1.
class TColumnMaskTransition : public TMaskedTransition {
public:
    enum class Painting { Exact, Cumulative, Inverted };
    Painting painting = Painting::Exact;
    bool previousMask = false;
    bool clearsEachFrame = false;
    // Reports each change as two overlapping dirty rectangles (as the diagonal's chain does).
    bool overlappingDirty = false;
    int steps = -1; // the pattern's step count; -1: as the painting says
    // Styles and sub-styles seen by each pass, for the random-choice tests.
    std::vector<std::pair<int, int>> seen;

    TColumnMaskTransition() { setStyleCount(3); }

    QString ClassName() const override { return QStringLiteral("TColumnMaskTransition"); }
    int SubStyleCount(int Style) const override { return Style == 0 ? 0 : 4; }
    int ReversedSubStyle(int, int SubStyle) const override {
        return SubStyle % 2 == 1 ? SubStyle + 1 : SubStyle - 1;
    }
    bool UsesPreviousMask() const override { return previousMask; }
    bool ClearsMaskEachFrame() const override { return clearsEachFrame; }
    bool InvertsMask() const override { return painting == Painting::Inverted; }
    bool UsesTwoSmoothMasks() const override { return painting == Painting::Cumulative; }

    // The step at which column c shows the new picture without smoothing, and at which its grey
    // starts to fade with smoothing.
    int turnStep(int c) const { return painting == Painting::Inverted ? c + 2 : c + 1; }
    static int fadeStart(int c) { return c + 1; }

protected:
    int PrepareMask(TTETransitionData& Data) override {
        seen.emplace_back(EffectiveStyle(), EffectiveSubStyle());
        if (steps >= 0)
            return steps;
        return painting == Painting::Inverted ? Data.Width + 1 : Data.Width;
    }

    void PaintMask(TMaskCanvas& Mask, int Step, int /*StepDelta*/, int /*TotalSteps*/, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override {
        const int H = Data.Height;
        if (MarkDirty && overlappingDirty) {
            DirtyRects->Add(ltrb(PreviousStep, 0, Step, H));
            DirtyRects->Add(ltrb(PreviousStep, 0, Step + 3, H));
        }
        switch (painting) {
        case Painting::Exact:
            UpdateRect = ltrb(PreviousStep, 0, Step, H);
            if (Paint)
                lvraster::fillRect(Mask.Ink(), UpdateRect);
            break;
        case Painting::Cumulative:
            UpdateRect = ltrb(PreviousStep, 0, Step, H);
            if (Paint)
                lvraster::fillRect(Mask.Ink(), ltrb(0, 0, Step, H));
            break;
        case Painting::Inverted:
            UpdateRect = ltrb(std::max(PreviousStep - 1, 0), 0, Data.Width, H);
            ExcludedRect = ltrb(Step, 0, Data.Width, H);
            if (Paint)
                lvraster::fillRect(Mask.Ink(), ltrb(std::max(Step - 1, 0), 0, Data.Width, H));
            break;
        }
    }
};

// Old and new looks: red = x, green = y, blue 0 (old) or 255 (new), plus a little noise in the
// green's high bits so that mixes of old and new stay distinguishable.
QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(7 * x & 255, (40 * y + (isNew ? 100 : 0)) & 255, isNew ? 255 : 0));
    return image;
}

// The grey of column c at step s in a smoothed run: 255 before its fade starts, then from
// FirstGray down by GrayStep a step to 0.
int expectedGray(int c, int s, const TMaskSmoothing& k) {
    const int start = TColumnMaskTransition::fadeStart(c);
    if (s < start)
        return 255;
    return std::max(0, k.FirstGray - (s - start) * k.GrayStep);
}

struct RunResult {
    std::vector<std::string> problems;
    std::set<int> steps; // the steps drawn
    int frames = 0;
    int totalSteps = 0;
};

// Runs `effect` off screen over a W x H area and checks every frame against the column pattern.
RunResult checkColumns(TColumnMaskTransition& effect, int W, int H, int milliseconds, int fps = 100) {
    RunResult result;
    const QSize size(W, H);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    const TMaskSmoothing k = MaskSmoothing(effect.SmoothingLevel());
    effect.setMilliseconds(milliseconds);
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    result.frames = effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            result.totalSteps = info.totalSteps;
            if (!info.isFinal)
                result.steps.insert(info.step);
            if (!result.problems.empty())
                return;
            for (int y = 0; y < H; ++y)
                for (int c = 0; c < W; ++c) {
                    QRgb expected;
                    if (info.isFinal)
                        expected = newLook.pixel(c, y);
                    else if (effect.SmoothingLevel() == 0)
                        expected = (info.step >= effect.turnStep(c) ? newLook : oldLook).pixel(c, y);
                    else
                        expected =
                            lvmask::smoothPixel(oldLook.pixel(c, y), newLook.pixel(c, y),
                                                static_cast<std::uint8_t>(expectedGray(c, info.step, k)));
                    if (frame.pixel(c, y) != expected) {
                        result.problems.push_back(
                            QStringLiteral("step %1 (from %2): pixel %3, %4 is %5, expected %6")
                                .arg(info.step)
                                .arg(info.previousStep)
                                .arg(c)
                                .arg(y)
                                .arg(frame.pixel(c, y), 8, 16)
                                .arg(expected, 8, 16)
                                .toStdString());
                        return;
                    }
                }
        },
        fps, 1u);
    return result;
}

TEST(MaskSmoothing, ConstantsOfEveryLevel) {
    const struct {
        int level, grayStep, fadeSteps, firstGray, lastGray;
    } table[] = {{1, 31, 8, 236, 19}, {2, 16, 15, 239, 15}, {3, 8, 31, 247, 7},
                 {4, 4, 63, 251, 3},  {5, 3, 85, 253, 1},   {6, 2, 127, 253, 1}};
    for (const auto& row : table) {
        const TMaskSmoothing k = MaskSmoothing(row.level);
        EXPECT_EQ(k.GrayStep, row.grayStep) << row.level;
        EXPECT_EQ(k.FadeSteps, row.fadeSteps) << row.level;
        EXPECT_EQ(k.FirstGray, row.firstGray) << row.level;
        EXPECT_EQ(k.LastGray, row.lastGray) << row.level;
    }
    EXPECT_EQ(MaskSmoothing(0).FadeSteps, 0);
    EXPECT_EQ(MaskSmoothing(7).FadeSteps, 0);
}

TEST(MaskedSettings, SettersRefuseValuesOutOfRange) {
    TColumnMaskTransition effect; // three styles of four sub-styles
    EXPECT_EQ(effect.Style(), 1);
    EXPECT_EQ(effect.SubStyle(), 1);
    EXPECT_EQ(effect.SmoothingLevel(), 0);
    enum Setter { SetStyle, SetSubStyle };
    const struct {
        const char* what;
        Setter setter;
        int value;
        int expectStyle, expectSubStyle;
    } steps[] = {
        {"a sub-style in range", SetSubStyle, 3, 1, 3},
        {"a sub-style above the count is ignored", SetSubStyle, 5, 1, 3},
        {"a negative sub-style is ignored", SetSubStyle, -1, 1, 3},
        {"a new style resets the sub-style to 1", SetStyle, 2, 2, 1},
        {"a style above StyleCount is ignored", SetStyle, 4, 2, 1},
        {"a negative style is ignored", SetStyle, -1, 2, 1},
        {"another sub-style", SetSubStyle, 4, 2, 4},
        {"the same style again keeps the sub-style", SetStyle, 2, 2, 4},
        {"style 0 makes the sub-style random too", SetStyle, 0, 0, 0},
        {"with style 0 only sub-style 0 fits", SetSubStyle, 1, 0, 0},
        {"a style again", SetStyle, 3, 3, 1},
        {"a random sub-style of a fixed style", SetSubStyle, 0, 3, 0},
    };
    for (const auto& step : steps) {
        if (step.setter == SetStyle)
            effect.setStyle(step.value);
        else
            effect.setSubStyle(step.value);
        EXPECT_EQ(effect.Style(), step.expectStyle) << step.what;
        EXPECT_EQ(effect.SubStyle(), step.expectSubStyle) << step.what;
    }
    for (const auto& [value, expected] :
         std::vector<std::pair<int, int>>{{6, 6}, {7, 6}, {-1, 6}, {0, 0}, {3, 3}}) {
        effect.setSmoothingLevel(value);
        EXPECT_EQ(effect.SmoothingLevel(), expected) << value;
    }
}

TEST(MaskedSettings, AssignTakesStyleSubStyleAndSmoothing) {
    TColumnMaskTransition from;
    from.setStyle(3);
    from.setSubStyle(2);
    from.setSmoothingLevel(4);
    from.setMilliseconds(777);
    TColumnMaskTransition to;
    to.Assign(from);
    EXPECT_EQ(to.Style(), 3);
    EXPECT_EQ(to.SubStyle(), 2);
    EXPECT_EQ(to.SmoothingLevel(), 4);
    EXPECT_EQ(to.Milliseconds(), 777);
}

TEST(MaskedSettings, MasksAreWholeWordsOrWholeBytesAndSmoothingFollowsTheLevel) {
    TColumnMaskTransition effect;
    EXPECT_EQ(effect.AlignedWidth(33), 64);
    EXPECT_EQ(effect.AlignedWidth(32), 32);
    EXPECT_FALSE(effect.IsSmoothing());
    EXPECT_TRUE(effect.WorkBitmapMayBeSource());
    effect.setSmoothingLevel(1);
    EXPECT_TRUE(effect.IsSmoothing());
    EXPECT_EQ(effect.AlignedWidth(33), 40);
    EXPECT_FALSE(effect.WorkBitmapMayBeSource());
    EXPECT_FALSE(effect.AllowsControlRendering());
    EXPECT_TRUE(effect.NeedsWorkBitmap());
    EXPECT_EQ(effect.EditorClassName(), "TMaskedTransitionEditor");
    // Without the processor's blend nothing smooths.
    setProcessorFeaturesForTesting(false, false);
    EXPECT_FALSE(effect.IsSmoothing());
    setProcessorFeaturesForTesting(true, true);
}

TEST(MaskedFrames, OneBitMaskFramesShowExactlyTheTurnedColumns) {
    using P = TColumnMaskTransition::Painting;
    const struct {
        const char* what;
        P painting;
        bool previousMask, clears;
    } cases[] = {
        {"exact", P::Exact, false, false},
        {"exact, mask cleared every frame", P::Exact, false, true},
        {"cumulative with the previous mask", P::Cumulative, true, false},
        {"inverted with the previous mask", P::Inverted, true, false},
        {"inverted without it", P::Inverted, false, false},
    };
    // An area 37 pixels wide: the 1-bit mask is 64 wide, the copies run over whole bytes that
    // reach beyond the columns that change.
    for (const auto& c : cases)
        for (const int ms : {100000, 150, 40}) { // every step; about 4 and 15 steps a frame
            TColumnMaskTransition effect;
            effect.painting = c.painting;
            effect.previousMask = c.previousMask;
            effect.clearsEachFrame = c.clears;
            const RunResult run = checkColumns(effect, 37, 3, ms);
            EXPECT_TRUE(run.problems.empty()) << c.what << ", " << ms << " ms: " << run.problems.front();
            EXPECT_GT(run.frames, 1) << c.what;
        }
}

TEST(MaskedFrames, SmoothedFramesFadeEveryColumnFromItsFirstStep) {
    using P = TColumnMaskTransition::Painting;
    for (const P painting : {P::Exact, P::Cumulative, P::Inverted})
        for (int level = 1; level <= 6; ++level) {
            const int W = 40;
            const int N = painting == P::Inverted ? W + 1 : W;
            const int total = N + MaskSmoothing(level).FadeSteps - 1;
            // Every step; a few steps a frame; more steps a frame than a pixel takes to fade (at the
            // low levels), so that whole steps expire inside one frame and frames pass the end of
            // the pattern.
            for (const int ms : {100000, total * 10 / 3, total * 10 / 12, total * 10 / 30}) {
                TColumnMaskTransition effect;
                effect.painting = painting;
                effect.setSmoothingLevel(level);
                const RunResult run = checkColumns(effect, W, 2, ms);
                EXPECT_EQ(run.totalSteps, total);
                EXPECT_TRUE(run.problems.empty()) << "painting " << int(painting) << ", level " << level
                                                  << ", " << ms << " ms: " << run.problems.front();
            }
        }
}

TEST(MaskedFrames, OverlappingDirtyRectanglesAgeTheirPixelsOnce) {
    for (int level : {1, 3, 6})
        for (const int ms : {100000, 200}) {
            TColumnMaskTransition effect;
            effect.overlappingDirty = true;
            effect.setSmoothingLevel(level);
            const RunResult run = checkColumns(effect, 40, 2, ms);
            EXPECT_TRUE(run.problems.empty())
                << "level " << level << ", " << ms << " ms: " << run.problems.front();
        }
}

TEST(MaskedFrames, LevelOneWithAHundredStepsRunsAHundredAndSevenAndFadesAPixelInEightSteps) {
    TColumnMaskTransition effect;
    effect.setSmoothingLevel(1);
    const RunResult run = checkColumns(effect, 100, 1, 100000);
    EXPECT_EQ(run.totalSteps, 107);
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
    // The column of step 10 (column 9): 236 at step 10, 205 at 11, 19 at 17, 0 from 18 on.
    const TMaskSmoothing k = MaskSmoothing(1);
    EXPECT_EQ(expectedGray(9, 10, k), 236);
    EXPECT_EQ(expectedGray(9, 11, k), 205);
    EXPECT_EQ(expectedGray(9, 17, k), 19);
    EXPECT_EQ(expectedGray(9, 18, k), 0);
}

TEST(MaskedFrames, AFramePassingThePatternsEndKeepsTheGreysOfItsNewestSteps) {
    // 100 pattern steps at level 1 (107 in all), frames of six steps: one frame runs from 98 to
    // 104, where steps 99 and 100 are still fading (81 and 112).
    TColumnMaskTransition effect;
    effect.setSmoothingLevel(1);
    const RunResult run = checkColumns(effect, 100, 1, 107 * 10 / 6);
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
    bool crossed = false;
    for (int s : run.steps)
        crossed = crossed || (s > 100 && !run.steps.count(100));
    EXPECT_TRUE(crossed) << "no frame passed the pattern's end";
}

TEST(MaskedFrames, APatternWithoutStepsShowsTheNewPictureAtOnce) {
    TColumnMaskTransition effect;
    effect.steps = 0;
    const RunResult run = checkColumns(effect, 16, 2, 1000);
    EXPECT_EQ(run.frames, 1);
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
}

// ---- The random style ----

std::vector<std::pair<int, int>> runSeen(TColumnMaskTransition& effect, std::uint32_t seed,
                                         const TTEAbortQueryEvent& abort = {}) {
    effect.seen.clear();
    effect.OnAbortQuery = abort;
    effect.setMilliseconds(100000);
    const QSize size(8, 2);
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        look(size, false), look(size, true), [](const QImage&, lvfx::FrameInfo) {}, 100, seed);
    return effect.seen;
}

TEST(MaskedRandomStyle, IsDrawnOncePerRunAndKeptForBothPasses) {
    TColumnMaskTransition effect;
    effect.setStyle(0);
    effect.setPassSetting(teTwoPasses);
    std::set<std::pair<int, int>> drawn;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const auto seen = runSeen(effect, seed);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], seen[1]) << "seed " << seed;
        EXPECT_GE(seen[0].first, 1);
        EXPECT_LE(seen[0].first, 3);
        EXPECT_GE(seen[0].second, 1);
        EXPECT_LE(seen[0].second, 4);
        drawn.insert(seen[0]);
        // The seed decides: a fresh effect draws the same.
        TColumnMaskTransition fresh;
        fresh.setStyle(0);
        fresh.setPassSetting(teTwoPasses);
        EXPECT_EQ(runSeen(fresh, seed)[0], seen[0]) << "seed " << seed;
    }
    EXPECT_GE(drawn.size(), 5u) << "every run should draw again";
    EXPECT_EQ(effect.Style(), 0);
    EXPECT_EQ(effect.SubStyle(), 0);
}

TEST(MaskedRandomStyle, AReversedFirstPassDrawsTheReversedSubStyleOfTheSameChoice) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        TColumnMaskTransition effect;
        effect.setStyle(2);
        effect.setSubStyle(0);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().Reversed = true;
        const auto seen = runSeen(effect, seed);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].first, 2);
        EXPECT_EQ(seen[0].second, effect.ReversedSubStyle(2, seen[1].second)) << "seed " << seed;
    }
    TColumnMaskTransition fixed;
    fixed.setStyle(2);
    fixed.setSubStyle(3);
    fixed.setReversed(true);
    EXPECT_EQ(runSeen(fixed, 1).at(0), std::make_pair(2, 4));
}

TEST(MaskedRandomStyle, ARunAbortedInItsFirstPassLeavesNoChoiceForTheNext) {
    auto drawnFor = [](std::uint32_t seed) {
        TColumnMaskTransition fresh;
        fresh.setStyle(0);
        fresh.setPassSetting(teTwoPasses);
        return runSeen(fresh, seed).at(0);
    };
    std::uint32_t other = 2;
    while (drawnFor(other) == drawnFor(1))
        ++other;
    TColumnMaskTransition effect;
    effect.setStyle(0);
    effect.setPassSetting(teTwoPasses);
    // The first check comes before the pattern is prepared, the second right after it.
    int checks = 0;
    const auto aborted = runSeen(effect, 1, [&](TTransitionEffect&, bool& abort) { abort = ++checks >= 2; });
    ASSERT_EQ(aborted.size(), 1u) << "the run should have ended in its first pass";
    EXPECT_EQ(runSeen(effect, other).at(0), drawnFor(other));
}

} // namespace
