#include "transitions/teCircle.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"

#include <algorithm>
#include <climits>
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

const TCircleTransition::DiscRows& TCircleTransition::discRows(QPoint P, int r, int rows) {
    for (int i = 0; i < 2; ++i) {
        const DiscRows& d = discs_[i];
        if (d.radius == r && d.centre == P && d.rows == rows) {
            nextDisc_ = 1 - i; // the other one is replaced next
            return d;
        }
    }
    // A frame of a smoothed run paints the rings of its steps one after the other, each the
    // next one's outer disc: two discs kept answer most requests.
    DiscRows& d = discs_[nextDisc_];
    nextDisc_ = 1 - nextDisc_;
    d.centre = P;
    d.radius = r;
    d.rows = rows;
    d.top = std::clamp(P.y() - r, 0, rows);
    const int bottom = std::clamp(P.y() + r, d.top, rows);
    d.spans.resize(static_cast<std::size_t>(bottom - d.top));
    lvraster::EllipseRows(CircleDisc(P, r)).rows(d.top, bottom, d.spans.data());
    return d;
}

void TCircleTransition::paintDisc(const lvraster::Ink& ink, const DiscRows& disc, const DiscRows* hole) {
    // As fillEllipse, or fillEllipseOutside with the hole, row by row from the tables.
    lvraster::SpanWriter write(ink);
    for (int i = 0; i < static_cast<int>(disc.spans.size()); ++i) {
        const int y = disc.top + i;
        const auto [x0, x1] = disc.spans[static_cast<std::size_t>(i)];
        if (x0 >= x1)
            continue;
        const auto [h0, h1] = hole ? hole->span(y) : std::pair{0, 0};
        write.around(y, x0, x1, h0, h1);
    }
}

void TCircleTransition::markRingBands(const DiscRows& outer, const DiscRows& inner, const QRect& area) {
    // Bands of kBand rows at fixed places: on each, the outer disc's rows joined, less the inner
    // disc's rows in common, as one rectangle or two (left and right of the inner disc). As the
    // discs grow, a band's rectangles only grow on the outside and shrink on the inside, so a
    // pixel is in them for one unbroken run of frames: from the frame that paints it until it is
    // new for good. (A pixel that came back later would meet a stale grey in the other mask.)
    constexpr int kBand = 8;
    const int outerTop = std::max(outer.top, area.y());
    const int outerBottom =
        std::min(outer.top + static_cast<int>(outer.spans.size()), area.y() + area.height());
    if (outerTop >= outerBottom)
        return;
    const int areaTop = area.y(), areaBottom = area.y() + area.height();
    const int first = outerTop - ((outerTop % kBand) + kBand) % kBand;
    for (int top = first; top < outerBottom; top += kBand) {
        const int from = std::max(top, areaTop), to = std::min(top + kBand, areaBottom);
        int left = INT_MAX, right = INT_MIN;         // the outer disc's rows, joined
        int holeLeft = INT_MIN, holeRight = INT_MAX; // the inner disc's rows, in common
        for (int y = from; y < to; ++y) {
            const auto [x0, x1] = outer.span(y);
            if (x0 < x1) {
                left = std::min(left, x0);
                right = std::max(right, x1);
            }
            const auto [h0, h1] = inner.span(y);
            if (h0 < h1) {
                holeLeft = std::max(holeLeft, h0);
                holeRight = std::min(holeRight, h1);
            } else {
                holeLeft = holeRight = 0; // a row the inner disc misses: the band has no hole
            }
        }
        left = std::max(left, area.x());
        right = std::min(right, area.x() + area.width());
        if (left >= right)
            continue;
        if (holeLeft >= holeRight || holeRight <= left || holeLeft >= right) {
            DirtyRects->Add(lvraster::ltrb(left, from, right, to));
            continue;
        }
        if (left < holeLeft)
            DirtyRects->Add(lvraster::ltrb(left, from, holeLeft, to));
        if (holeRight < right)
            DirtyRects->Add(lvraster::ltrb(holeRight, from, right, to));
    }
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
                                  int PreviousStep, TTETransitionData& Data, bool Paint, bool MarkDirty) {
    const int style = EffectiveStyle();
    const int subStyle = EffectiveSubStyle();
    const QPoint P = CircleCentre(style, subStyle, Data.Width, Data.Height);
    if (!CircleShrinks(style, subStyle)) {
        // The previous disc's inside does not change.
        UpdateRect = CircleDisc(P, Step);
        ExcludedRect = CircleInner(P, PreviousStep);
        // A smoothed growing disc fades through two grey masks, and a frame sets every pixel of
        // the previous frame's disc that it uses from the previous frame's mask. So on a grey mask
        // only the ring outside the previous step's disc needs paint, as it does when the previous
        // step's disc is painted next.
        const bool ringOnly = Mask.Gray() != nullptr || PreviousStepPaintedNext();
        const int rows = Mask.Height();
        if (Paint) {
            const DiscRows& disc = discRows(P, Step, rows);
            paintDisc(Mask.Ink(), disc, ringOnly ? &discRows(P, PreviousStep, rows) : nullptr);
        }
        // The pixels still fading lie in the ring between the two discs: the frame's blend and
        // ageing need only the bands of rows that cover it, not the square around the larger disc.
        if (MarkDirty && Mask.Gray() && DirtyRects) {
            const DiscRows& outer = discRows(P, Step, rows);
            markRingBands(outer, discRows(P, PreviousStep, rows), QRect(0, 0, Data.Width, Data.Height));
            // The frame takes the update rectangle less the excluded one instead of fewer than
            // two bands: that must be the band, or nothing.
            if (DirtyRects->Count() < 2) {
                UpdateRect = DirtyRects->Count() == 1 ? DirtyRects->Get(0) : QRect();
                ExcludedRect = QRect();
            }
        }
        return;
    }
    // Shrinking: the disc painted is what stays old.
    const int N = MaskSteps();
    const int r = N - Step;
    UpdateRect = CircleDisc(P, N - PreviousStep);
    ExcludedRect = CircleInner(P, r);
    // On a 1-bit mask the whole disc is painted. On the grey mask a frame paints its steps' discs
    // from the largest to the smallest and then the next step's disc with 255, so each disc's
    // inside is painted over next and only its ring outside the next disc needs paint; the inside
    // of the 255 disc holds 255 from the frames before, unless this frame has cleared the previous
    // update rectangle to 0 (it skipped more steps than a pixel takes to fade).
    if (Paint) {
        const bool ringOnly = Mask.Gray() != nullptr && (Mask.Level() != 255 || GrayMaskKeptSinceLastFrame());
        const int rows = Mask.Height();
        const DiscRows& disc = discRows(P, r, rows);
        paintDisc(Mask.Ink(), disc, ringOnly ? &discRows(P, r - 1, rows) : nullptr);
    }
}

void RegisterTeCircleClasses() {
    RegisterTransition<TCircleTransition>();
}
