#pragma once

#include "transitions/teTimed.h"

// "Push": the new picture moves in from one edge and pushes the old one out ahead of it, one
// pixel row or column a step.
//
// The effect draws straight onto the canvas: each frame scrolls what the canvas shows and copies
// the entering strip of the new picture. When other windows cover the area the frame is drawn
// whole from the two pictures instead; both ways give the same frames.
class TPushTransition : public TTimedTransitionEffect {
public:
    TPushTransition();

    QString ClassName() const override { return QStringLiteral("TPushTransition"); }
    QString Description() const override { return QStringLiteral("Push"); }
    // The old picture is needed only where the overlay's own pixels cannot be moved about; the
    // answer is kept for the run.
    bool NeedsSourceImage() const override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    mutable bool useSourceImage_ = false;
    bool redraw_ = false; // the run draws every frame from the pictures
    QPoint motion_;
    int length_ = 0; // the area's extent along the motion
};

// Registers the unit's effect classes (called by the registry).
void RegisterTePushClasses();
