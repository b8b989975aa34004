/*
 * Pans a picture across the canvas one pixel per step. Style 0 slides it over what the canvas
 * shows, and style 1 pushes that old look out ahead of it. SetupFrames fixes the run's direction,
 * an RGB32 copy of the picture, the clip and, for style 1, a composite of old look and picture.
 * DrawFrame then picks the drawing routine by style and trims the update area to TargetRect when
 * clipped. The drawing reads only this run state, so SetupFrames must run first.
 */
#include "transitions/tePan.h"

#include "transitions/teRender.h"

TPanTransition::TPanTransition(const QImage& Picture) : picture_(Picture) {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedLeft);
}

void TPanTransition::setStyle(int value) {
    // Out-of-range values leave the current style unchanged.
    if (value >= 0 && value <= 255)
        style_ = value;
}

void TPanTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    runDirection_ = EffectiveDirection();
    // A null picture is kept as it is; any other picture is converted only when it is not already
    // RGB32.
    runPicture_ = picture_.isNull() || picture_.format() == QImage::Format_RGB32
                      ? picture_
                      : picture_.convertToFormat(QImage::Format_RGB32);
    const int pw = runPicture_.width(), ph = runPicture_.height();
    const bool across = runDirection_ == tedRight || runDirection_ == tedLeft;
    TotalSteps = across ? pw : ph;
    clip_ = TargetRect.x() + TargetRect.width() != 0 ? lvraster::Clip(TargetRect) : lvraster::Clip();

    composite_ = QImage();
    // For any style but 1, or with no steps, composite_ stays null and DrawFrame draws no push.
    if (style_ != 1 || TotalSteps <= 0)
        return;
    // The old look is what the canvas shows now. Right and Down meet the picture first, so it
    // comes first; the window starts on the old look and travels towards the picture's far end.
    const int w = Data.Width, h = Data.Height;
    const QRect oldLook(0, 0, w, h);
    // Black only where the picture is narrower (or lower) than the area: the rest is copied over.
    composite_ = across ? newFramePicture(pw + w, h, ph < h) : newFramePicture(w, ph + h, pw < w);
    const bool pictureFirst = runDirection_ == tedRight || runDirection_ == tedDown;
    const QPoint pictureAt = pictureFirst ? QPoint(0, 0) : across ? QPoint(w, 0) : QPoint(0, h);
    const QPoint oldAt = !pictureFirst ? QPoint(0, 0) : across ? QPoint(pw, 0) : QPoint(0, ph);
    lvraster::copyRect(composite_, oldAt, *Data.Canvas, oldLook);
    lvraster::copyRect(composite_, pictureAt, runPicture_, runPicture_.rect());
}

void TPanTransition::drawSlidingOver(TTETransitionData& Data, int Step) {
    const int w = Data.Width, h = Data.Height;
    const int pw = runPicture_.width(), ph = runPicture_.height();
    // The band along the entry edge shows the picture's part next to its far edge.
    QRect band;
    QPoint pictureAt;
    switch (runDirection_) {
    case tedRight:
        band = QRect(0, 0, Step, h);
        // Example: pw = 500 and Step = 100 put the picture at -400, so the band shows its columns
        // 400..499.
        pictureAt = QPoint(Step - pw, 0);
        break;
    case tedLeft:
        band = lvraster::ltrb(w - Step, 0, w, h);
        // Left shows the picture's first Step columns against the right edge.
        pictureAt = QPoint(w - Step, 0);
        break;
    case tedDown:
        band = QRect(0, 0, w, Step);
        pictureAt = QPoint(0, Step - ph);
        break;
    default:
        band = lvraster::ltrb(0, h - Step, w, h);
        pictureAt = QPoint(0, h - Step);
        break;
    }
    // Once Step exceeds the area's extent, the band is trimmed to the area, and so is the source
    // rectangle derived from it.
    band &= QRect(0, 0, w, h);
    lvraster::copyRect(*Data.Canvas, band.topLeft(), runPicture_, band.translated(-pictureAt), clip_);
    UpdateRect = band;
}

void TPanTransition::drawPushing(TTETransitionData& Data, int Step) {
    const int pw = runPicture_.width(), ph = runPicture_.height();
    QPoint offset;
    switch (runDirection_) {
    case tedRight:
        // The area is a window moving across the composite: with Right it starts at pw, on the old
        // look, and moves towards 0 and the picture.
        offset = QPoint(pw - Step, 0);
        break;
    case tedLeft:
        // Example for Left with w = 300, pw = 500 and Step = 200: composite columns 200..499 show
        // the old look's columns 200..299, then the picture's columns 0..199.
        offset = QPoint(Step, 0);
        break;
    case tedDown:
        offset = QPoint(0, ph - Step);
        break;
    default:
        offset = QPoint(0, Step);
        break;
    }
    const QRect area(0, 0, Data.Width, Data.Height);
    lvraster::copyRect(*Data.Canvas, QPoint(0, 0), composite_, area.translated(offset), clip_);
    UpdateRect = area;
}

void TPanTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                               int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    if (style_ == 0)
        drawSlidingOver(Data, Step);
    else if (style_ == 1 && !composite_.isNull())
        drawPushing(Data, Step);
    // An unclipped run reports the whole band or area; a clipped one reports only its part within
    // TargetRect.
    if (clip_.isUnclipped())
        return;
    UpdateRect &= TargetRect;
}
