// The slide effect: every direction and flag combination against a model written from the rules
// (which band shows what), the worked figures on 640 x 480, reversed runs, skipped steps, the
// covered-area path on screen, two passes, and the published properties.

#include "EffectFixtures.h"
#include "FakeClock.h"

#include "transitions/TransEffRegistry.h"
#include "transitions/teSlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

// The three switches of a run, all off by default, so Flags{} is the plain slide where the new
// picture moves in over the old one.
struct Flags {
    bool slideOut = false;
    bool elasticDst = false;
    bool elasticSrc = false;
};

// Builds the suffix for failure labels: each set flag with a leading space, or an empty string
// when none is set.
std::string flagsText(Flags f) {
    return std::string(f.slideOut ? " SlideOut" : "") + (f.elasticDst ? " ElasticDst" : "") +
           (f.elasticSrc ? " ElasticSrc" : "");
}

// Indexes by the enumerator's value, so the names must follow the enum's order from tedNone to
// tedRandom, as the opposite table in effective() also assumes.
const char* directionName(TTEEffectDirection d) {
    static const char* names[] = {"None",     "Right",   "Left",   "Down", "Up",  "DownRight",
                                  "DownLeft", "UpRight", "UpLeft", "In",   "Out", "Random"};
    return names[d];
}

// The nearest-neighbour rule every effect stretches with.
int stretched(int i, int source, int target) {
    // Maps the centre of target pixel i back into the source. Example: shrinking 640 to 320, i = 0
    // gives 1 * 640 / 640 = 1 and i = 319 gives 639, so each pixel takes the second of its pair.
    // The 64-bit product keeps large sizes from overflowing.
    return static_cast<int>((2LL * i + 1) * source / (2LL * target));
}

// nearbyint in the default rounding mode sends halves to even. On 16 x 6 a diagonal has 16 steps
// and qy = s * 6 / 16, so step 4 gives 1.5 -> 2 and step 12 gives 4.5 -> 4.
int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Moving bands show a shifted picture, elastic bands a picture stretched to the band's width, and
// fixed bands a picture in place.
enum class Shows { NewMoving, NewElastic, NewFixed, OldFixed, OldMoving, OldElastic };

// What the band along the entry edge (near) and the rest (far) show on a straight run.
struct StraightRule {
    bool slideOut, elasticDst, elasticSrc;
    Shows nearBand, farBand;
};
// Lists each of the eight flag combinations once. With both elastic flags the bands are the same
// whatever SlideOut is, which RunsTheRulesSayAreAlike checks.
const StraightRule kStraightRules[] = {
    {false, false, false, Shows::NewMoving, Shows::OldFixed},
    {false, false, true, Shows::NewMoving, Shows::OldElastic},
    {false, true, false, Shows::NewElastic, Shows::OldFixed},
    {false, true, true, Shows::NewElastic, Shows::OldElastic},
    {true, true, true, Shows::NewElastic, Shows::OldElastic},
    {true, false, false, Shows::NewFixed, Shows::OldMoving},
    {true, false, true, Shows::NewFixed, Shows::OldElastic},
    {true, true, false, Shows::NewElastic, Shows::OldMoving},
};

// The frame at step s of a slide from the old coded picture to the new one, W x H, written
// pixel by pixel from where the bands lie. `d` and `f` are the run's effective values.
QImage model(int W, int H, TTEEffectDirection d, Flags f, int s) {
    QImage out(W, H, QImage::Format_RGB32);
    // Writes the coded value that fxtest::codeOf gives for source pixel (sx, sy) of the new or the
    // old picture.
    auto put = [&](int x, int y, bool isNew, int sx, int sy) { out.setPixel(x, y, codeOf(sx, sy, isNew)); };

    // In and Out take max(W, H) / 2 steps and read no flags. Out grows the new picture from the
    // centre; In shrinks the old picture towards it, with the new picture in place around it.
    if (d == tedIn || d == tedOut) {
        const int T = std::max(W, H) / 2;
        // Worked for Out on 640 x 480 at step 160: T = 320, rx = 320, ry = 240, mx = 160, my =
        // 120, so the new picture fills the 320 x 240 rectangle from (160, 120).
        const int rx = roundEven(s * (double(W) / T)), ry = roundEven(s * (double(H) / T));
        const int mx = d == tedOut ? (W - rx) / 2 : rx / 2, my = d == tedOut ? (H - ry) / 2 : ry / 2;
        const int cw = W - 2 * mx, ch = H - 2 * my;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= mx && x < W - mx && y >= my && y < H - my;
                if (inside)
                    put(x, y, d == tedOut, stretched(x - mx, W, cw), stretched(y - my, H, ch));
                else
                    put(x, y, d == tedIn, x, y); // the other picture where it lies
            }
        return out;
    }

    // Relies on the diagonals following tedUp in the enum, since In and Out have already returned.
    // Both sides of the moving corner grow in proportion over max(W, H) steps.
    if (d >= tedDownRight) {
        const int T = std::max(W, H);
        const int qx = roundEven(s * (double(W) / T)), qy = roundEven(s * (double(H) / T));
        const bool left = d == tedDownRight || d == tedUpRight; // entry corner on the left
        const bool top = d == tedDownRight || d == tedDownLeft; // entry corner at the top
        // Rectangle bounds in picture coordinates.
        const int ex0 = left ? 0 : W - qx, ey0 = top ? 0 : H - qy; // entry rectangle
        const int xx0 = left ? qx : 0, xy0 = top ? qy : 0;         // exit rectangle
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Mirrors x and y so that the entry corner sits at (0, 0) for every diagonal;
                // back() undoes the mirroring.
                const int ax = left ? x : W - 1 - x, ay = top ? y : H - 1 - y; // from the entry corner
                // The entry rectangle is the qx by qy block at the entry corner; the exit
                // rectangle is everything beyond both qx and qy, reaching to the opposite corner.
                const bool inEntry = ax < qx && ay < qy;
                const bool inExit = ax >= qx && ay >= qy;
                auto back = [&](int cx, int cy, bool isNew) {
                    put(x, y, isNew, left ? cx : W - 1 - cx, top ? cy : H - 1 - cy);
                };
                // ElasticDst is tested first, so with both elastic flags a diagonal behaves as
                // ElasticDst alone.
                if (f.elasticDst) {
                    if (inEntry)
                        put(x, y, true, stretched(x - ex0, W, qx), stretched(y - ey0, H, qy));
                    else
                        put(x, y, false, x, y);
                } else if (f.elasticSrc) {
                    // The whole old picture is squeezed into the (W - qx) by (H - qy) exit
                    // rectangle, and the new picture shows in place everywhere else.
                    if (inExit)
                        put(x, y, false, stretched(x - xx0, W, W - qx), stretched(y - xy0, H, H - qy));
                    else
                        put(x, y, true, x, y);
                } else if (f.slideOut) {
                    // The old picture is pushed towards the exit corner by (qx, qy); the new
                    // picture is uncovered in place behind it.
                    if (inExit)
                        back(ax - qx, ay - qy, false); // the old part next to the entry corner
                    else
                        put(x, y, true, x, y);
                } else {
                    // The new picture's corner block that lies next to its exit corner slides in
                    // at the entry corner, over the old picture left in place.
                    if (inEntry)
                        back(ax + W - qx, ay + H - qy, true); // the new part next to the exit corner
                    else
                        put(x, y, false, x, y);
                }
            }
        return out;
    }

    const bool across = d == tedRight || d == tedLeft;
    const bool entryLow = d == tedRight || d == tedDown; // the entry edge is the left or top one
    const int L = across ? W : H;
    Shows nearBand = Shows::NewMoving, farBand = Shows::OldFixed;
    for (const StraightRule& r : kStraightRules)
        if (r.slideOut == f.slideOut && r.elasticDst == f.elasticDst && r.elasticSrc == f.elasticSrc) {
            nearBand = r.nearBand;
            farBand = r.farBand;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int p = across ? x : y;
            // Counting from the entry edge lets one formula serve both directions along an axis;
            // fromEntry turns such a distance back into a picture line.
            const int a = entryLow ? p : L - 1 - p; // distance from the entry edge
            const auto fromEntry = [&](int distance) { return entryLow ? distance : L - 1 - distance; };
            // The band of the first s lines from the entry edge is the near band, and the
            // remaining L - s lines are the far band.
            const bool near = a < s;
            const Shows what = near ? nearBand : farBand;
            int source = p;
            switch (what) {
            case Shows::NewMoving:
                // Example, Down on 640 x 480 at step 100: row 0 shows new row 380 and row 99 shows
                // new row 479, which is the new picture's trailing 100 rows.
                source = fromEntry(a + L - s);
                break;
            case Shows::NewElastic:
                // Stretches the whole new picture into the s-line band, which starts at L - s when
                // the entry edge is the high one.
                source = stretched(p - (entryLow ? 0 : L - s), L, s);
                break;
            case Shows::OldMoving:
                // The old picture is pushed s lines away from the entry edge; with SlideOut, Down
                // at step 100 shows old row 0 in row 100.
                source = fromEntry(a - s);
                break;
            case Shows::OldElastic:
                // Squeezes the whole old picture into the L - s lines that lie beyond the near
                // band.
                source = stretched(p - (entryLow ? s : 0), L, L - s);
                break;
            case Shows::NewFixed:
            case Shows::OldFixed:
                break;
            }
            const bool isNew =
                what == Shows::NewMoving || what == Shows::NewElastic || what == Shows::NewFixed;
            // Only the coordinate along the run changes; the other coordinate is always the
            // pixel's own.
            put(x, y, isNew, across ? source : x, across ? y : source);
        }
    return out;
}

// The direction and flags a run uses.
struct Effective {
    TTEEffectDirection direction;
    Flags flags;
};

// A reversed run is taken to equal the opposite direction with SlideOut flipped and the two
// elastic flags swapped. None and Random map to themselves, and In and Out swap.
Effective effective(TTEEffectDirection d, Flags f, bool reversed) {
    if (!reversed)
        return {d, f};
    static const TTEEffectDirection opposite[] = {tedNone,      tedLeft,   tedRight,   tedUp,
                                                  tedDown,      tedUpLeft, tedUpRight, tedDownLeft,
                                                  tedDownRight, tedOut,    tedIn,      tedRandom};
    return {opposite[d], Flags{!f.slideOut, f.elasticSrc, f.elasticDst}};
}

void configure(TSlideTransition& effect, TTEEffectDirection d, Flags f, bool reversed) {
    effect.setDirection(d);
    effect.setSlideOut(f.slideOut);
    effect.setElasticDst(f.elasticDst);
    effect.setElasticSrc(f.elasticSrc);
    effect.setReversed(reversed);
}

// Bit 0 sets SlideOut, bit 1 ElasticDst and bit 2 ElasticSrc, giving all eight combinations.
std::vector<Flags> allFlags() {
    std::vector<Flags> all;
    for (int i = 0; i < 8; ++i)
        all.push_back(Flags{(i & 1) != 0, (i & 2) != 0, (i & 4) != 0});
    return all;
}

// Straight runs take one step per line along the way, diagonals take max(W, H) steps, and In and
// Out take half that; for example, Out on 640 x 480 takes 320 steps.
int expectedSteps(TTEEffectDirection d, int W, int H) {
    if (d == tedDown || d == tedUp)
        return H;
    if (d == tedRight || d == tedLeft)
        return W;
    return d >= tedIn ? std::max(W, H) / 2 : std::max(W, H);
}

// Checks every frame of one run against the model; returns the first problem.
std::string checkRun(TTEEffectDirection d, Flags f, bool reversed, int W, int H, int fps, int ms) {
    // Returns an empty string on success, so ASSERT_EQ against "" prints the first problem found.
    TSlideTransition effect;
    configure(effect, d, f, reversed);
    effect.setMilliseconds(ms);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), fps);
    const Effective run = effective(d, f, reversed);
    const std::string what = std::string(directionName(d)) + flagsText(f) + (reversed ? " reversed" : "") +
                             " on " + std::to_string(W) + " x " + std::to_string(H);
    if (frames.empty())
        return what + ": no frames";
    for (const fxtest::Frame& frame : frames) {
        if (frame.info.isFinal)
            continue; // the new picture, checked below
        // The step count is checked against the effective direction, so a reversed run is measured
        // against the direction it actually plays.
        if (frame.info.totalSteps != expectedSteps(run.direction, W, H))
            return what + ": " + std::to_string(frame.info.totalSteps) + " steps";
        const std::string diff =
            firstDifference(frame.image, model(W, H, run.direction, run.flags, frame.info.step));
        if (!diff.empty())
            return what + ", step " + std::to_string(frame.info.step) + " after " +
                   std::to_string(frame.info.previousStep) + ": " + diff;
    }
    // The last frame must be the final one and must match the new picture exactly.
    if (!frames.back().info.isFinal ||
        !firstDifference(frames.back().image, fxtest::newPicture(W, H)).empty())
        return what + ": the last frame is not the new picture";
    return "";
}

// The ten directions the effect accepts; tedNone and tedRandom are refused, as
// DefaultsDirectionsAndAssign shows.
constexpr TTEEffectDirection kDirections[] = {tedRight,    tedLeft,    tedDown,   tedUp, tedDownRight,
                                              tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut};

// ---- Frames ----------------------------------------------------------------------------------------

TEST(SlideFrames, EveryStepOfEveryDirectionAndFlagCombinationFollowsTheBands) {
    // Odd sizes, wider and taller than square, and 16 x 6, whose diagonal steps land on halves.
    const QSize sizes[] = {{13, 9}, {7, 12}, {16, 6}};
    // ASSERT stops at the first failing run, so one fault reports once instead of in all 480 runs.
    for (const QSize size : sizes)
        for (const TTEEffectDirection d : kDirections)
            for (const Flags f : allFlags())
                for (const bool reversed : {false, true})
                    ASSERT_EQ(checkRun(d, f, reversed, size.width(), size.height(), 1000, fxtest::kEveryStep),
                              "");
}

TEST(SlideFrames, SkippedStepsGiveTheFramesOfTheirSteps) {
    // 25 frames a second over 300 ms: about 8 frames, several steps apart, so the scrolled parts
    // move by more than one pixel a frame.
    for (const TTEEffectDirection d : kDirections)
        for (const Flags f : allFlags())
            ASSERT_EQ(checkRun(d, f, false, 41, 29, 25, 300), "");
}

TEST(SlideFrames, TheWorkedFiguresOn640By480) {
    const QImage oldLook = fxtest::oldPicture(640, 480), newLook = fxtest::newPicture(640, 480);
    {
        TSlideTransition down; // the default direction
        const fxtest::Kept kept = fxtest::renderKeeping(down, oldLook, newLook, {100});
        EXPECT_EQ(kept.totalSteps, 480);
        // Step 100 of 480: rows 0 to 99 form the near band, and the old picture stays in place
        // below it.
        const QImage& frame = kept.atStep.at(100);
        EXPECT_EQ(frame.pixel(17, 0), codeOf(17, 380, true)) << "row 0 shows new row 380";
        EXPECT_EQ(frame.pixel(17, 99), codeOf(17, 479, true));
        EXPECT_EQ(frame.pixel(17, 100), codeOf(17, 100, false)) << "the old picture stays from row 100";
        EXPECT_EQ(frame.pixel(639, 479), codeOf(639, 479, false));
    }
    {
        TSlideTransition out;
        out.setSlideOut(true);
        // With SlideOut the near band holds the new picture in place and the far band holds the
        // old picture shifted down by 100 rows.
        const QImage frame = fxtest::renderKeeping(out, oldLook, newLook, {100}).atStep.at(100);
        EXPECT_EQ(frame.pixel(5, 0), codeOf(5, 0, true)) << "new rows 0 to 100 in place";
        EXPECT_EQ(frame.pixel(5, 99), codeOf(5, 99, true));
        EXPECT_EQ(frame.pixel(5, 100), codeOf(5, 0, false)) << "old rows 0 to 380 in rows 100 to 480";
        EXPECT_EQ(frame.pixel(5, 479), codeOf(5, 379, false));
    }
    {
        TSlideTransition grow;
        grow.setDirection(tedOut);
        const fxtest::Kept kept = fxtest::renderKeeping(grow, oldLook, newLook, {160});
        // Out's step count is half the wider side, 640 / 2.
        EXPECT_EQ(kept.totalSteps, 320);
        const QImage& frame = kept.atStep.at(160);
        // The whole new picture scaled into (160, 120, 480, 360): half size, each pixel taking the
        // second of the two it stands for.
        EXPECT_EQ(frame.pixel(160, 120), codeOf(1, 1, true));
        EXPECT_EQ(frame.pixel(479, 359), codeOf(639, 479, true));
        // All four points lie just outside the rectangle's edges, where the old picture shows in
        // place.
        EXPECT_EQ(frame.pixel(159, 200), codeOf(159, 200, false));
        EXPECT_EQ(frame.pixel(480, 200), codeOf(480, 200, false));
        EXPECT_EQ(frame.pixel(300, 119), codeOf(300, 119, false));
        EXPECT_EQ(frame.pixel(300, 360), codeOf(300, 360, false));
    }
}

// Frames of two runs of 24 x 18 at every step.
std::vector<fxtest::Frame> framesOf(TTEEffectDirection d, Flags f, bool reversed) {
    TSlideTransition effect;
    configure(effect, d, f, reversed);
    return fxtest::renderEveryStep(effect, fxtest::oldPicture(24, 18), fxtest::newPicture(24, 18));
}

// Compares the frame counts first, then each image in order, and reports the first frame that
// differs.
std::string sameFrames(const std::vector<fxtest::Frame>& a, const std::vector<fxtest::Frame>& b) {
    if (a.size() != b.size())
        return std::to_string(a.size()) + " and " + std::to_string(b.size()) + " frames";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const std::string diff = firstDifference(a[i].image, b[i].image); !diff.empty())
            return "frame " + std::to_string(i) + ": " + diff;
    return "";
}

TEST(SlideFrames, RunsTheRulesSayAreAlike) {
    const Flags none, both{false, true, true}, bothOut{true, true, true}, dst{false, true, false};
    EXPECT_EQ(sameFrames(framesOf(tedDown, both, false), framesOf(tedDown, bothOut, false)), "")
        << "with both elastic flags SlideOut does not matter";
    EXPECT_EQ(sameFrames(framesOf(tedDownRight, both, false), framesOf(tedDownRight, dst, false)), "")
        << "a diagonal with both elastic flags is ElasticDst alone";
    // Holds by the rule in effective(): the opposite direction, with SlideOut flipped and the
    // elastic flags swapped, which here are both off.
    EXPECT_EQ(sameFrames(framesOf(tedDown, none, true), framesOf(tedUp, Flags{true, false, false}, false)),
              "")
        << "reversed Down is Up sliding out";
    EXPECT_EQ(sameFrames(framesOf(tedIn, none, false), framesOf(tedIn, bothOut, false)), "")
        << "In and Out ignore the flags";
    // Makes sure SlideOut changes a straight run, so the equalities above could fail at all.
    EXPECT_NE(sameFrames(framesOf(tedDown, none, false), framesOf(tedDown, Flags{true, false, false}, false)),
              "");
}

// ---- On screen ---------------------------------------------------------------------------------------

// On screen, with steps skipped on a fake clock: scrolling the overlay's pixels and redrawing them
// from the pictures (the area covered by another window) both give the model's frames.
TEST(SlideOnScreen, ScrolledAndRedrawnFramesAreTheSame) {
    const int W = 36, H = 20;
    for (const bool covered : {false, true})
        for (const TTEEffectDirection d : {tedLeft, tedUp, tedDownRight, tedUpLeft, tedRight})
            for (const Flags f : {Flags{}, Flags{true, false, false}, Flags{true, true, false}}) {
                SCOPED_TRACE(std::string(directionName(d)) + flagsText(f) +
                             (covered ? " covered" : " clear"));
                fxtest::PictureControl control(fxtest::oldPicture(W, H));
                control.show();
                FakeClock clock;
                fxtest::Recording<TSlideTransition> effect;
                configure(effect, d, f, false);
                effect.setClock(&clock);
                effect.setAssumeObscured(covered);
                effect.setMilliseconds(200);
                // Each draw moves the fake clock on 13 ms against a 200 ms run, so steps are
                // skipped without real timing.
                effect.afterDraw = [&] { clock.advanceMs(13); };
                ASSERT_TRUE(effect.Prepare(&control, QRect(0, 0, W, H)));
                // The control shows the old picture when Prepare runs and the new one when Execute
                // runs.
                control.setPicture(fxtest::newPicture(W, H));
                effect.Execute();
                ASSERT_GE(effect.drawn.size(), 3u);
                bool skipped = false;
                for (const auto& drawn : effect.drawn) {
                    // A jump of more than one step means the scrolled parts moved by several
                    // pixels between draws.
                    skipped = skipped || drawn.step - drawn.previousStep > 1;
                    ASSERT_EQ(firstDifference(drawn.canvas, model(W, H, d, f, drawn.step)), "")
                        << "step " << drawn.step << " after " << drawn.previousStep;
                }
                // Fails if no step was skipped, which would leave the multi-pixel path unchecked.
                EXPECT_TRUE(skipped);
            }
}

// ---- Two passes ----------------------------------------------------------------------------------

TEST(SlideTwoPasses, TheSecondPassStartsFromTheMiddleLook) {
    const int W = 15, H = 11;
    const QRgb middle = 0xFF0102C0u; // a colour no coded picture has
    for (const bool reversedFirst : {false, true}) {
        SCOPED_TRACE(reversedFirst ? "first pass reversed" : "both passes forwards");
        TSlideTransition effect;
        // Both passes run Right with ElasticSrc; only pass 1 may be reversed.
        configure(effect, tedRight, Flags{false, false, true}, false);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().UseSolidColor = true;
        effect.Pass2Options().SolidColor = QColor::fromRgb(middle);
        // The expectations below model this setting as reversing the first pass, through
        // effective(..., reversedFirst).
        effect.Pass2Options().Reversed = reversedFirst;
        const auto frames =
            fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
        QImage solid(W, H, QImage::Format_RGB32);
        solid.fill(middle);
        int passTwo = 0;
        for (const fxtest::Frame& frame : frames) {
            if (frame.info.isFinal) {
                // Pass 1 ends on the plain middle colour, and pass 2 ends on the new picture.
                EXPECT_EQ(
                    firstDifference(frame.image, frame.info.pass == 1 ? solid : fxtest::newPicture(W, H)),
                    "");
                continue;
            }
            if (frame.info.pass == 1) {
                // Old look to the middle colour: where the model shows the new picture, the colour.
                const Effective run = effective(tedRight, Flags{false, false, true}, reversedFirst);
                QImage expected = model(W, H, run.direction, run.flags, frame.info.step);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if (qBlue(expected.pixel(x, y)) & 0x80)
                            expected.setPixel(x, y, middle);
                ASSERT_EQ(firstDifference(frame.image, expected), "") << "pass 1 step " << frame.info.step;
                continue;
            }
            ++passTwo;
            // Middle colour to the new look: the old elastic part is the colour squeezed.
            QImage expected = model(W, H, tedRight, Flags{false, false, true}, frame.info.step);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (!(qBlue(expected.pixel(x, y)) & 0x80))
                        expected.setPixel(x, y, middle);
            ASSERT_EQ(firstDifference(frame.image, expected), "") << "pass 2 step " << frame.info.step;
        }
        // Right on width 15 has 15 steps, and the last of them comes as the final frame, so 14
        // pass-two frames are counted here.
        EXPECT_EQ(passTwo, W - 1);
    }
}

// ---- Properties ----------------------------------------------------------------------------------

TEST(SlideProperties, DefaultsDirectionsAndAssign) {
    TSlideTransition effect;
    EXPECT_EQ(effect.Direction(), tedDown);
    EXPECT_FALSE(effect.ElasticDst() || effect.ElasticSrc() || effect.SlideOut() || effect.Reversed());
    EXPECT_EQ(effect.Description(), QStringLiteral("Slide"));
    EXPECT_EQ(effect.EditorClassName(), QStringLiteral("TSlideTransitionEditor"));
    EXPECT_TRUE(effect.NeedsSourceImage());
    for (const TTEEffectDirection d : kDirections) {
        effect.setDirection(d);
        EXPECT_EQ(effect.Direction(), d);
    }
    // The loop left tedOut, the last of kDirections, set, and refused values must leave it
    // unchanged.
    for (const TTEEffectDirection refused : {tedNone, tedRandom}) {
        effect.setDirection(refused);
        EXPECT_EQ(effect.Direction(), tedOut) << "refused directions keep the old one";
    }

    TSlideTransition copy;
    effect.setElasticSrc(true);
    effect.setSlideOut(true);
    effect.setMilliseconds(1234);
    // copy was created before these setters ran, so each checked value must come from Assign.
    copy.Assign(effect);
    EXPECT_EQ(copy.Direction(), tedOut);
    EXPECT_TRUE(copy.ElasticSrc());
    EXPECT_TRUE(copy.SlideOut());
    EXPECT_FALSE(copy.ElasticDst());
    EXPECT_EQ(copy.Milliseconds(), 1234);

    // The registry builds the effect from its class name alone.
    const auto made = CreateTransitionEffectByClassName(QStringLiteral("TSlideTransition"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Description(), QStringLiteral("Slide"));
}

} // namespace
