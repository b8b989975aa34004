#include "transitions/teRadial.h"

#include "transitions/TransEffRegistry.h"

#include <algorithm>
#include <cmath>
#include <span>

// ---- The outline -------------------------------------------------------------------------------

TRadialOutline TRadialOutline::of(int Width, int Height) {
    TRadialOutline o;
    o.w = Width % 2 == 0 ? Width + 1 : Width;
    o.h = Height % 2 == 0 ? Height + 1 : Height;
    o.cx = o.w / 2;
    o.cy = o.h / 2;
    o.Q2 = o.w + 2;
    o.Q3 = o.w + o.h + 3;
    o.Q4 = o.h + 2 * o.w + 4;
    o.P = 2 * (o.w + o.h + 2);
    return o;
}

int TRadialOutline::wrap(int k) const {
    return ((k - 1) % P + P) % P + 1;
}

QPoint TRadialOutline::point(int k) const {
    k = wrap(k);
    if (k < Q2)
        return {k - 2, -1};
    if (k < Q3)
        return {w, k - Q2 - 1};
    if (k < Q4)
        return {Q4 - k - 1, h};
    return {-1, Q4 + h - k};
}

QPoint TRadialOutline::corner(int i) const {
    return point(cornerPosition(i));
}

int TRadialOutline::cornerPosition(int i) const {
    const int positions[] = {1, Q2, Q3, Q4};
    return positions[std::clamp(i, 1, 4) - 1];
}

int TRadialBlade::endPosition(int Step, int Count, const TRadialOutline& outline) const {
    const int s = Step + Lead;
    int forwardStep = s;
    // Backward, the blade's steps Step - Count + 1 .. Step are its forward twin's steps in the
    // opposite order; the wedge ends at the highest of them. A blade in the middle turns a full
    // circle, so its step 1 is its twin's step 1 and its step 2 its twin's last; a blade on an
    // edge or in a corner sweeps its own range from the far end.
    if (Backward)
        forwardStep = Turns ? outline.P + Count - s + 1 : Range + Count - s;
    return outline.wrap(forwardStep + Base);
}

// ---- The changed area of a wedge -------------------------------------------------------------------

namespace {

// Bands of this many rows (or columns) cover a wedge whose bounds are larger than two of them.
constexpr int kBand = 32;

// Rectangles covering every pixel the closed polygon `points` paints (inside it or on its
// outline), one per band of kBand rows across its bounds: a thin wedge from a corner to the far
// side would otherwise count nearly the whole area as changed. With `transposed` the bands are
// columns (x and y trade places on the way in and out).
void coverPolygon(std::span<const QPoint> points, const QRect& bounds, bool transposed,
                  std::vector<QRect>& out) {
    auto at = [&](std::size_t i) {
        const QPoint p = points[i % points.size()];
        return transposed ? QPoint(p.y(), p.x()) : p;
    };
    const QRect box = transposed ? QRect(bounds.y(), bounds.x(), bounds.height(), bounds.width()) : bounds;
    for (int y0 = box.y(); y0 < box.y() + box.height(); y0 += kBand) {
        const int y1 = std::min(y0 + kBand, box.y() + box.height());
        // A line's pixel lies within half a pixel of the exact line, so the edges are taken from a
        // row above the band to a row below it, and widened by a pixel either side.
        const double top = y0 - 1, bottom = y1;
        double left = 1e9, right = -1e9;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPoint a = at(i), b = at(i + 1);
            const double lo = std::max<double>(std::min(a.y(), b.y()), top);
            const double hi = std::min<double>(std::max(a.y(), b.y()), bottom);
            if (lo > hi)
                continue;
            auto xAt = [&](double y) {
                return a.y() == b.y() ? double(a.x())
                                      : a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
            };
            for (const double x : {xAt(lo), xAt(hi)}) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (a.y() == b.y()) {
                left = std::min<double>(left, std::min(a.x(), b.x()));
                right = std::max<double>(right, std::max(a.x(), b.x()));
            }
        }
        if (left > right)
            continue;
        QRect band =
            lvraster::ltrb(int(std::floor(left)) - 1, y0, int(std::ceil(right)) + 2, y1).intersected(box);
        if (band.isEmpty())
            continue;
        out.push_back(transposed ? QRect(band.y(), band.x(), band.height(), band.width()) : band);
    }
}

} // namespace

// ---- Blades of the styles ------------------------------------------------------------------------

namespace {

enum CentreBlade { T, R, B, L };

struct BladeUse {
    int blade;
    bool backward;
};

TRadialBlade centreBlade(CentreBlade which, bool backward, const TRadialOutline& o) {
    TRadialBlade b;
    b.Centre = {o.cx, o.cy};
    b.Turns = true;
    b.Range = o.P;
    b.Backward = backward;
    switch (which) {
    case T:
        b.Base = o.cx + 1;
        break;
    case R:
        b.Base = o.cx + 1 + o.P / 4;
        break;
    case B:
        b.Base = o.w + o.h + o.cx + 3;
        break;
    case L:
        b.Base = 2 * o.w + o.h + o.cy + 4;
        break;
    }
    return b;
}

// The blades on the middle of an edge, in the order of the sub-style groups: left, right, top,
// bottom. Each sweeps the three other edges.
TRadialBlade edgeBlade(int group, const TRadialOutline& o) {
    TRadialBlade b;
    switch (group) {
    case 0: // from C1 over the top, right and bottom edges
        b.Centre = {-1, o.cy};
        b.Base = 0;
        b.Range = o.P - o.h;
        break;
    case 1: // from C3 over the bottom, left and top edges
        b.Centre = {o.w, o.cy};
        b.Base = o.Q3 - 1;
        b.Range = o.P - o.h;
        break;
    case 2: // from C2 over the right, bottom and left edges
        b.Centre = {o.cx, -1};
        b.Base = o.Q2 - 1;
        b.Range = o.P - o.w;
        break;
    default: // from C4 over the left, top and right edges
        b.Centre = {o.cx, o.h};
        b.Base = o.Q4 - 1;
        b.Range = o.P - o.w;
        break;
    }
    return b;
}

// The blades in a corner, in the order of the sub-style groups: C1, C2, C4, C3. Each sweeps the
// two edges away from its corner.
TRadialBlade cornerBlade(int group, const TRadialOutline& o) {
    TRadialBlade b;
    b.Range = o.P / 2;
    switch (group) {
    case 0: // C1: the right and bottom edges
        b.Centre = o.corner(1);
        b.Base = o.Q2 - 1;
        break;
    case 1: // C2: the bottom and left edges
        b.Centre = o.corner(2);
        b.Base = o.Q3 - 1;
        break;
    case 2: // C4: the top and right edges
        b.Centre = o.corner(4);
        b.Base = 0;
        break;
    default: // C3: the left and top edges
        b.Centre = o.corner(3);
        b.Base = o.Q4 - 1;
        break;
    }
    return b;
}

// Per group of an edge or corner style: whether the first sub-style turns the blade forward, and
// whether the first blade of the pair that meets in the middle is the forward one.
struct GroupTurns {
    bool firstForward;
    bool meetingFirstForward;
};
constexpr GroupTurns kEdgeGroups[] = {{true, true}, {false, false}, {false, true}, {true, true}};
constexpr GroupTurns kCornerGroups[] = {{true, true}, {false, true}, {true, true}, {true, true}};

// The centre blades of styles 1 to 3, sub-style by sub-style.
std::vector<BladeUse> centreUses(int style, int subStyle) {
    static const std::vector<BladeUse> kTwo[8] = {
        {{T, false}, {B, false}}, {{T, true}, {B, true}},  {{R, false}, {L, false}}, {{R, true}, {L, true}},
        {{T, false}, {T, true}},  {{B, false}, {B, true}}, {{R, false}, {R, true}},  {{L, false}, {L, true}},
    };
    static const std::vector<BladeUse> kFour[8] = {
        {{T, false}, {R, false}, {B, false}, {L, false}}, {{T, true}, {R, true}, {B, true}, {L, true}},
        {{T, false}, {T, true}, {B, false}, {B, true}},   {{R, false}, {R, true}, {L, false}, {L, true}},
        {{T, false}, {B, true}, {L, false}, {L, true}},   {{T, true}, {R, false}, {R, true}, {B, false}},
        {{T, false}, {T, true}, {R, false}, {L, true}},   {{L, false}, {R, true}, {B, false}, {B, true}},
    };
    const int i = std::clamp(subStyle, 1, 8) - 1;
    if (style == 2)
        return kTwo[i];
    if (style == 3)
        return kFour[i];
    return {{i / 2, i % 2 == 1}}; // T, R, B, L, each forward then backward
}

} // namespace

int TRadialTransition::SubStyleCount(int Style) const {
    if (Style == 0)
        return 0;
    return Style == 5 || Style == 7 ? 16 : 8;
}

int TRadialTransition::ReversedSubStyle(int Style, int SubStyle) const {
    if (Style < 1 || SubStyle < 1 || SubStyle > SubStyleCount(Style))
        return SubStyle;
    return SubStyle % 2 == 1 ? SubStyle + 1 : SubStyle - 1;
}

int TRadialTransition::PatternSteps(int Style, int SubStyle, bool Smoothing, const TRadialOutline& o) {
    const int P = o.P;
    switch (Style) {
    case 1:
        return P;
    case 2:
        return Smoothing ? P / 2 : P;
    case 3:
        // With smoothing the pairs of sub-styles 5 to 8 overlap by a step where they meet.
        return P / 4 + (Smoothing && SubStyle >= 5 ? 1 : 0);
    case 4:
        return SubStyle <= 4 ? P - o.h : P - o.w;
    case 5: {
        const int range = SubStyle <= 8 ? P - o.h : P - o.w;
        return Smoothing ? range / 2 : range;
    }
    case 6:
        return P / 2;
    case 7:
        return Smoothing ? P / 4 : P / 2;
    default:
        return 0;
    }
}

std::array<bool, 4> TRadialTransition::AllowedCorners(int Style, int SubStyle) {
    const int group = Style == 4 || Style == 6 ? (SubStyle - 1) / 2 : (SubStyle - 1) / 4;
    switch (Style) {
    case 4:
    case 5: {
        // The two corners at the blade's edge lie in line with its centre.
        constexpr std::array<bool, 4> kEdge[] = {
            {false, true, true, false}, // left
            {true, false, false, true}, // right
            {false, false, true, true}, // top
            {true, true, false, false}, // bottom
        };
        return kEdge[std::clamp(group, 0, 3)];
    }
    case 6:
    case 7: {
        // Only the corner opposite the centre.
        constexpr std::array<bool, 4> kCorner[] = {
            {false, false, true, false}, // centre C1: C3
            {false, false, false, true}, // centre C2: C4
            {false, true, false, false}, // centre C4: C2
            {true, false, false, false}, // centre C3: C1
        };
        return kCorner[std::clamp(group, 0, 3)];
    }
    default:
        return {true, true, true, true};
    }
}

std::vector<TRadialBlade> TRadialTransition::Blades(int Style, int SubStyle, bool Smoothing, int N,
                                                    const TRadialOutline& o) {
    std::vector<TRadialBlade> blades;
    if (Style >= 1 && Style <= 3) {
        for (const BladeUse& use : centreUses(Style, SubStyle))
            blades.push_back(centreBlade(static_cast<CentreBlade>(use.blade), use.backward, o));
        return blades;
    }
    const bool edge = Style == 4 || Style == 5;
    const bool pair = Style == 5 || Style == 7;
    const int group = std::clamp(pair ? (SubStyle - 1) / 4 : (SubStyle - 1) / 2, 0, 3);
    const GroupTurns turns = edge ? kEdgeGroups[group] : kCornerGroups[group];
    const TRadialBlade blade = edge ? edgeBlade(group, o) : cornerBlade(group, o);
    auto use = [&](bool forward, int lead) {
        TRadialBlade b = blade;
        b.Backward = !forward;
        b.Lead = lead;
        blades.push_back(b);
    };
    if (!pair) {
        use(SubStyle % 2 == 1 ? turns.firstForward : !turns.firstForward, 0);
        return blades;
    }
    // Half the range apart: with smoothing both blades paint every step, the second N steps
    // ahead; without, they take turns, the second starting where the first one will stop.
    int half = N;
    if (!Smoothing)
        half = !edge ? N / 2 : group <= 1 ? o.Q2 + o.cy : o.h + o.cx + 2;
    switch ((SubStyle - 1) % 4) {
    case 0: // parallel
        use(turns.firstForward, 0);
        use(turns.firstForward, half);
        break;
    case 1: // parallel, the other way
        use(!turns.firstForward, 0);
        use(!turns.firstForward, half);
        break;
    case 2: // from both ends, meeting in the middle
        use(turns.meetingFirstForward, 0);
        use(!turns.meetingFirstForward, 0);
        break;
    default: // parting from the middle toward both ends
        use(turns.meetingFirstForward, half);
        use(!turns.meetingFirstForward, half);
        break;
    }
    return blades;
}

// ---- The run -------------------------------------------------------------------------------------

void TRadialTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    outline_ = TRadialOutline::of(Data.Width, Data.Height);
    const int style = EffectiveStyle(); // drawn before the sub-style
    corners_ = AllowedCorners(style, EffectiveSubStyle());
    // Rays reach one pixel beyond the area, which may lie inside the mask's padding.
    clip_ = lvraster::Clip(QRect(0, 0, Data.Width, Data.Height));
    TMaskedTransition::SetupFrames(Data, TotalSteps);
    if (DirtyRects)
        DirtyRects->Clip = true;
}

int TRadialTransition::PrepareMask(TTETransitionData& Data) {
    if (Data.Width <= 0 || Data.Height <= 0)
        return 0;
    const int style = EffectiveStyle();
    const int subStyle = EffectiveSubStyle();
    const bool smoothing = IsSmoothing();
    const int N = PatternSteps(style, subStyle, smoothing, outline_);
    blades_ = Blades(style, subStyle, smoothing, N, outline_);
    takeTurns_ = !smoothing && blades_.size() == 2;
    return N;
}

void TRadialTransition::PaintMask(TMaskCanvas& Mask, int Step, int /*StepDelta*/, int /*TotalSteps*/,
                                  int PreviousStep, TTETransitionData& /*Data*/, bool Paint, bool MarkDirty) {
    UpdateRect = QRect();
    const int count = Step - PreviousStep;
    if (!takeTurns_) {
        for (const TRadialBlade& blade : blades_)
            wedge(Mask, blade, Step, count, Paint, MarkDirty);
        return;
    }
    // Two blades taking turns: the first blade has the odd steps of the run, the second the even
    // ones, so each is at half the run's step.
    const int fewer = count / 2;
    const bool firstIsOdd = (PreviousStep + 1) % 2 == 1;
    wedge(Mask, blades_[0], (Step + 1) / 2, firstIsOdd ? count - fewer : fewer, Paint, MarkDirty);
    wedge(Mask, blades_[1], Step / 2, firstIsOdd ? fewer : count - fewer, Paint, MarkDirty);
}

void TRadialTransition::wedge(TMaskCanvas& Mask, const TRadialBlade& blade, int Step, int Count, bool Paint,
                              bool MarkDirty) {
    if (Count <= 0 || Step < 1)
        return;
    const TRadialOutline& o = outline_;
    const int c = std::min(Count, o.P);
    const int k = blade.endPosition(Step, c, o);
    std::array<QPoint, 7> points;
    int n = 0;
    points[n++] = blade.Centre;
    if (c > 1) {
        const int f = o.wrap(k - c + 1);
        points[n++] = o.point(f);
        // The corners passed on the way from f to k, in that order (clockwise, the corners come
        // in the order C1 .. C4 after the first one past f).
        int firstCorner = 1;
        for (int i = 4; i >= 1; --i)
            if (o.cornerPosition(i) > f)
                firstCorner = i;
        for (int j = 0; j < 4; ++j) {
            const int i = (firstCorner - 1 + j) % 4 + 1;
            const int distance = ((o.cornerPosition(i) - f) % o.P + o.P) % o.P;
            if (corners_[static_cast<std::size_t>(i - 1)] && distance > 0 && distance < c - 1)
                points[n++] = o.corner(i);
        }
    }
    points[n++] = o.point(k);

    QRect bounds;
    for (int i = 0; i < n; ++i)
        bounds |= QRect(points[static_cast<std::size_t>(i)], QSize(1, 1));
    UpdateRect |= bounds;
    if (MarkDirty && DirtyRects) {
        if (std::max(bounds.width(), bounds.height()) <= 2 * kBand) {
            DirtyRects->Add(bounds);
        } else {
            bands_.clear();
            coverPolygon(std::span<const QPoint>(points.data(), n), bounds, bounds.width() > bounds.height(),
                         bands_);
            for (const QRect& r : bands_)
                DirtyRects->Add(r);
        }
    }
    if (!Paint)
        return;
    if (n == 2)
        lvraster::drawLine(Mask.Ink(), points[0], points[1], clip_);
    else {
        lvraster::fillPolygon(Mask.Ink(), std::span<const QPoint>(points.data(), n), clip_);
        // The outline's last edge runs from k back to the centre, and a line's halves go toward
        // where it starts: the ray of step k, drawn outward as a single step draws it, can take a
        // pixel beside that edge. Without it such a pixel would stay old until the final frame,
        // since the next wedge starts one position further on.
        lvraster::drawLine(Mask.Ink(), points[0], points[static_cast<std::size_t>(n - 1)], clip_);
    }
}

void RegisterTeRadialClasses() {
    RegisterTransition<TRadialTransition>();
}
