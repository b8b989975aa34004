// The radial effect: its outline and step counts, and the frames of every style and sub-style
// checked against pictures computed here from a plain description of the blades (where each one
// turns about, where it starts and which way it turns), without and with smoothing, reversed,
// with several steps a frame, and with a random choice kept over both passes of a run.

#include "transitions/teRadial.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teMskWk.h"
#include "transitions/teRender.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- The blades, described independently ----

// The outline one pixel outside the area (made odd-sized), walked clockwise from the top-left
// corner: along the top edge, down the right edge, back along the bottom and up the left edge.
struct Outline {
    int w, h, cx, cy, P;
    std::vector<QPoint> points; // points[i] is position i + 1

    Outline(int W, int H) : w(W | 1), h(H | 1), cx(w / 2), cy(h / 2), P(2 * (w + h + 2)) {
        for (int x = -1; x < w; ++x)
            points.emplace_back(x, -1);
        for (int y = -1; y < h; ++y)
            points.emplace_back(w, y);
        for (int x = w; x > -1; --x)
            points.emplace_back(x, h);
        for (int y = h; y > -1; --y)
            points.emplace_back(-1, y);
    }
    int indexOf(QPoint p) const {
        const auto it = std::find(points.begin(), points.end(), p);
        EXPECT_NE(it, points.end()) << p.x() << ", " << p.y();
        return static_cast<int>(it - points.begin());
    }
    QPoint at(int index) const { return points[static_cast<std::size_t>(((index % P) + P) % P)]; }
};

// A blade: its centre, the point its first ray goes to, and the way it turns (+1 clockwise).
// `lead` moves its start that many positions along its way.
struct Sweep {
    QPoint centre;
    QPoint start;
    int dir;
    int lead = 0;
};

struct Pattern {
    std::vector<Sweep> sweeps;
    bool takeTurns = false; // two blades taking turns step by step
    int N = 0;
};

// The step counts, per style (and smoothing).
int patternSteps(int style, int sub, bool smooth, const Outline& o) {
    const int P = o.P;
    switch (style) {
    case 1:
        return P;
    case 2:
        return smooth ? P / 2 : P;
    case 3:
        return P / 4 + (smooth && sub >= 5 ? 1 : 0);
    case 4:
        return sub <= 4 ? P - o.h : P - o.w;
    case 5:
        return (sub <= 8 ? P - o.h : P - o.w) / (smooth ? 2 : 1);
    case 6:
        return P / 2;
    default:
        return smooth ? P / 4 : P / 2;
    }
}

Pattern patternOf(int style, int sub, bool smooth, const Outline& o) {
    Pattern pattern;
    pattern.N = patternSteps(style, sub, smooth, o);
    const QPoint M(o.cx, o.cy);
    const QPoint TM(o.cx, -1), RM(o.w, o.cy), BM(o.cx, o.h), LM(-1, o.cy);
    const QPoint C1(-1, -1), C2(o.w, -1), C3(o.w, o.h), C4(-1, o.h);
    auto add = [&](QPoint centre, QPoint start, int dir, int lead = 0) {
        pattern.sweeps.push_back({centre, start, dir, lead});
    };
    if (style <= 3) {
        // The middles of the top, right, bottom and left edges: where T, R, B and L start.
        const QPoint mid[] = {TM, RM, BM, LM};
        enum { T, R, B, L };
        struct Use {
            int at, dir;
        };
        static const std::vector<Use> two[8] = {
            {{T, 1}, {B, 1}},  {{T, -1}, {B, -1}}, {{R, 1}, {L, 1}},  {{R, -1}, {L, -1}},
            {{T, 1}, {T, -1}}, {{B, 1}, {B, -1}},  {{R, 1}, {R, -1}}, {{L, 1}, {L, -1}},
        };
        static const std::vector<Use> four[8] = {
            {{T, 1}, {R, 1}, {B, 1}, {L, 1}},   {{T, -1}, {R, -1}, {B, -1}, {L, -1}},
            {{T, 1}, {T, -1}, {B, 1}, {B, -1}}, {{R, 1}, {R, -1}, {L, 1}, {L, -1}},
            {{T, 1}, {B, -1}, {L, 1}, {L, -1}}, {{T, -1}, {R, 1}, {R, -1}, {B, 1}},
            {{T, 1}, {T, -1}, {R, 1}, {L, -1}}, {{L, 1}, {R, -1}, {B, 1}, {B, -1}},
        };
        if (style == 1)
            add(M, mid[(sub - 1) / 2], sub % 2 == 1 ? 1 : -1);
        for (const Use& u : style == 2 ? two[sub - 1] : style == 3 ? four[sub - 1] : std::vector<Use>{})
            add(M, mid[u.at], u.dir);
        pattern.takeTurns = style == 2 && !smooth;
        return pattern;
    }
    // Edge and corner blades: centre, the start turning clockwise, the start turning counter-
    // clockwise (the other end of the sweep), which way the group's first sub-style turns, and
    // which way the first blade of the pair meeting in the middle turns.
    struct Group {
        QPoint centre, cw, ccw;
        int firstDir, meetDir;
        QPoint middle; // edges: where the second blade of a pair starts
    };
    const bool edge = style == 4 || style == 5;
    const Group edges[] = {
        {LM, C1, C4, 1, 1, RM},   // left: over the top, right and bottom edges
        {RM, C3, C2, -1, -1, LM}, // right
        {TM, C2, C1, -1, 1, BM},  // top
        {BM, C4, C3, 1, 1, TM},   // bottom
    };
    // A corner's sweep runs over the two far edges and stops one short of the next corner.
    const Group corners[] = {
        {C1, C2, QPoint(0, o.h), 1, 1, {}},
        {C2, C3, QPoint(-1, 0), -1, 1, {}},
        {C4, C1, QPoint(o.w, o.h - 1), 1, 1, {}},
        {C3, C4, QPoint(o.w - 1, -1), 1, 1, {}},
    };
    const bool pair = style == 5 || style == 7;
    const int group = pair ? (sub - 1) / 4 : (sub - 1) / 2;
    const Group& g = edge ? edges[group] : corners[group];
    auto startOf = [&](int dir) { return dir > 0 ? g.cw : g.ccw; };
    // The second blade of a pair: at the middle of the edges (edge centres), a quarter turn on
    // (corners).
    auto second = [&](int dir) {
        if (edge)
            add(g.centre, g.middle, dir);
        else
            add(g.centre, startOf(dir), dir, o.P / 4);
    };
    if (!pair) {
        const int dir = sub % 2 == 1 ? g.firstDir : -g.firstDir;
        add(g.centre, startOf(dir), dir);
        return pattern;
    }
    pattern.takeTurns = !smooth;
    switch ((sub - 1) % 4) {
    case 0:
        add(g.centre, startOf(g.firstDir), g.firstDir);
        second(g.firstDir);
        break;
    case 1:
        add(g.centre, startOf(-g.firstDir), -g.firstDir);
        second(-g.firstDir);
        break;
    case 2:
        add(g.centre, startOf(g.meetDir), g.meetDir);
        add(g.centre, startOf(-g.meetDir), -g.meetDir);
        break;
    default:
        second(g.meetDir);
        second(-g.meetDir);
        break;
    }
    return pattern;
}

// For every pixel of the area, the first step whose rays reach it (INT_MAX: none). Rays are the
// raster kit's lines from the centre toward the outline point, without that point.
struct FirstSteps {
    int W, H;
    std::vector<int> step;
    int at(int x, int y) const { return step[static_cast<std::size_t>(y * W + x)]; }
};

FirstSteps firstSteps(const Pattern& pattern, const Outline& o, int W, int H) {
    FirstSteps first{W, H, std::vector<int>(static_cast<std::size_t>(W * H), INT_MAX)};
    QImage stamp(W, H, QImage::Format_Grayscale8);
    stamp.fill(255);
    const lvraster::Ink ink = lvraster::Ink::gray(stamp, 0);
    auto ray = [&](const Sweep& s, int done, int globalStep) {
        const QPoint end = o.at(o.indexOf(s.start) + s.dir * (s.lead + done));
        lvraster::drawLine(ink, s.centre, end);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (stamp.scanLine(y)[x] == 0) {
                    int& f = first.step[static_cast<std::size_t>(y * W + x)];
                    f = std::min(f, globalStep);
                    stamp.scanLine(y)[x] = 255;
                }
    };
    for (int j = 1; j <= pattern.N; ++j) {
        if (pattern.takeTurns)
            ray(pattern.sweeps[j % 2 == 1 ? 0 : 1], (j - 1) / 2, j); // odd steps A, even steps B
        else
            for (const Sweep& s : pattern.sweeps)
                ray(s, j - 1, j);
    }
    return first;
}

// ---- Running ----

// Old and new looks, every pixel telling where it lies and which look it belongs to.
QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(7 * x & 255, (40 * y + (isNew ? 100 : 0)) & 255, isNew ? 255 : 0));
    return image;
}

struct Frame {
    QImage image;
    lvfx::FrameInfo info;
};

std::vector<Frame> runFrames(TTransitionEffect& effect, QSize size, int milliseconds, int fps = 100,
                             std::uint32_t seed = 1) {
    std::vector<Frame> frames;
    effect.setMilliseconds(milliseconds);
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        look(size, false), look(size, true),
        [&](const QImage& frame, lvfx::FrameInfo info) {
            frames.push_back({frame.copy(), info});
        },
        fps, seed);
    return frames;
}

constexpr int kEveryStep = 1000000;

std::unique_ptr<TRadialTransition> radial(int style, int sub, int smoothing = 0, bool reversed = false) {
    auto effect = std::make_unique<TRadialTransition>();
    effect->setStyle(style);
    effect->setSubStyle(sub);
    effect->setSmoothingLevel(smoothing);
    effect->setReversed(reversed);
    return effect;
}

// The first pixel of the area where `frame` differs from what `first` says for step s: new where
// the first ray came at or before s, old elsewhere; with smoothing the grey of that ray's step.
std::string frameProblem(const Frame& frame, const FirstSteps& first, const TMaskSmoothing& k) {
    const QSize size(first.W, first.H);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    const int s = frame.info.step;
    for (int y = 0; y < first.H; ++y)
        for (int x = 0; x < first.W; ++x) {
            const int f = first.at(x, y);
            QRgb expected;
            if (frame.info.isFinal)
                expected = newLook.pixel(x, y);
            else if (k.FadeSteps == 0)
                expected = (f <= s ? newLook : oldLook).pixel(x, y);
            else {
                const int gray = f <= s ? std::max(0, k.FirstGray - (s - f) * k.GrayStep) : 255;
                expected = lvmask::smoothPixel(oldLook.pixel(x, y), newLook.pixel(x, y),
                                               static_cast<std::uint8_t>(gray));
            }
            if (frame.image.pixel(x, y) != expected)
                return QStringLiteral("step %1: pixel %2, %3 (first ray at step %4) is %5, expected %6")
                    .arg(s)
                    .arg(x)
                    .arg(y)
                    .arg(f == INT_MAX ? -1 : f)
                    .arg(frame.image.pixel(x, y), 8, 16)
                    .arg(expected, 8, 16)
                    .toStdString();
        }
    return "";
}

int subStyleCount(int style) {
    return style == 5 || style == 7 ? 16 : 8;
}

// Every style and sub-style drawn step by step over `size`, every frame against the description.
// `reversed` runs the effect reversed and expects the paired sub-style's pattern.
void checkEveryStyle(QSize size, int smoothing, bool reversed) {
    const Outline o(size.width(), size.height());
    const TMaskSmoothing k = MaskSmoothing(smoothing);
    for (int style = 1; style <= 7; ++style)
        for (int sub = 1; sub <= subStyleCount(style); ++sub) {
            SCOPED_TRACE("style " + std::to_string(style) + " sub-style " + std::to_string(sub));
            const int drawn = reversed ? (sub % 2 == 1 ? sub + 1 : sub - 1) : sub;
            const Pattern pattern = patternOf(style, drawn, smoothing != 0, o);
            const FirstSteps first = firstSteps(pattern, o, size.width(), size.height());
            auto effect = radial(style, sub, smoothing, reversed);
            const std::vector<Frame> frames = runFrames(*effect, size, kEveryStep);
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.front().info.totalSteps, pattern.N + std::max(0, k.FadeSteps - 1));
            EXPECT_EQ(frames.size(), static_cast<std::size_t>(frames.front().info.totalSteps));
            for (const Frame& frame : frames) {
                const std::string problem = frameProblem(frame, first, k);
                ASSERT_EQ(problem, "");
            }
        }
}

// ---- The outline and the settings ----

TEST(RadialOutline, OddSizesACentrePixelAndPositionsClockwiseFromTheTopLeft) {
    const TRadialOutline o = TRadialOutline::of(400, 300);
    EXPECT_EQ(o.w, 401);
    EXPECT_EQ(o.h, 301);
    EXPECT_EQ(QPoint(o.cx, o.cy), QPoint(200, 150));
    EXPECT_EQ(o.P, 1408);
    for (const QSize size : {QSize(400, 300), QSize(41, 31), QSize(1, 1), QSize(2, 7)}) {
        const TRadialOutline r = TRadialOutline::of(size.width(), size.height());
        const Outline walked(size.width(), size.height());
        ASSERT_EQ(r.P, walked.P);
        for (int k = 1; k <= r.P; ++k)
            ASSERT_EQ(r.point(k), walked.at(k - 1)) << "position " << k;
        // Positions wrap.
        EXPECT_EQ(r.point(0), r.point(r.P));
        EXPECT_EQ(r.point(r.P + 3), r.point(3));
        EXPECT_EQ(r.point(-r.P + 2), r.point(2));
        EXPECT_EQ(r.point(r.Q2), QPoint(r.w, -1));
        EXPECT_EQ(r.point(r.Q3), QPoint(r.w, r.h));
        EXPECT_EQ(r.point(r.Q4), QPoint(-1, r.h));
    }
}

TEST(RadialSettings, SubStyleCountsAndReversedPairs) {
    TRadialTransition effect;
    EXPECT_EQ(effect.StyleCount(), 7);
    EXPECT_EQ(effect.Style(), 1);
    EXPECT_EQ(effect.SubStyle(), 1);
    EXPECT_EQ(effect.SmoothingLevel(), 0);
    EXPECT_FALSE(effect.Reversed());
    EXPECT_EQ(effect.Description(), "Radial");
    EXPECT_TRUE(effect.UsesTwoSmoothMasks());
    const int counts[] = {0, 8, 8, 8, 8, 16, 8, 16};
    for (int style = 0; style <= 7; ++style)
        EXPECT_EQ(effect.SubStyleCount(style), counts[style]) << style;
    const struct {
        int style, sub, reversed;
    } pairs[] = {{1, 1, 2},  {1, 2, 1},   {3, 7, 8},   {4, 4, 3}, {5, 8, 7}, {5, 7, 8},
                 {5, 9, 10}, {5, 16, 15}, {7, 13, 14}, {6, 6, 5}, {2, 0, 0}};
    for (const auto& p : pairs)
        EXPECT_EQ(effect.ReversedSubStyle(p.style, p.sub), p.reversed) << p.style << "/" << p.sub;
    // Sixteen sub-styles only where the style has them.
    effect.setStyle(5);
    effect.setSubStyle(16);
    EXPECT_EQ(effect.SubStyle(), 16);
    effect.setStyle(6);
    effect.setSubStyle(9);
    EXPECT_EQ(effect.SubStyle(), 1);
}

TEST(RadialSettings, TheMaskIsClearedEachFrameOnlyWithoutSmoothing) {
    TRadialTransition effect;
    EXPECT_TRUE(effect.ClearsMaskEachFrame());
    effect.setSmoothingLevel(2);
    EXPECT_FALSE(effect.ClearsMaskEachFrame());
    setProcessorFeaturesForTesting(false, false);
    EXPECT_TRUE(effect.ClearsMaskEachFrame()) << "without the blend nothing smooths";
    setProcessorFeaturesForTesting(true, true);
}

TEST(RadialSettings, IsRegisteredUnderItsName) {
    const auto effect = CreateTransitionEffectByClassName(QStringLiteral("TRadialTransition"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->Description(), "Radial");
}

TEST(RadialSteps, AFourHundredByThreeHundredArea) {
    const QSize size(400, 300);
    const struct {
        int style, sub, smoothing, steps;
    } cases[] = {
        {1, 1, 0, 1408}, {3, 1, 0, 352}, {6, 1, 0, 704},        {2, 1, 0, 1408}, {2, 1, 1, 704},
        {3, 5, 1, 353},  {3, 4, 1, 352}, {4, 1, 0, 1408 - 301}, {4, 5, 0, 1007}, {5, 1, 1, 553},
        {5, 9, 0, 1007}, {5, 9, 1, 503}, {7, 1, 0, 704},        {7, 1, 1, 352},
    };
    for (const auto& c : cases) {
        auto effect = radial(c.style, c.sub, c.smoothing);
        const std::vector<Frame> frames = runFrames(*effect, size, 40, 100);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().info.totalSteps,
                  c.steps + std::max(0, MaskSmoothing(c.smoothing).FadeSteps - 1))
            << c.style << "/" << c.sub << " smoothing " << c.smoothing;
    }
}

// ---- Frames ----

TEST(RadialFrames, StepOneOfTheFirstSubStyleIsTheRayStraightUp) {
    const QSize size(400, 300);
    auto effect = radial(1, 1);
    effect->setMilliseconds(kEveryStep);
    ASSERT_TRUE(effect->PrepareOffScreen(QRect(QPoint(0, 0), size)));
    const QImage oldLook = look(size, false), newLook = look(size, true);
    bool checked = false;
    effect->ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (info.index != 0)
                return;
            checked = true;
            EXPECT_EQ(info.step, 1);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const bool isNew = x == 200 && y <= 150;
                    ASSERT_EQ(frame.pixel(x, y), (isNew ? newLook : oldLook).pixel(x, y)) << x << ", " << y;
                }
        },
        100, 1u);
    EXPECT_TRUE(checked);
}

TEST(RadialFrames, TwoBladesWithoutSmoothingTakeTurns) {
    // Style 2 sub-style 1: step 1 turns the top blade, step 2 the bottom one.
    const QSize size(41, 31);
    auto effect = radial(2, 1);
    const std::vector<Frame> frames = runFrames(*effect, size, kEveryStep);
    ASSERT_GE(frames.size(), 3u);
    const QImage oldLook = look(size, false);
    auto newRows = [&](const QImage& frame) {
        std::set<int> rows;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (frame.pixel(x, y) != oldLook.pixel(x, y))
                    rows.insert(y);
        return rows;
    };
    const std::set<int> first = newRows(frames[0].image), second = newRows(frames[1].image);
    ASSERT_FALSE(first.empty());
    EXPECT_LE(*first.rbegin(), 15) << "the top blade, from the centre up";
    EXPECT_EQ(*second.rbegin(), 30) << "the bottom blade, down to the last row";
}

TEST(RadialFrames, EveryStyleStepByStepWithoutSmoothing) {
    checkEveryStyle(QSize(41, 31), 0, false);
}

TEST(RadialFrames, EveryStyleStepByStepOnAnAreaOfEvenSize) {
    // The outline runs one pixel beyond the area's last column and row; the rays that reach into
    // them must change nothing outside the area (the masks are wider than the area).
    checkEveryStyle(QSize(38, 24), 0, false);
}

TEST(RadialFrames, EveryStyleReversedRunsItsPairedSubStyle) {
    checkEveryStyle(QSize(29, 20), 0, true);
}

TEST(RadialFrames, EveryStyleSmoothedFadesEachPixelFromItsFirstRay) {
    checkEveryStyle(QSize(30, 21), 1, false);
}

TEST(RadialFrames, EveryStyleSmoothedAtAFinerLevelAndReversed) {
    checkEveryStyle(QSize(21, 16), 3, true);
}

// For every pixel, the first step whose rays reach it or one of its eight neighbours.
std::vector<int> nearSteps(const FirstSteps& first) {
    std::vector<int> near(first.step.size(), INT_MAX);
    for (int y = 0; y < first.H; ++y)
        for (int x = 0; x < first.W; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < first.W && v < first.H) {
                        int& n = near[static_cast<std::size_t>(y * first.W + x)];
                        n = std::min(n, first.at(u, v));
                    }
                }
    return near;
}

// Frames of several steps each, over an area large enough for the changed parts of a wedge to be
// cut into bands: every pixel only ever moves toward the new picture (the blue channel: 0 old, 255
// new, never falls); nothing farther than a pixel from the rays of the steps so far has changed;
// without smoothing every ray so far is new, with smoothing every ray that has faded out.
void checkSeveralStepsAFrame(int smoothing, int stepsAFrame) {
    const QSize size(101, 70);
    const int W = size.width(), H = size.height();
    const Outline o(W, H);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    const TMaskSmoothing k = MaskSmoothing(smoothing);
    for (int style = 1; style <= 7; ++style)
        for (int sub = 1; sub <= subStyleCount(style); ++sub) {
            SCOPED_TRACE("style " + std::to_string(style) + " sub-style " + std::to_string(sub));
            const Pattern pattern = patternOf(style, sub, smoothing != 0, o);
            const FirstSteps first = firstSteps(pattern, o, W, H);
            const std::vector<int> near = nearSteps(first);
            auto effect = radial(style, sub, smoothing);
            const int total = pattern.N + std::max(0, k.FadeSteps - 1);
            const std::vector<Frame> frames = runFrames(*effect, size, total * 40 / stepsAFrame, 25);
            ASSERT_GE(frames.size(), 3u);
            std::vector<int> blue(static_cast<std::size_t>(W * H), 0);
            for (const Frame& frame : frames) {
                if (frame.info.isFinal)
                    continue;
                const int s = frame.info.step;
                const int settled = k.FadeSteps == 0 ? s : s - k.FadeSteps;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const auto at = static_cast<std::size_t>(y * W + x);
                        const QRgb pixel = frame.image.pixel(x, y);
                        ASSERT_GE(int(qBlue(pixel)), blue[at]) << "step " << s << ": " << x << ", " << y;
                        blue[at] = qBlue(pixel);
                        if (first.at(x, y) <= settled) {
                            ASSERT_EQ(pixel, newLook.pixel(x, y)) << "step " << s << ": " << x << ", " << y;
                        }
                        if (near[at] > s) {
                            ASSERT_EQ(pixel, oldLook.pixel(x, y)) << "step " << s << ": " << x << ", " << y;
                        }
                    }
            }
        }
}

TEST(RadialFrames, SeveralStepsAFramePaintWedgesThatCloseTheGapsBetweenRays) {
    // About seven steps a frame (odd counts give the blades taking turns different shares), and
    // about forty.
    checkSeveralStepsAFrame(0, 7);
    checkSeveralStepsAFrame(0, 40);
}

TEST(RadialFrames, SmoothedFramesOfSeveralStepsOnlyEverMoveTowardTheNewPicture) {
    checkSeveralStepsAFrame(1, 9);
    checkSeveralStepsAFrame(3, 4);
    checkSeveralStepsAFrame(3, 25);
}

// Backward blades sweep the side their forward twins leave: when the pattern is (nearly) done the
// whole area is new but for thin seams. Without smoothing the last frame before the final one is
// step N - 1, where each blade still lacks its last ray; with smoothing step N is drawn, and still
// old there means never painted. Were a backward blade to retrace its twin's part, a quarter or
// half of the area would be left.
TEST(RadialFrames, WhenThePatternIsDoneOnlyThinSeamsAreStillOld) {
    const QSize size(80, 60);
    const QImage oldLook = look(size, false);
    for (int smoothing : {0, 2})
        for (int style = 1; style <= 7; ++style)
            for (int sub = 1; sub <= subStyleCount(style); ++sub) {
                SCOPED_TRACE("style " + std::to_string(style) + " sub-style " + std::to_string(sub) +
                             " smoothing " + std::to_string(smoothing));
                auto effect = radial(style, sub, smoothing);
                const int fade = std::max(0, MaskSmoothing(smoothing).FadeSteps - 1);
                int oldPixels = -1;
                effect->setMilliseconds(kEveryStep);
                ASSERT_TRUE(effect->PrepareOffScreen(QRect(QPoint(0, 0), size)));
                effect->ExecuteWithBitmaps(
                    oldLook, look(size, true),
                    [&](const QImage& frame, lvfx::FrameInfo info) {
                        const int last = info.totalSteps - fade - (smoothing == 0 ? 1 : 0);
                        if (info.isFinal || info.step != last)
                            return;
                        oldPixels = 0;
                        for (int y = 0; y < size.height(); ++y)
                            for (int x = 0; x < size.width(); ++x)
                                oldPixels += frame.pixel(x, y) == oldLook.pixel(x, y);
                    },
                    100, 1u);
                ASSERT_GE(oldPixels, 0) << "the pattern's last step was not drawn";
                EXPECT_LE(oldPixels, size.width() * size.height() / 10);
            }
}

TEST(RadialFrames, OpeningBothWaysFromTheTopAlsoWhenSmoothed) {
    // Style 2 sub-style 5: a quarter of the way through, both blades have turned away from the
    // top, one to each side, and nothing below the centre has changed.
    const QSize size(41, 31);
    const QImage oldLook = look(size, false);
    for (int smoothing : {0, 1, 5}) {
        auto effect = radial(2, 5, smoothing);
        const std::vector<Frame> frames = runFrames(*effect, size, kEveryStep);
        const int N = patternOf(2, 5, smoothing != 0, Outline(41, 31)).N;
        const auto it =
            std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.info.step == N / 4; });
        ASSERT_NE(it, frames.end());
        int left = 0, right = 0, below = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (it->image.pixel(x, y) != oldLook.pixel(x, y)) {
                    left += x < 20;
                    right += x > 20;
                    below += y > 15;
                }
        EXPECT_GT(left, 100) << "smoothing " << smoothing;
        EXPECT_GT(right, 100) << "smoothing " << smoothing;
        EXPECT_EQ(below, 0) << "smoothing " << smoothing;
        EXPECT_LE(std::abs(left - right), left / 5) << "smoothing " << smoothing;
    }
}

// ---- The random choice ----

class TRecordingRadial : public TRadialTransition {
public:
    std::vector<std::pair<int, int>> seen;

protected:
    int PrepareMask(TTETransitionData& Data) override {
        seen.emplace_back(EffectiveStyle(), EffectiveSubStyle());
        return TRadialTransition::PrepareMask(Data);
    }
};

TEST(RadialRandomChoice, IsKeptOverBothPassesAndTheSecondPassDrawsTheSamePattern) {
    const QSize size(24, 18);
    std::set<std::pair<int, int>> drawn;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        TRecordingRadial effect;
        effect.setStyle(0);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().UseSolidColor = true;
        effect.Pass2Options().SolidColor = QColor(10, 20, 128); // blue 0 old, 128 middle, 255 new
        const std::vector<Frame> frames = runFrames(effect, size, kEveryStep, 100, seed);
        ASSERT_EQ(effect.seen.size(), 2u);
        EXPECT_EQ(effect.seen[0], effect.seen[1]) << "seed " << seed;
        drawn.insert(effect.seen[0]);
        // Both passes turn the same pixels at the same steps.
        std::vector<const Frame*> pass[2];
        for (const Frame& f : frames)
            if (!f.info.isFinal)
                pass[f.info.pass - 1].push_back(&f);
        ASSERT_EQ(pass[0].size(), pass[1].size()) << "seed " << seed;
        for (std::size_t i = 0; i < pass[0].size(); i += 7)
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const bool turned0 = (pass[0][i]->image.pixel(x, y) & 0xFF) == 128;
                    const bool turned1 = (pass[1][i]->image.pixel(x, y) & 0xFF) == 255;
                    ASSERT_EQ(turned0, turned1)
                        << "seed " << seed << " frame " << i << ": " << x << ", " << y;
                }
    }
    EXPECT_GE(drawn.size(), 4u) << "the seed decides the draw";
}

TEST(RadialRandomChoice, AReversedFirstPassRunsThePairOfTheSubStyleDrawnForBoth) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        TRecordingRadial effect;
        effect.setStyle(7);
        effect.setSubStyle(0);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().Reversed = true;
        runFrames(effect, QSize(16, 12), 200, 100, seed);
        ASSERT_EQ(effect.seen.size(), 2u);
        EXPECT_EQ(effect.seen[0].first, 7);
        EXPECT_EQ(effect.seen[0].second, effect.ReversedSubStyle(7, effect.seen[1].second))
            << "seed " << seed;
    }
}

} // namespace
