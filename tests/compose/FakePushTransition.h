#pragma once

#include "base/Random.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teTimed.h"

// A stand-in with the push effect's class name, allowed directions and default, for tests of the
// slide-change code that must not wait for the real effect. Each of its four steps fills the area
// with a colour made of its direction (red), a fresh random draw (green) and the step (blue), so
// a frame shows which direction and which random numbers the run had.
class TFakePushTransition : public TTimedTransitionEffect {
public:
    TFakePushTransition() {
        setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
        setDirection(tedDown);
    }
    QString ClassName() const override { return QStringLiteral("TPushTransition"); }

    // Registers the stand-in unless the real push effect is built (the registry then makes the
    // real one, which has the same directions and default).
    static void registerUnlessBuilt() {
        TransitionClasses(); // the built effect units register first
        RegisterTransition(QStringLiteral("TPushTransition"),
                           [] { return std::make_unique<TFakePushTransition>(); });
    }

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
        TotalSteps = 4;
    }
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        const QRgb color = qRgb(Direction() * 50, lvrandom::Random(256), Step * 60);
        lvraster::fillRect(lvraster::Ink::color(Data.TargetCanvas(), color),
                           QRect(0, 0, Data.Width, Data.Height));
        UpdateRect = QRect(0, 0, Data.Width, Data.Height);
    }
};
