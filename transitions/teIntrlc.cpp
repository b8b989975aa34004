#include "transitions/teIntrlc.h"

#include "transitions/TransEffRegistry.h"

#include <algorithm>

namespace {

using lvraster::ltrb;

// One line of the area: a row or a column.
QRect lineRect(bool rows, int line, int W, int H) {
    return rows ? ltrb(0, line, W, line + 1) : ltrb(line, 0, line + 1, H);
}

} // namespace

TInterlacedTransition::TInterlacedTransition() {
    setStyleCount(2);
}

int TInterlacedTransition::SubStyleCount(int Style) const {
    switch (Style) {
    case 1:
        return 10;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int TInterlacedTransition::ReversedSubStyle(int Style, int SubStyle) const {
    if (Style != 1 || SubStyle <= 2)
        return SubStyle;
    return SubStyle % 2 == 1 ? SubStyle + 1 : SubStyle - 1; // 3 <-> 4 .. 9 <-> 10
}

bool TInterlacedTransition::WorksOnRows(int SubStyle) {
    switch (SubStyle) {
    case 1:
    case 3:
    case 4:
    case 7:
    case 8:
        return true;
    default:
        return false;
    }
}

int TInterlacedTransition::LineOfStep(int SubStyle, int j, int S) {
    // The odd lines 1, 3, .. L and the even lines 0, 2, .. lastEven.
    const int odd = S / 2, even = S - odd;
    const int L = 2 * odd - 1, lastEven = 2 * (even - 1);
    switch (SubStyle) {
    case 1:
    case 2:
        // Odd lines from the far end and even lines from the near end in turn. On an odd size
        // there is one even line more: the last odd step takes it.
        if (j % 2 == 0)
            return j - 2;
        return (j + 1) / 2 <= odd ? L - (j - 1) : lastEven;
    case 3:
    case 5:
        return j <= even ? 2 * j - 2 : L - 2 * (j - even - 1);
    case 4:
    case 6:
        return j <= odd ? L - 2 * (j - 1) : 2 * (j - odd - 1);
    case 7:
    case 9:
        return j <= even ? 2 * j - 2 : 2 * (j - even) - 1;
    case 8:
    case 10:
        return j <= odd ? L - 2 * (j - 1) : lastEven - 2 * (j - odd - 1);
    default:
        return -1;
    }
}

int TInterlacedTransition::OutlineInset(int m, int shorter) {
    // The outlines at insets 0 .. count - 1; the odd ones are taken from the middle outward,
    // starting with the largest odd inset.
    const int count = (shorter + 1) / 2;
    if (m < 0 || m >= count)
        return -1;
    if (m % 2 == 0)
        return m;
    const int middle = count / 2 * 2; // the largest odd inset + 1
    return middle - m;
}

int TInterlacedTransition::PrepareMask(TTETransitionData& Data) {
    const int W = Data.Width, H = Data.Height;
    if (EffectiveStyle() == 2) {
        const int shorter = std::min(W, H);
        // Smoothed, each step paints two outlines.
        return IsSmoothing() ? (shorter + 3) / 4 : (shorter + 1) / 2;
    }
    const int sub = EffectiveSubStyle();
    const int S = WorksOnRows(sub) ? H : W;
    // Smoothed, the alternating orders paint two lines a step (an odd size gets a last step of one).
    if (sub <= 2 && IsSmoothing())
        return (S + 1) / 2;
    return S;
}

void TInterlacedTransition::paintLines(TMaskCanvas& Mask, int sub, int first, int last, int W, int H,
                                       bool Paint) {
    const bool rows = WorksOnRows(sub);
    const int S = rows ? H : W;
    last = std::min(last, S);
    // The two sweeps of the alternating orders: the band between them is left alone.
    int evenLo = S, evenHi = -1, oddLo = S, oddHi = -1;
    for (int j = first; j <= last; ++j) {
        const int line = LineOfStep(sub, j, S);
        if (line < 0 || line >= S)
            continue;
        const QRect r = lineRect(rows, line, W, H);
        if (Paint)
            lvraster::fillRect(Mask.Ink(), r);
        UpdateRect |= r;
        int& lo = line % 2 == 0 ? evenLo : oddLo;
        int& hi = line % 2 == 0 ? evenHi : oddHi;
        lo = std::min(lo, line);
        hi = std::max(hi, line);
    }
    if (sub > 2 || evenHi < 0 || oddHi < 0)
        return;
    int gapLo = 0, gapHi = -1; // the lines strictly between the two sweeps
    if (evenHi < oddLo) {
        gapLo = evenHi + 1;
        gapHi = oddLo - 1;
    } else if (oddHi < evenLo) {
        gapLo = oddHi + 1;
        gapHi = evenLo - 1;
    }
    if (gapLo <= gapHi)
        ExcludedRect = rows ? ltrb(0, gapLo, W, gapHi + 1) : ltrb(gapLo, 0, gapHi + 1, H);
}

void TInterlacedTransition::paintOutlines(TMaskCanvas& Mask, int first, int last, int W, int H, bool Paint) {
    const int shorter = std::min(W, H);
    QRect inside(0, 0, W, H);
    bool any = false;
    for (int m = first; m <= last; ++m) {
        const int l = OutlineInset(m, shorter);
        if (l < 0)
            continue;
        const QRect outer = ltrb(l, l, W - l, H - l);
        // The four sides of the outline (a one-pixel outline is its single pixel).
        if (Paint) {
            lvraster::fillRect(Mask.Ink(), ltrb(l, l, W - l, l + 1));
            lvraster::fillRect(Mask.Ink(), ltrb(l, H - l - 1, W - l, H - l));
            lvraster::fillRect(Mask.Ink(), ltrb(l, l, l + 1, H - l));
            lvraster::fillRect(Mask.Ink(), ltrb(W - l - 1, l, W - l, H - l));
        }
        UpdateRect |= outer;
        // QRect would turn an inverted rectangle around: an outline without inside leaves none.
        const QRect within = ltrb(l + 1, l + 1, W - l - 1, H - l - 1);
        inside = within.width() > 0 && within.height() > 0 ? inside & within : QRect();
        any = true;
    }
    if (any && inside.width() > 0 && inside.height() > 0)
        ExcludedRect = inside;
}

void TInterlacedTransition::PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int /*TotalSteps*/,
                                      int /*PreviousStep*/, TTETransitionData& Data, bool Paint,
                                      bool /*MarkDirty*/) {
    const int W = Data.Width, H = Data.Height;
    UpdateRect = QRect();
    ExcludedRect = QRect();
    if (StepDelta <= 0)
        return;
    const int style = EffectiveStyle(), sub = EffectiveSubStyle();
    // Smoothed runs of the alternating orders and of the outlines take two lines a step.
    const int per = IsSmoothing() && (style == 2 || sub <= 2) ? 2 : 1;
    const int first = (Step - StepDelta) * per + 1, last = Step * per;
    if (style == 2)
        paintOutlines(Mask, first - 1, last - 1, W, H, Paint);
    else
        paintLines(Mask, sub, first, last, W, H, Paint);
}

void RegisterTeIntrlcClasses() {
    RegisterTransition<TInterlacedTransition>();
}
