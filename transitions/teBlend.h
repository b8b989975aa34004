#pragma once

#include "transitions/teTimed.h"

// "Alpha blend": the old picture cross-fades into the new one in 255 steps; step s shows each
// channel at S + floor((D - S) * s / 256).
class TBlendTransition : public TTimedTransitionEffect {
public:
    QString ClassName() const override { return QStringLiteral("TBlendTransition"); }
    QString Description() const override { return QStringLiteral("Alpha blend"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsWorkBitmap() const override { return true; }
    // Every screen is 32 bits deep: the mix needs the old picture beside the work picture.
    bool WorkBitmapMayBeSource() const override { return false; }

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeBlendClasses();
