/*
 * Performs the cut in one pass: the new picture is copied onto the target canvas, shown at once
 * when there is no work picture, and handed out as the pass's only and final frame, while one
 * shared instance serves callers that need a switch without flicker.
 */
#include "transitions/TransEffFlickerFree.h"

#include "transitions/RasterKit.h"

void TFlickerFreeTransition::DoExecute(TTETransitionData& Data) {
    const QRect area(0, 0, Data.Width, Data.Height);
    if (Data.Destination) {
        lvraster::copyRect(Data.TargetCanvas(), QPoint(0, 0), *Data.Destination, area);
        if (!Data.Work)
            presentCanvas(area);
    }
    if (Data.OnFrame && Data.Destination) {
        lvfx::FrameInfo info;
        info.pass = Data.pass;
        // A cut has a single step, so frame 1 of 1 is also the final frame.
        info.step = 1;
        info.totalSteps = 1;
        info.timeMs = passStartTimeMs();
        info.isFinal = true;
        handOutFrame(Data, *Data.Destination, info);
    }
    ++Data.FrameCount;
}

namespace {

class SharedCut final : public TFlickerFreeTransition {
public:
    SharedCut() { setFlickerFreeWhenDisabled(true); }
};

} // namespace

TFlickerFreeTransition& SharedFlickerFreeTransition() {
    static SharedCut shared;
    return shared;
}
