#pragma once

#include "transitions/teMasked.h"

#include <vector>

// The waterfall effect: the new picture runs down (or up, left, right) the area in streaks. Every
// column (or row) advances by a random amount each frame, so the edge of the new picture is
// ragged like falling water. It never fades.
class TWaterfallTransition : public TMaskedTransition {
public:
    TWaterfallTransition();

    QString ClassName() const override { return QStringLiteral("TWaterfallTransition"); }
    QString Description() const override { return QStringLiteral("Waterfall"); }
    QString EditorClassName() const override { return QStringLiteral("TTransitionEffectEditor"); }
    bool IsSmoothing() const override { return false; }

protected:
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;

private:
    // How far each line has run, in pixels from its starting edge (kept in 32 bits: extents
    // beyond 32767 pixels do not wrap).
    std::vector<int> progress_;
};

void RegisterTeWFallClasses();
