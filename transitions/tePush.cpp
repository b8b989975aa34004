/*
 * Pushes the new picture in while the old one leaves. NeedsSourceImage stores whether the area is
 * obscured, and SetupFrames turns that stored answer into redraw_, but only when a source picture
 * exists. Each DrawFrame places both pictures at offsets proportional to Step. Without redrawing,
 * a frame scrolls the canvas by the step's delta and copies only the strip the scroll left
 * uncovered.
 */
#include "transitions/tePush.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teSlide.h"

#include <QRegion>

TPushTransition::TPushTransition() {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedDown);
}

bool TPushTransition::NeedsSourceImage() const {
    // The answer is kept for SetupFrames, hence the mutable member.
    useSourceImage_ = IsAreaObscured();
    return useSourceImage_;
}

void TPushTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    if (!Data.Destination)
        throw ETransitionEffectError(QStringLiteral("The push needs the new picture"));
    motion_ = SlideMotion(EffectiveDirection());
    length_ = motion_.x() != 0 ? Data.Width : Data.Height;
    TotalSteps = length_;
    // Without a source picture, an obscured area is still drawn by scrolling.
    redraw_ = useSourceImage_ && Data.Source;
}

void TPushTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    QImage& canvas = Data.TargetCanvas();
    const QRect area(0, 0, Data.Width, Data.Height);
    // Both pictures travel together: the new one lies Step pixels short of its place, the old one
    // Step pixels past it.
    const QPoint newAt = motion_ * (Step - length_);
    const QPoint oldAt = motion_ * Step;
    const QRect entry = QRect(newAt, area.size()).intersected(area);
    if (redraw_) {
        const QRect exit = QRect(oldAt, area.size()).intersected(area);
        lvraster::copyRect(canvas, exit.topLeft(), *Data.Source, exit.translated(-oldAt));
        lvraster::copyRect(canvas, entry.topLeft(), *Data.Destination, entry.translated(-newAt));
    } else {
        const QPoint delta = motion_ * StepDelta;
        lvraster::scrollRect(canvas, area, delta.x(), delta.y());
        // Example for a motion of (1, 0), width 400, Step 10 and StepDelta 3: entry is columns
        // 0..9 and the scrolled area starts at column 3, so only columns 0..2 are copied, from the
        // new picture's columns 390..392.
        for (const QRect& r : QRegion(entry).subtracted(QRegion(area.translated(delta))))
            lvraster::copyRect(canvas, r.topLeft(), *Data.Destination, r.translated(-newAt));
    }
    UpdateRect = area;
}

void RegisterTePushClasses() {
    RegisterTransition<TPushTransition>();
}
