#pragma once

#include "transitions/teBlndWk.h"
#include "transitions/teTimed.h"

#include <array>

// The patterns of the fuse effect: the new picture shows through an 8 x 8 pattern that grows
// step by step, in one of 13 styles. Each style is a rule for the cells that turn black at step k;
// the functions here are pure, so the effect and its tests share them.

inline constexpr int FuseStyleCount = 13;

// Steps of a run: 64 (one cell per step) for styles 1, 8 and 9, else 8 (one line of cells).
int fuseTotalSteps(int style);

// The style a reversed run draws: 2 and 3, 4 and 5, 6 and 7, 8 and 9, 10 and 11, 12 and 13 trade
// places; style 1 (and anything outside 1..13) stays.
int fuseReversedStyle(int style);

// The order in which style 8's spiral switches the cells, from the centre outwards:
// fuseSpiralOrder[k - 1] is the cell of step k.
extern const std::array<DitherCell, 64> fuseSpiralOrder;

// Turns black the cells of step `step` (1..fuseTotalSteps(style)) of `style` (1..13); other
// steps and styles leave the pattern as it is.
void markFuseStep(DitherPattern& pattern, int style, int step);

// The cells of that step alone, on a white pattern.
DitherPattern fuseStepCells(int style, int step);

// "Fuse": the new picture shows through the growing pattern of one of the 13 styles. Style 0
// draws a style at random for each run, the same in both passes of a two-pass run. A reversed run
// draws the paired style (see fuseReversedStyle).
class TFuseTransition : public TTimedTransitionEffect {
public:
    QString ClassName() const override { return QStringLiteral("TFuseTransition"); }
    QString Description() const override { return QStringLiteral("Fuse"); }
    QString EditorClassName() const override { return QStringLiteral("TFuseTransitionEditor"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsWorkBitmap() const override { return true; }
    bool WorkBitmapMayBeSource() const override { return true; }

    // 0 (random) to 13; default 1. A value above 13 is ignored.
    int Style() const { return style_; }
    void setStyle(int value);
    int StyleCount() const { return FuseStyleCount; }

    // Copies the settings of another effect, and the style of another fuse effect.
    void Assign(const TTransitionEffect& Source) override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    // Style, or the style drawn for this run, traded for its pair when the run is reversed.
    int effectiveStyle();

    int style_ = 1;
    int drawnStyle_ = 0; // the run's random style; 0 while none is drawn
    int passStyle_ = 0;  // the style the running pass draws
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeFuseClasses();
