#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <QImage>
#include <QRect>

// "Pan": a picture that may be larger than the area slides in from one edge and keeps panning
// until its far edge arrives: one step per pixel of the picture's width (Right, Left) or height
// (Down, Up). Style 0 slides the picture in over the old look; style 1 pushes the old look out
// ahead of it; other styles draw nothing.
//
// The old look is what the canvas shows when the run starts; the effect needs no picture of its
// own for it. The effect is made in code (never from the registry), on the picture it pans
// across. The run's last picture is the control's new look, which shows the picture's far end.
class TPanTransition : public TTimedTransitionEffect {
public:
    // Picture is the picture to pan across; the effect keeps a reference to it.
    explicit TPanTransition(const QImage& Picture);

    QString ClassName() const override { return QStringLiteral("TPanTransition"); }
    QString Description() const override { return QStringLiteral("Pan"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsSourceImage() const override { return false; }
    bool SupportsTwoPasses() const override { return false; }
    // A pan hands out no final frame and does not count one: its frames stop one step short of
    // the far end, which the control shows once the run is over.
    bool DeliversFinalFrame() const override { return false; }

    // 0 slides over, 1 pushes; 0..255, other values are refused.
    int Style() const { return style_; }
    void setStyle(int value);

    // When its right edge is not 0, every frame is clipped to this rectangle of the area.
    QRect TargetRect;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    void drawSlidingOver(TTETransitionData& Data, int Step);
    void drawPushing(TTETransitionData& Data, int Step);

    QImage picture_;
    int style_ = 0;

    // The run's state.
    TTEEffectDirection runDirection_ = tedLeft;
    QImage runPicture_; // the picture as RGB32
    // Style 1: the old look and the picture side by side in the order they pass the area.
    QImage composite_;
    lvraster::Clip clip_;
};
