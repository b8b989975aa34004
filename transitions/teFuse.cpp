#include "transitions/teFuse.h"

#include "base/Random.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"

namespace {

// Rows fill from the top: row k - 1.
void markRow(DitherPattern& pattern, int k) {
    pattern.drawLine(0, k - 1, DitherPattern::kSize, k - 1);
}

// Columns fill from the left: column k - 1.
void markColumn(DitherPattern& pattern, int k) {
    pattern.drawLine(k - 1, 0, k - 1, DitherPattern::kSize);
}

// A square grows from the top-left corner: at step k the band of cells whose larger coordinate is
// k - 1, drawn down column k - 1 and then back along row k - 1.
void markCornerBand(DitherPattern& pattern, int k) {
    if (k == 1) {
        pattern.setBlack(0, 0);
        return;
    }
    const int a = k - 1;
    pattern.drawLine(a, 0, a, a);
    pattern.drawLine(a, a, -1, a);
}

// One falling diagonal, x - y = k modulo 8: the part right of the main diagonal and the part that
// wraps round to the left of it.
void markFallingDiagonal(DitherPattern& pattern, int k) {
    pattern.drawLine(k - 8, 0, k, 8);
    pattern.drawLine(k, 0, k + 8, 8);
}

// One rising diagonal, x + y = k - 1 modulo 8.
void markRisingDiagonal(DitherPattern& pattern, int k) {
    pattern.drawLine(k + 7, 0, k - 1, 8);
    pattern.drawLine(k - 1, 0, k - 9, 8);
}

void markDitherCell(DitherPattern& pattern, int k) {
    SetDitherPixel(pattern, k);
}

void markSpiralCell(DitherPattern& pattern, int k) {
    const DitherCell cell = fuseSpiralOrder[static_cast<std::size_t>(k - 1)];
    pattern.setBlack(cell.x, cell.y);
}

struct FuseStyleRule {
    void (*mark)(DitherPattern& pattern, int k);
    int totalSteps;
    // Runs the rule's steps backwards: step k draws the rule's step totalSteps - k + 1.
    bool backwards;
};

// Styles 1 to 13.
constexpr FuseStyleRule fuseStyles[FuseStyleCount] = {
    {markDitherCell, 64, false},
    {markRow, 8, false},
    {markRow, 8, true},
    {markColumn, 8, false},
    {markColumn, 8, true},
    {markCornerBand, 8, false},
    {markCornerBand, 8, true},
    {markSpiralCell, 64, false},
    {markSpiralCell, 64, true},
    {markFallingDiagonal, 8, false},
    {markFallingDiagonal, 8, true},
    {markRisingDiagonal, 8, false},
    {markRisingDiagonal, 8, true},
};

} // namespace

const std::array<DitherCell, 64> fuseSpiralOrder = {{
    {4, 3}, {4, 4}, {3, 4}, {3, 3}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {3, 5}, {2, 5},
    {2, 4}, {2, 3}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6},
    {5, 6}, {4, 6}, {3, 6}, {2, 6}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {3, 0},
    {4, 0}, {5, 0}, {6, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {6, 7}, {5, 7},
    {4, 7}, {3, 7}, {2, 7}, {1, 7}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0},
}};

int fuseTotalSteps(int style) {
    if (style < 1 || style > FuseStyleCount)
        return 8;
    return fuseStyles[style - 1].totalSteps;
}

int fuseReversedStyle(int style) {
    if (style < 2 || style > FuseStyleCount)
        return style;
    return style % 2 == 0 ? style + 1 : style - 1;
}

void markFuseStep(DitherPattern& pattern, int style, int step) {
    if (style < 1 || style > FuseStyleCount)
        return;
    const FuseStyleRule& rule = fuseStyles[style - 1];
    if (step < 1 || step > rule.totalSteps)
        return;
    rule.mark(pattern, rule.backwards ? rule.totalSteps - step + 1 : step);
}

DitherPattern fuseStepCells(int style, int step) {
    DitherPattern pattern;
    markFuseStep(pattern, style, step);
    return pattern;
}

void TFuseTransition::setStyle(int value) {
    if (value == style_ || value < 0 || value > FuseStyleCount)
        return;
    style_ = value;
}

void TFuseTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    if (const auto* fuse = dynamic_cast<const TFuseTransition*>(&Source))
        setStyle(fuse->Style());
}

int TFuseTransition::effectiveStyle() {
    int style = style_;
    if (style == 0) {
        if (drawnStyle_ == 0)
            drawnStyle_ = lvrandom::Random(FuseStyleCount) + 1;
        style = drawnStyle_;
    }
    return IsReversed() ? fuseReversedStyle(style) : style;
}

void TFuseTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    // A random style is drawn once per run and kept for the second pass of a two-pass run. It is
    // forgotten when a run starts rather than when its last pass ends, so that a run which ended
    // in its first pass (an error skips the second pass and its clean-up) leaves nothing behind.
    if (!SecondPass())
        drawnStyle_ = 0;
    lvrandom::Randomize();
    passStyle_ = effectiveStyle();
    TotalSteps = fuseTotalSteps(passStyle_);
    if (!Data.Destination || Data.Destination->size() != Data.TargetCanvas().size())
        throw ETransitionEffectError(QStringLiteral("The fuse needs old and new pictures of one size"));
    // Draws straight onto the target canvas, which starts as the old picture: the base's dirty
    // list and background copy are not needed.
    if (Data.Source && Data.Source != &Data.TargetCanvas())
        lvraster::copyRect(Data.TargetCanvas(), QPoint(0, 0), *Data.Source, Data.Source->rect());
}

void TFuseTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    // Steps skipped on a slow machine still mark their cells. The target already shows the new
    // picture through the cells of the earlier steps (nothing else draws on it during a pass), so
    // copying through this frame's cells alone gives the same frame as copying through all cells
    // marked so far, at a fraction of the memory traffic.
    DitherPattern fresh;
    for (int k = Step - StepDelta + 1; k <= Step; ++k)
        markFuseStep(fresh, passStyle_, k);
    copyThroughPattern(Data.TargetCanvas(), *Data.Destination, fresh);
    UpdateRect = QRect(0, 0, Data.Width, Data.Height);
}

void RegisterTeFuseClasses() {
    RegisterTransition<TFuseTransition>();
}
