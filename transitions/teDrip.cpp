/*
 * Uncovers the new picture band by band and smears the band's edge line over the rest of the area.
 * SetupFrames fixes the direction and size for the run and sets one step per column or row.
 * DrawFrame copies the band's newly grown part from the new picture. It then repaints every pixel
 * not yet uncovered from the edge column or row, and reports both parts as the update rectangle.
 */
#include "transitions/teDrip.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"

#include <QRegion>

TDripTransition::TDripTransition() {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedLeft);
}

bool TDripTransition::NeedsWorkBitmap() const {
    const TTEEffectDirection d = EffectiveDirection();
    return d == tedDown || d == tedUp;
}

void TDripTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    // Every frame copies from the new picture, so the run cannot start without it.
    if (!Data.Destination)
        throw ETransitionEffectError(QStringLiteral("The drip needs the new picture"));
    runDirection_ = EffectiveDirection();
    width_ = Data.Width;
    height_ = Data.Height;
    // For example, a 640 x 480 area runs 640 steps for Right or Left and 480 for Down or Up.
    TotalSteps = runDirection_ == tedRight || runDirection_ == tedLeft ? width_ : height_;
}

QRect TDripTransition::bandAt(int step) const {
    switch (runDirection_) {
    case tedRight:
        // bandAt(0) is empty in every direction, so step 0 uncovers nothing.
        return lvraster::ltrb(width_ - step, 0, width_, height_);
    case tedLeft:
        return QRect(0, 0, step, height_);
    case tedDown:
        return lvraster::ltrb(0, height_ - step, width_, height_);
    default:
        return QRect(0, 0, width_, step);
    }
}

void TDripTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    QImage& target = Data.TargetCanvas();
    const QImage& picture = *Data.Destination;
    const QRect area(0, 0, width_, height_);
    const QRect band = bandAt(Step);
    // The band's new part; what lay beyond it showed the old edge line and is redrawn below.
    const QRegion grown = QRegion(band).subtracted(QRegion(bandAt(PreviousStep)));
    for (const QRect& r : grown)
        lvraster::copyRect(target, r.topLeft(), picture, r);

    QRect remaining;
    switch (runDirection_) {
    case tedRight:
    case tedLeft: {
        // Right grows leftward from the right edge, so its edge is the band's leftmost column;
        // Left grows rightward, so its edge is the band's rightmost column.
        const int edge = runDirection_ == tedRight ? band.x() : band.x() + band.width() - 1;
        remaining = runDirection_ == tedRight ? lvraster::ltrb(0, 0, band.x(), height_)
                                              : lvraster::ltrb(edge + 1, 0, width_, height_);
        // The one-pixel edge column stretched across the rest: each row takes its edge pixel.
        for (int y = remaining.y(); y < remaining.y() + remaining.height(); ++y) {
            const QRgb pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(y))[edge];
            lvraster::fillSpan(lvraster::Ink::color(target, pixel), y, remaining.x(),
                               remaining.x() + remaining.width());
        }
        break;
    }
    default: {
        const int edge = runDirection_ == tedDown ? band.y() : band.y() + band.height() - 1;
        remaining = runDirection_ == tedDown ? lvraster::ltrb(0, 0, width_, band.y())
                                             : lvraster::ltrb(0, edge + 1, width_, height_);
        // The edge row copied into every remaining row.
        const QRect edgeRow(0, edge, width_, 1);
        for (int y = remaining.y(); y < remaining.y() + remaining.height(); ++y)
            lvraster::copyRect(target, QPoint(0, y), picture, edgeRow);
        break;
    }
    }
    // The edge line moves every frame, so the whole remaining area changes along with the grown
    // part; the union is clipped to the area.
    UpdateRect = (grown.boundingRect() | remaining).intersected(area);
}

void RegisterTeDripClasses() {
    RegisterTransition<TDripTransition>();
}
