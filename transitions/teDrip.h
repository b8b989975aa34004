#pragma once

#include "transitions/teTimed.h"

// "Drip": the new picture is uncovered band by band from one edge, and the band's edge line (the
// new picture's column or row that faces the rest of the area) runs on over everything not yet
// uncovered, as if it dripped. One step per pixel column (Right, Left) or row (Down, Up). The
// band starts at the right edge for Right, the left edge for Left, the bottom for Down and the top
// for Up, and grows away from it.
class TDripTransition : public TTimedTransitionEffect {
public:
    TDripTransition();

    QString ClassName() const override { return QStringLiteral("TDripTransition"); }
    QString Description() const override { return QStringLiteral("Drip"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsSourceImage() const override { return false; }
    bool SupportsTwoPasses() const override { return false; }
    // Rows are repeated by copying them in a picture of the effect's own.
    bool NeedsWorkBitmap() const override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    // The uncovered band at a step.
    QRect bandAt(int step) const;

    TTEEffectDirection runDirection_ = tedLeft;
    int width_ = 0;
    int height_ = 0;
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeDripClasses();
