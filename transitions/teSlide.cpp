#include "transitions/teSlide.h"

#include "base/AsmTrunc.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"

#include <QRegion>

#include <algorithm>

namespace {

bool isStraight(TTEEffectDirection d) {
    return d == tedRight || d == tedLeft || d == tedDown || d == tedUp;
}

bool isDiagonal(TTEEffectDirection d) {
    return d == tedDownRight || d == tedDownLeft || d == tedUpRight || d == tedUpLeft;
}

// Round(step × (length / total)), the quotient in double and halves to even.
int scaled(int step, int length, int total) {
    return roundHalfEven32(static_cast<double>(step) * (static_cast<double>(length) / total));
}

QRegion minus(const QRect& a, const QRect& b) {
    return QRegion(a).subtracted(QRegion(b));
}

} // namespace

QPoint SlideMotion(TTEEffectDirection direction) {
    switch (direction) {
    case tedRight:
        return {1, 0};
    case tedLeft:
        return {-1, 0};
    case tedDown:
        return {0, 1};
    case tedUp:
        return {0, -1};
    case tedDownRight:
        return {1, 1};
    case tedDownLeft:
        return {-1, 1};
    case tedUpRight:
        return {1, -1};
    case tedUpLeft:
        return {-1, -1};
    default:
        return {0, 0};
    }
}

TSlideTransition::TSlideTransition() {
    setAllowedDirections(TTEEffectDirections::range(tedRight, tedOut));
    setDirection(tedDown);
}

void TSlideTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    if (const auto* slide = dynamic_cast<const TSlideTransition*>(&Source)) {
        elasticSrc_ = slide->elasticSrc_;
        elasticDst_ = slide->elasticDst_;
        slideOut_ = slide->slideOut_;
    }
}

void TSlideTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    if (!Data.Source || !Data.Destination)
        throw ETransitionEffectError(QStringLiteral("The slide needs the old and the new picture"));
    // A reversed run plays the film backwards with the pictures' roles traded: what moved in
    // now moves out, and the elastic flags change places.
    const bool reversed = IsReversed();
    const bool slideOut = slideOut_ != reversed;
    const bool elasticDst = reversed ? elasticSrc_ : elasticDst_;
    const bool elasticSrc = reversed ? elasticDst_ : elasticSrc_;
    runDirection_ = EffectiveDirection();
    width_ = Data.Width;
    height_ = Data.Height;

    if (runDirection_ == tedIn) {
        newPart_ = NewPart::Fixed;
        oldPart_ = OldPart::Elastic;
    } else if (runDirection_ == tedOut) {
        newPart_ = NewPart::Elastic;
        oldPart_ = OldPart::Fixed;
    } else if (isDiagonal(runDirection_)) {
        // One picture keeps its place; the first flag that applies decides what the other does.
        if (elasticDst) {
            newPart_ = NewPart::Elastic;
            oldPart_ = OldPart::Fixed;
        } else if (elasticSrc) {
            newPart_ = NewPart::Fixed;
            oldPart_ = OldPart::Elastic;
        } else if (slideOut) {
            newPart_ = NewPart::Fixed;
            oldPart_ = OldPart::Moving;
        } else {
            newPart_ = NewPart::Moving;
            oldPart_ = OldPart::Fixed;
        }
    } else {
        newPart_ = elasticDst ? NewPart::Elastic : slideOut ? NewPart::Fixed : NewPart::Moving;
        oldPart_ = elasticSrc ? OldPart::Elastic : slideOut ? OldPart::Moving : OldPart::Fixed;
    }

    if (runDirection_ == tedDown || runDirection_ == tedUp)
        totalSteps_ = height_;
    else if (runDirection_ == tedRight || runDirection_ == tedLeft)
        totalSteps_ = width_;
    else if (isDiagonal(runDirection_))
        totalSteps_ = std::max(width_, height_);
    else
        totalSteps_ = std::max(width_, height_) / 2;
    TotalSteps = totalSteps_;

    // Where other windows cover the area, what the overlay shows cannot be moved about: the
    // moving parts are drawn from the pictures instead.
    useSourceImage_ = IsAreaObscured();
}

TSlideTransition::Layout TSlideTransition::layoutAt(int step) const {
    const QRect area(0, 0, width_, height_);
    Layout l;
    if (runDirection_ == tedIn || runDirection_ == tedOut) {
        const int across = scaled(step, width_, totalSteps_);
        const int down = scaled(step, height_, totalSteps_);
        // Out grows the new picture from the centre, In shrinks the old one towards it.
        const int mx = runDirection_ == tedOut ? (width_ - across) / 2 : across / 2;
        const int my = runDirection_ == tedOut ? (height_ - down) / 2 : down / 2;
        const QRect centre = lvraster::ltrb(mx, my, width_ - mx, height_ - my);
        (runDirection_ == tedOut ? l.entry : l.exit) = centre;
        return l;
    }
    const QPoint m = SlideMotion(runDirection_);
    // How far the pictures have travelled from the entry edge or corner.
    const int qx = isStraight(runDirection_) ? step : scaled(step, width_, totalSteps_);
    const int qy = isStraight(runDirection_) ? step : scaled(step, height_, totalSteps_);
    l.newAt = QPoint(m.x() * (qx - width_), m.y() * (qy - height_));
    l.oldAt = QPoint(m.x() * qx, m.y() * qy);
    l.entry = QRect(l.newAt, area.size()).intersected(area);
    if (oldPart_ != OldPart::Fixed)
        l.exit = QRect(l.oldAt, area.size()).intersected(area);
    return l;
}

void TSlideTransition::drawOldMoving(TTETransitionData& Data, const Layout& now, const Layout& before) {
    QImage& canvas = Data.TargetCanvas();
    if (useSourceImage_) {
        lvraster::copyRect(canvas, now.exit.topLeft(), *Data.Source, now.exit.translated(-now.oldAt));
        return;
    }
    // The old part shown at the previous step moves on; what leaves the area is lost.
    const QPoint delta = now.oldAt - before.oldAt;
    lvraster::scrollRect(canvas, before.exit, delta.x(), delta.y());
}

void TSlideTransition::drawNew(TTETransitionData& Data, const Layout& now, const Layout& before) {
    QImage& canvas = Data.TargetCanvas();
    const QImage& picture = *Data.Destination;
    switch (newPart_) {
    case NewPart::Fixed:
        // Uncovered since the previous step: the new picture where it lies.
        for (const QRect& r : minus(before.exit, now.exit))
            lvraster::copyRect(canvas, r.topLeft(), picture, r);
        break;
    case NewPart::Elastic:
        lvraster::stretchRect(canvas, now.entry, picture, QRect(0, 0, width_, height_));
        break;
    case NewPart::Moving:
        if (useSourceImage_) {
            lvraster::copyRect(canvas, now.entry.topLeft(), picture, now.entry.translated(-now.newAt));
            break;
        }
        // The new part shown at the previous step moves on; the strip behind it enters.
        const QPoint delta = now.newAt - before.newAt;
        lvraster::scrollRect(canvas, now.entry, delta.x(), delta.y());
        for (const QRect& r : minus(now.entry, QRect(delta, QSize(width_, height_))))
            lvraster::copyRect(canvas, r.topLeft(), picture, r.translated(-now.newAt));
        break;
    }
}

void TSlideTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    const Layout now = layoutAt(Step);
    const Layout before = layoutAt(PreviousStep);
    // The old picture moves first: it leaves the part the new one then covers.
    if (oldPart_ == OldPart::Moving)
        drawOldMoving(Data, now, before);
    drawNew(Data, now, before);
    if (oldPart_ == OldPart::Elastic)
        lvraster::stretchRect(Data.TargetCanvas(), now.exit, *Data.Source, QRect(0, 0, width_, height_));

    QRect changed = now.entry | now.exit;
    if (oldPart_ != OldPart::Fixed || newPart_ == NewPart::Fixed)
        changed |= before.exit;
    UpdateRect = changed;
}

void RegisterTeSlideClasses() {
    RegisterTransition<TSlideTransition>();
}
