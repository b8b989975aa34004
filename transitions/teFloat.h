#pragma once

#include "transitions/teTimed.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

// How many one-pixel moves a Float run makes. `shape` lies in area coordinates and moves along
// `direction` (Right, Left, Down or Up).
struct FloatSteps {
    int in = 0;      // from just outside the area, against the motion, back to where it lies
    int through = 0; // from there on until the whole shape has passed the area's far edge
};
FloatSteps FloatStepCount(const QRegion& shape, QRect area, TTEEffectDirection direction);

// "Float": a shape carrying the new picture's content moves in from outside the area, over the old
// look. Style 0 floats it in to where it lies and ends on the new look; style 1 floats it across
// and out again and ends on the old look (the caller puts back what the control shows).
//
// The old look is what the canvas shows when the run starts. The effect is made in code (never
// from the registry).
class TFloatTransition : public TTimedTransitionEffect {
public:
    TFloatTransition();

    QString ClassName() const override { return QStringLiteral("TFloatTransition"); }
    QString Description() const override { return QStringLiteral("Float"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsSourceImage() const override { return false; }
    bool SupportsTwoPasses() const override { return false; }

    // 0 floats in, 1 floats through; 0..255, other values are refused.
    int Style() const { return style_; }
    void setStyle(int value);

    // The shape to float, in area coordinates; empty means the whole area. The effect works on a
    // copy, so the caller may change or reuse it after the run.
    QRegion Region;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;
    void CleanupFrames(TTETransitionData& Data) override;

private:
    // Where the shape and the picture lie at a step.
    QPoint offsetAt(int step) const { return start_ + motion_ * step; }

    int style_ = 0;

    // The run's state.
    QRegion shape_;
    QRect area_;
    QPoint motion_;
    QPoint start_; // the offset at step 0, just outside the area
    QImage oldLook_;
    QImage newPicture_; // style 1 only: Destination ends up holding the old look
    const QImage* newSource_ = nullptr;
};
