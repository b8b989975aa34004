#pragma once

#include "transitions/TransEff.h"
#include "transitions/teChrono.h"

namespace lvfx {

// The pacing state of one RunFrames call. Every quantity is computed in double and stored as a
// 32-bit float, so that runs step exactly as the frame tables say.
struct StepTiming {
    float MsPerStep = 0.0f; // time budget of one step
    float StepInc = 0.0f;   // steps to advance per frame
    float Work = 0.0f;      // time the last frame took
};

// The timing at the start of a run of TotalSteps steps over Milliseconds (> 0), with steps that
// are multiples of MinStep.
StepTiming InitStepTiming(int TotalSteps, int Milliseconds, int MinStep);

// Re-plans the remaining steps after drawing Step: Work is what the last frame cost and TimeLeft
// what remains of the run. A slow frame grows the increment so that the last step comes when the
// time is up; a late run jumps to the end.
void AdjustStep(StepTiming& Timing, int MinStep, int TotalSteps, int Step, float Work, float TimeLeft);

// Round(Step + StepInc), halves to even.
int NextStep(int Step, float StepInc);

} // namespace lvfx

// The base of every effect that draws its change as numbered steps: the effect says how many
// steps there are and draws any step on request; this class decides which steps are drawn, copies
// each frame to the screen (or hands it out off screen) and paces the run so that it ends after
// Milliseconds, skipping steps when drawing is slow.
class TTimedTransitionEffect : public TTransitionEffect {
public:
    TTimedTransitionEffect();

    QString ClassName() const override { return QStringLiteral("TTimedTransitionEffect"); }

protected:
    void DoExecute(TTETransitionData& Data) override;

    // Sets TotalSteps (the picture of step TotalSteps is Destination) and prepares the effect's own
    // buffers; call the inherited one first. TotalSteps <= 0 means there is nothing to draw.
    virtual void SetupFrames(TTETransitionData& Data, int& TotalSteps);
    // Frees the effect's own buffers; call the inherited one last.
    virtual void CleanupFrames(TTETransitionData& Data);
    // The paced loop.
    virtual void RunFrames(int MinStep, int TotalSteps, TTETransitionData& Data);
    // Brings the frame to step Step (StepDelta = Step - PreviousStep steps since the last frame):
    // draw into TargetCanvas and set UpdateRect (or add to DirtyRects), or draw on Canvas directly.
    // Call the inherited one first: it polls for an abort.
    virtual void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                           int PreviousStep);
    // Steps are multiples of this.
    virtual int StepGranularity() const { return 1; }

    // Busy-waits on the effect's clock.
    void WaitMilliseconds(double ms);

private:
    void runUnpaced(int MinStep, int TotalSteps, TTETransitionData& Data);
    void finishPass(TTETransitionData& Data);

    TTEChrono waitChrono_;
};
