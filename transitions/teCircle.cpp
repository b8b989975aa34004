#include "transitions/teCircle.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Round(sqrt(n)) for n >= 0, exactly. A square root is never halfway between two integers
// ((k + 1/2)^2 is not an integer), so the nearest integer is the rounded value.
std::int64_t roundedRoot(std::int64_t n) {
    auto k = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(n)));
    while (k * k > n)
        --k;
    while ((k + 1) * (k + 1) <= n)
        ++k;
    return n - k * k > k ? k + 1 : k;
}

std::int64_t squared(std::int64_t v) {
    return v * v;
}

} // namespace

bool CircleShrinks(int style, int subStyle) {
    if (style == 1)
        return subStyle == 2;
    return subStyle >= 5;
}

QPoint CircleCentre(int style, int subStyle, int W, int H) {
    const int corner = (subStyle - 1) % 4; // the same point grows (1..4) and shrinks (5..8)
    if (style == 2) {
        static constexpr int kCornerX[] = {0, 1, 0, 1}; // (0, 0), (W, H), (0, H), (W, 0)
        static constexpr int kCornerY[] = {0, 1, 1, 0};
        return {kCornerX[corner] * W, kCornerY[corner] * H};
    }
    if (style == 3) {
        switch (corner) {
        case 0:
            return {0, H / 2};
        case 1:
            return {W, H / 2};
        case 2:
            return {W / 2, 0};
        default:
            return {W / 2, H};
        }
    }
    return {W / 2, H / 2};
}

int CircleSteps(int style, int subStyle, int W, int H) {
    // The distance from the point to the farthest corner, with the half sizes taken before
    // squaring. On an odd-sized area the last drawn disc may leave a corner pixel or two to the
    // final frame.
    std::int64_t dx = W, dy = H; // style 2: a corner
    if (style == 1) {
        dx = W / 2;
        dy = H / 2;
    } else if (style == 3) {
        const bool fromSide = (subStyle - 1) % 4 < 2; // left or right: the middle of a side
        dx = fromSide ? W : W / 2;
        dy = fromSide ? H / 2 : H;
    }
    return static_cast<int>(roundedRoot(squared(dx) + squared(dy)) + 1);
}

QRect CircleDisc(QPoint P, int r) {
    return lvraster::ltrb(P.x() - r, P.y() - r, P.x() + r, P.y() + r);
}

QRect CircleInner(QPoint P, int r) {
    if (r <= 0)
        return QRect();
    const int inset = static_cast<int>(roundedRoot(squared(r) / 2)) - r - 1;
    const int a = r + inset; // half the side
    if (a <= 0)
        return QRect();
    return lvraster::ltrb(P.x() - a, P.y() - a, P.x() + a, P.y() + a);
}

TCircleTransition::TCircleTransition() {
    setStyleCount(3);
}

int TCircleTransition::SubStyleCount(int Style) const {
    switch (Style) {
    case 1:
        return 2;
    case 2:
    case 3:
        return 8;
    default:
        return 0;
    }
}

int TCircleTransition::ReversedSubStyle(int Style, int SubStyle) const {
    if (Style == 1 && (SubStyle == 1 || SubStyle == 2))
        return 3 - SubStyle;
    if ((Style == 2 || Style == 3) && SubStyle >= 1 && SubStyle <= 8)
        return SubStyle <= 4 ? SubStyle + 4 : SubStyle - 4; // growing <-> shrinking about one point
    return SubStyle;
}

bool TCircleTransition::InvertsMask() const {
    return CircleShrinks(EffectiveStyle(), EffectiveSubStyle());
}

int TCircleTransition::PrepareMask(TTETransitionData& Data) {
    return CircleSteps(EffectiveStyle(), EffectiveSubStyle(), Data.Width, Data.Height);
}

void TCircleTransition::PaintMask(TMaskCanvas& Mask, int Step, int /*StepDelta*/, int /*TotalSteps*/,
                                  int PreviousStep, TTETransitionData& Data, bool Paint, bool /*MarkDirty*/) {
    const int style = EffectiveStyle();
    const int subStyle = EffectiveSubStyle();
    const QPoint P = CircleCentre(style, subStyle, Data.Width, Data.Height);
    if (!CircleShrinks(style, subStyle)) {
        // The previous disc's inside does not change.
        UpdateRect = CircleDisc(P, Step);
        ExcludedRect = CircleInner(P, PreviousStep);
        // When the previous step's disc is painted next, only the ring outside it needs paint.
        if (Paint && PreviousStepPaintedNext())
            lvraster::fillEllipseOutside(Mask.Ink(), CircleDisc(P, Step), CircleDisc(P, PreviousStep));
        else if (Paint)
            lvraster::fillEllipse(Mask.Ink(), CircleDisc(P, Step));
        return;
    }
    // Shrinking: the disc painted is what stays old.
    const int N = MaskSteps();
    const int r = N - Step;
    UpdateRect = CircleDisc(P, N - PreviousStep);
    ExcludedRect = CircleInner(P, r);
    // The whole disc is painted. Leaving its inner square out (it holds 255 already in a smoothed
    // run) would keep it old only until a frame that skips more steps than a pixel takes to fade:
    // that frame clears the previous update rectangle to 0, and the inner square must be painted
    // back to 255.
    if (Paint)
        lvraster::fillEllipse(Mask.Ink(), CircleDisc(P, r));
}

void RegisterTeCircleClasses() {
    RegisterTransition<TCircleTransition>();
}
