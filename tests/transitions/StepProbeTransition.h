#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <functional>
#include <vector>

// A test effect whose frame is a pure function of its step: at step s of T the first s·W/T
// columns show the new look and the rest the look the pass started from (a wipe to the right).
// It records every call the loop makes, so the loop can be checked before real effects exist.
class TStepProbeTransition : public TTimedTransitionEffect {
public:
    struct Call {
        int pass, step, stepDelta, totalSteps, previousStep;
        double timeMs; // of the effect's clock when DrawFrame ran
    };

    // Settings of the probe.
    int totalSteps = 10;
    int granularity = 1;
    bool needsWork = true;
    bool workMayBeSource = false;
    bool needsSource = true;
    bool twoPasses = true;
    // Draw onto the canvas itself, reading the start look from it (like the effects that take the
    // old look from the screen); skips the base SetupFrames.
    bool drawOnCanvas = false;
    std::function<void(int step)> drawCost; // e.g. advances a fake clock
    // Sees the pass's data before each step is drawn (what the canvas shows, which pictures exist).
    std::function<void(const TTETransitionData& data, int step)> onDraw;
    // Sees the pass's data once SetupFrames is done.
    std::function<void(const TTETransitionData& data)> onSetup;

    std::vector<Call> calls;
    std::vector<int> setupMilliseconds; // Milliseconds as each pass saw it
    int setups = 0;
    int cleanups = 0;

    QString ClassName() const override { return QStringLiteral("TStepProbeTransition"); }
    bool NeedsWorkBitmap() const override { return needsWork && !drawOnCanvas; }
    bool WorkBitmapMayBeSource() const override { return workMayBeSource; }
    bool NeedsSourceImage() const override { return needsSource && !drawOnCanvas; }
    bool SupportsTwoPasses() const override { return twoPasses; }

    static int columnsAt(int step, int total, int width) {
        return static_cast<int>(static_cast<long long>(step) * width / total);
    }

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        if (!drawOnCanvas)
            TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
        ++setups;
        setupMilliseconds.push_back(Milliseconds());
        TotalSteps = totalSteps;
        if (!drawOnCanvas && Data.Work && Data.Source && Data.Work != Data.Source)
            lvraster::copyRect(*Data.Work, QPoint(0, 0), *Data.Source, QRect(0, 0, Data.Width, Data.Height));
        if (onSetup)
            onSetup(Data);
    }

    void CleanupFrames(TTETransitionData& Data) override {
        ++cleanups;
        if (!drawOnCanvas)
            TTimedTransitionEffect::CleanupFrames(Data);
    }

    int StepGranularity() const override { return granularity; }

    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        calls.push_back(
            Call{Data.pass, Step, StepDelta, TotalSteps, PreviousStep, clock().now().count() / 1e6});
        if (onDraw)
            onDraw(Data, Step);
        if (drawCost)
            drawCost(Step);
        const int from = columnsAt(PreviousStep, TotalSteps, Data.Width);
        const int to = columnsAt(Step, TotalSteps, Data.Width);
        if (drawOnCanvas) {
            lvraster::copyRect(*Data.Canvas, QPoint(from, 0), *Data.Destination,
                               lvraster::ltrb(from, 0, to, Data.Height));
            return;
        }
        QImage& target = Data.TargetCanvas();
        lvraster::copyRect(target, QPoint(0, 0), *Data.Destination, QRect(0, 0, to, Data.Height));
        if (Data.Source)
            lvraster::copyRect(target, QPoint(to, 0), *Data.Source,
                               lvraster::ltrb(to, 0, Data.Width, Data.Height));
        UpdateRect = QRect(0, 0, Data.Width, Data.Height);
    }
};
