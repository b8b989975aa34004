#include "transitions/teDiagon.h"

#include "transitions/TransEffRegistry.h"

#include <algorithm>

namespace {

using lvraster::ltrb;

// The dirty chain's rectangles are this many rows high.
constexpr int kChainRows = 16;

} // namespace

TDiagonalTransition::TDiagonalTransition() {
    setStyleCount(2);
}

int TDiagonalTransition::ReversedSubStyle(int Style, int SubStyle) const {
    if (Style == 1)
        return SubStyle % 2 == 1 ? SubStyle + 1 : SubStyle - 1; // 1 <-> 2, 3 <-> 4
    if (Style == 2)
        return SubStyle <= 2 ? SubStyle + 2 : SubStyle - 2; // 1 <-> 3, 2 <-> 4
    return SubStyle;
}

QPoint TDiagonalTransition::DiagonalStart(Family f, int k, int /*W*/, int H) {
    if (f == Family::First)
        return k <= H ? QPoint(0, k - 1) : QPoint(k - H, H - 1);
    return k <= H ? QPoint(0, H - k) : QPoint(k - H, 0);
}

QPoint TDiagonalTransition::DiagonalEnd(Family f, int k, int W, int H) {
    if (f == Family::First)
        return k <= W ? QPoint(k - 1, 0) : QPoint(W - 1, k - W);
    return k <= W ? QPoint(k - 1, H - 1) : QPoint(W - 1, H - 1 - (k - W));
}

QRect TDiagonalTransition::DiagonalBounds(Family f, int k, int W, int H) {
    const QPoint a = DiagonalStart(f, k, W, H), b = DiagonalEnd(f, k, W, H);
    return ltrb(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()) + 1,
                std::max(a.y(), b.y()) + 1);
}

void TDiagonalTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TMaskedTransition::SetupFrames(Data, TotalSteps);
    if (DirtyRects)
        DirtyRects->Clip = true; // the chain reaches past the area's edges
}

int TDiagonalTransition::PrepareMask(TTETransitionData& Data) {
    return Data.Width + Data.Height - 1;
}

void TDiagonalTransition::paintDiagonals(TMaskCanvas& Mask, Family f, int last, int count, int W, int H,
                                         bool Paint, bool MarkDirty) {
    const int N = W + H - 1;
    const int first = std::max(last - count + 1, 1);
    last = std::min(last, N);
    if (count <= 0 || first > last)
        return;
    if (Paint) {
        // A diagonal at 45 degrees: the line runs one pixel past its end point, which it leaves out.
        const QPoint past = f == Family::First ? QPoint(1, -1) : QPoint(1, 1);
        for (int k = first; k <= last; ++k)
            lvraster::drawLine(Mask.Ink(), DiagonalStart(f, k, W, H), DiagonalEnd(f, k, W, H) + past);
    }
    UpdateRect |= DiagonalBounds(f, first, W, H);
    UpdateRect |= DiagonalBounds(f, last, W, H);
    if (!MarkDirty || !DirtyRects)
        return;
    // A chain of rectangles kChainRows high along the band: rows y0 .. y0 + 15 of the band lie
    // within c + 15 columns.
    if (f == Family::First) {
        // x + y = first - 1 .. last - 1.
        const int top = std::max(0, first - W), bottom = std::min(H - 1, last - 1);
        for (int y0 = top; y0 <= bottom; y0 += kChainRows)
            DirtyRects->Add(ltrb(first - 1 - (y0 + kChainRows - 1), y0, last - y0, y0 + kChainRows));
    } else {
        // x - y = first - H .. last - H.
        const int top = std::max(0, H - last), bottom = std::min(H - 1, W - 1 - (first - H));
        for (int y0 = top; y0 <= bottom; y0 += kChainRows)
            DirtyRects->Add(ltrb(first - H + y0, y0, last - H + y0 + kChainRows, y0 + kChainRows));
    }
}

void TDiagonalTransition::paintTwoSweeps(TMaskCanvas& Mask, Family f, int Step, int StepDelta, int N, int W,
                                         int H, bool Paint, bool MarkDirty) {
    // Odd steps advance the sweep from the first corner, even steps the one from the opposite
    // corner: step s paints forward diagonal (s + 1) div 2 (s odd) or backward diagonal s div 2
    // (s even), and backward diagonal j is diagonal N - j + 1.
    const int c = StepDelta, h = c / 2;
    const bool firstIsOdd = (Step - c + 1) % 2 != 0;
    const int forward = firstIsOdd ? c - h : h;
    const int backward = c - forward;
    const int forwardLast = (Step + 1) / 2, backwardLast = Step / 2;
    if (forward > 0)
        paintDiagonals(Mask, f, forwardLast, forward, W, H, Paint, MarkDirty);
    if (backward > 0)
        paintDiagonals(Mask, f, N - backwardLast + backward, backward, W, H, Paint, MarkDirty);
}

void TDiagonalTransition::PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps,
                                    int /*PreviousStep*/, TTETransitionData& Data, bool Paint,
                                    bool MarkDirty) {
    const int W = Data.Width, H = Data.Height, N = TotalSteps;
    const int s = Step, c = StepDelta;
    UpdateRect = QRect();
    if (c <= 0)
        return;
    const int sub = EffectiveSubStyle();
    // Sub-styles 2 and 4 run their pattern from its other end.
    const int fromEnd = N - s + c;
    const Family f = sub == 1 || sub == 2 ? Family::First : Family::Second;
    if (EffectiveStyle() == 1) {
        paintDiagonals(Mask, f, sub % 2 == 1 ? s : fromEnd, c, W, H, Paint, MarkDirty);
        return;
    }
    // Style 2: sub-styles 1 and 2 meet in the middle, 3 and 4 run from the middle apart.
    const Family f2 = sub % 2 == 1 ? Family::First : Family::Second;
    paintTwoSweeps(Mask, f2, sub <= 2 ? s : fromEnd, c, N, W, H, Paint, MarkDirty);
}

void RegisterTeDiagonClasses() {
    RegisterTransition<TDiagonalTransition>();
}
