// The wipe effect: step counts, the dither pattern and the soft band frame by frame (an exact
// oracle written from the rules, random offsets included), corners, In and Out with halves rounded
// to even, the pattern kept across runs, two passes, and the band width property.

#include "EffectFixtures.h"

#include "base/Random.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teWipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

const char* nameOf(TTEEffectDirection d) {
    static const char* names[] = {"None",     "Right",   "Left",   "Down", "Up",  "DownRight",
                                  "DownLeft", "UpRight", "UpLeft", "In",   "Out", "Random"};
    return names[d];
}

TTEEffectDirection opposite(TTEEffectDirection d) {
    static const TTEEffectDirection o[] = {tedNone,    tedLeft,     tedRight,     tedUp,  tedDown, tedUpLeft,
                                           tedUpRight, tedDownLeft, tedDownRight, tedOut, tedIn,   tedRandom};
    return o[d];
}

bool straight(TTEEffectDirection d) {
    return d >= tedRight && d <= tedUp;
}

int totalSteps(TTEEffectDirection d, int band, int W, int H) {
    switch (d) {
    case tedRight:
    case tedLeft:
        return band + W;
    case tedDown:
    case tedUp:
        return band + H;
    case tedDownRight:
        return W + H;
    case tedIn:
    case tedOut:
        return std::max(W, H) / 2;
    default:
        return std::max(W, H);
    }
}

// The dither as the rules give it: lines[k][i] is true where line k of the band shows the new
// picture at position i along the line.
std::vector<std::vector<bool>> ditherLines(int band, int length, TTEEffectDirection d) {
    std::vector<std::vector<bool>> lines(static_cast<std::size_t>(band), std::vector<bool>(length));
    lvrandom::setSeed(1642000);
    for (int k = 0; k < band; ++k) {
        const int q = k * 100 / band;
        const int t = d == tedRight || d == tedDown ? 100 - q : (q == 0 ? 1 : q);
        for (int i = 0; i <= length; ++i) {
            const bool black = lvrandom::Random(100) <= t;
            if (i < length)
                lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = black;
        }
    }
    return lines;
}

// Step s of a wipe W x H. Straight runs: the part up to the edge and one pixel more is new, the
// band beyond shows the dither at `offset`, the rest is old. Corners, In and Out: the wiped
// rectangle (or, for In, all but the shrinking one) is new.
QImage model(int W, int H, TTEEffectDirection d, int band, int s, const std::vector<std::vector<bool>>& lines,
             int offset) {
    const int T = totalSteps(d, band, W, H);
    const int v = static_cast<int>(std::nearbyint(double(W) / T * s));
    const int u = static_cast<int>(std::nearbyint(s * (double(H) / T)));
    QImage out(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool isNew = false;
            const int widen = band > 0 ? 1 : 0;
            auto inBand = [&](int k, int along) {
                return k >= 0 && k < band &&
                       lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(along)];
            };
            switch (d) {
            case tedRight: {
                const int e = s - band;
                isNew = x < e + widen || inBand(x - (e + 1), y + offset);
                break;
            }
            case tedLeft: {
                const int e = W + band - s;
                isNew = x >= e - widen || inBand(x - (e - 1 - band), y + offset);
                break;
            }
            case tedDown: {
                const int e = s - band;
                isNew = y < e + widen || inBand(y - (e + 1), x + offset);
                break;
            }
            case tedUp: {
                const int e = H + band - s;
                isNew = y >= e - widen || inBand(y - (e - 1 - band), x + offset);
                break;
            }
            case tedDownRight:
                isNew = x < v && y < u;
                break;
            case tedDownLeft:
                isNew = x >= W - v && y < u;
                break;
            case tedUpRight:
                isNew = x < v && y >= H - u;
                break;
            case tedUpLeft:
                isNew = x >= W - v && y >= H - u;
                break;
            case tedIn: {
                const int e = v / 2, f = u / 2;
                isNew = !(x >= e && x < W - e && y >= f && y < H - f);
                break;
            }
            default: {
                const int e = (W - v) / 2, f = (H - u) / 2;
                isNew = x >= e && x < W - e && y >= f && y < H - f;
                break;
            }
            }
            out.setPixel(x, y, codeOf(x, y, isNew));
        }
    return out;
}

// Checks a run's frames against the model. For straight runs the offsets are drawn the way the
// effect draws them: one Random(75) a frame, right after the pattern was made.
std::string checkRun(TTEEffectDirection d, bool reversed, int band, int W, int H, int fps, int ms) {
    TWipeTransition effect;
    effect.setDirection(d);
    effect.setReversed(reversed);
    effect.setBandWidth(band);
    effect.setMilliseconds(ms);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), fps);
    const TTEEffectDirection run = reversed ? opposite(d) : d;
    const int b = straight(run) ? band : 0;
    const int length = (run == tedRight || run == tedLeft ? H : W) + 75;
    const auto lines = ditherLines(b, length, run); // leaves the generator where the run's offsets start
    const std::string what =
        std::string(nameOf(d)) + (reversed ? " reversed" : "") + " band " + std::to_string(band);
    if (frames.empty())
        return what + ": no frames";
    for (const fxtest::Frame& f : frames) {
        if (f.info.isFinal)
            continue;
        if (f.info.totalSteps != totalSteps(run, b, W, H))
            return what + ": " + std::to_string(f.info.totalSteps) + " steps";
        const int offset = b > 0 ? lvrandom::Random(75) : 0;
        if (const std::string diff =
                firstDifference(f.image, model(W, H, run, b, f.info.step, lines, offset));
            !diff.empty())
            return what + ", step " + std::to_string(f.info.step) + ": " + diff;
    }
    if (!firstDifference(frames.back().image, fxtest::newPicture(W, H)).empty())
        return what + ": does not end on the new picture";
    return "";
}

constexpr TTEEffectDirection kDirections[] = {tedRight,    tedLeft,    tedDown,   tedUp, tedDownRight,
                                              tedDownLeft, tedUpRight, tedUpLeft, tedIn, tedOut};

TEST(WipePattern, TheGeneratorSeededForThePatternDrawsTheKnownNumbers) {
    lvrandom::setSeed(1642000);
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i)
        drawn.push_back(lvrandom::Random(100));
    EXPECT_EQ(drawn, (std::vector<int>{86, 75, 22, 97, 10, 18, 40, 39}));
}

TEST(WipePattern, EachLineThinsOutTowardsTheLeadingSide) {
    for (const TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp}) {
        SCOPED_TRACE(nameOf(d));
        const QSize area(30, 20);
        const bool across = d == tedRight || d == tedLeft;
        const int length = (across ? area.height() : area.width()) + 75;
        const lvraster::BitMask pattern = WipeDitherPattern(10, area, d);
        EXPECT_EQ(pattern.width(), across ? 10 : length);
        EXPECT_EQ(pattern.height(), across ? length : 10);
        const auto lines = ditherLines(10, length, d);
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(across ? pattern.bit(k, i) : pattern.bit(i, k),
                          lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)])
                    << "line " << k << " position " << i;
        // Line 0 lies next to the wiped part for Right and Down (all new), on the leading side for
        // Left and Up (almost all old).
        int newInLineZero = 0;
        for (int i = 0; i < length; ++i)
            newInLineZero += across ? pattern.bit(0, i) : pattern.bit(i, 0);
        if (d == tedRight || d == tedDown)
            EXPECT_EQ(newInLineZero, length);
        else
            EXPECT_LT(newInLineZero, length / 10);
    }
}

TEST(WipeFrames, StepCountsAndTheBandWidthEachDirectionReads) {
    const struct {
        TTEEffectDirection direction;
        int band, steps;
    } cases[] = {
        {tedRight, 50, 450},    {tedLeft, 50, 450},    {tedDown, 50, 350},   {tedUp, 8, 308},
        {tedDownRight, 0, 700}, {tedDownLeft, 0, 400}, {tedUpRight, 0, 400}, {tedUpLeft, 0, 400},
        {tedIn, 0, 200},        {tedOut, 0, 200},
    };
    for (const auto& c : cases) {
        TWipeTransition effect;
        effect.setDirection(c.direction);
        if (c.band)
            effect.setBandWidth(c.band);
        EXPECT_EQ(effect.BandWidth(), c.band) << nameOf(c.direction);
        EXPECT_EQ(effect.NeedsWorkBitmap(), c.band > 0);
        EXPECT_EQ(effect.NeedsSourceImage(), c.band > 0);
        effect.setMilliseconds(1000);
        const auto frames =
            fxtest::renderFrames(effect, fxtest::oldPicture(400, 300), fxtest::newPicture(400, 300), 5);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().info.totalSteps, c.steps) << nameOf(c.direction);
    }
}

TEST(WipeFrames, EveryDirectionAgainstTheOracle) {
    for (const TTEEffectDirection d : kDirections)
        for (const bool reversed : {false, true}) {
            EXPECT_EQ(checkRun(d, reversed, 8, 41, 27, 1000, fxtest::kEveryStep), "");
            EXPECT_EQ(checkRun(d, reversed, 8, 41, 27, 25, 400), "") << "steps skipped";
        }
    for (const TTEEffectDirection d : {tedRight, tedUp}) {
        EXPECT_EQ(checkRun(d, false, 0, 23, 17, 1000, fxtest::kEveryStep), "") << "a hard edge";
        EXPECT_EQ(checkRun(d, false, 50, 23, 17, 1000, fxtest::kEveryStep), "")
            << "a band wider than the area";
    }
}

TEST(WipeFrames, CornerHalvesRoundToEven) {
    // DownLeft on 400 x 300 (400 steps): at step 6 the wiped corner is Round(6) = 6 wide and
    // Round(4.5) = 4 high.
    TWipeTransition effect;
    effect.setDirection(tedDownLeft);
    const fxtest::Kept kept =
        fxtest::renderKeeping(effect, fxtest::oldPicture(400, 300), fxtest::newPicture(400, 300), {6});
    const QImage& frame = kept.atStep.at(6);
    EXPECT_EQ(frame.pixel(399, 3), codeOf(399, 3, true));
    EXPECT_EQ(frame.pixel(399, 4), codeOf(399, 4, false));
    EXPECT_EQ(frame.pixel(394, 0), codeOf(394, 0, true));
    EXPECT_EQ(frame.pixel(393, 0), codeOf(393, 0, false));
}

// Replaces the pixels of one picture in a coded frame by a colour: the new ones when `newOnes`.
QImage withColour(QImage frame, bool newOnes, QRgb colour) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (((qBlue(frame.pixel(x, y)) & 0x80) != 0) == newOnes)
                frame.setPixel(x, y, colour);
    return frame;
}

TEST(WipeFrames, ThePatternIsKeptForTheNextRunOfTheSameSizeAndDirection) {
    const int W = 30, H = 20;
    TWipeTransition effect;
    effect.setBandWidth(8);
    fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    // A second run that does not seed the generator: the kept pattern leaves the generator alone,
    // so the offsets continue from where the first run left it.
    const std::uint32_t before = lvrandom::seed();
    const auto second =
        fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), std::nullopt);
    const auto right = ditherLines(8, H + 75, tedRight);
    lvrandom::setSeed(before);
    for (const fxtest::Frame& f : second) {
        if (f.info.isFinal)
            continue;
        ASSERT_EQ(
            firstDifference(f.image, model(W, H, tedRight, 8, f.info.step, right, lvrandom::Random(75))), "")
            << "second run, step " << f.info.step;
    }

    // Another direction makes its own pattern, seeding the generator again before the offsets.
    effect.setDirection(tedLeft);
    const auto third =
        fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), std::nullopt);
    const auto left = ditherLines(8, H + 75, tedLeft);
    for (const fxtest::Frame& f : third) {
        if (f.info.isFinal)
            continue;
        ASSERT_EQ(firstDifference(f.image, model(W, H, tedLeft, 8, f.info.step, left, lvrandom::Random(75))),
                  "")
            << "third run, step " << f.info.step;
    }
}

TEST(WipeTwoPasses, TheFirstPassWipesToTheMiddleLookTheSecondFromIt) {
    const int W = 20, H = 14;
    const QRgb middle = 0xFF0102C0u;
    for (const int band : {0, 8}) {
        const TTEEffectDirection d = band ? tedDown : tedDownRight;
        SCOPED_TRACE(nameOf(d));
        TWipeTransition effect;
        effect.setDirection(d);
        effect.setBandWidth(band);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().SolidColor = QColor::fromRgb(middle);
        const auto frames =
            fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
        // Both passes draw with one pattern; the offsets run on from the first pass into the second.
        const auto lines = ditherLines(band, W + 75, d);
        int passTwo = 0;
        for (const fxtest::Frame& f : frames) {
            if (f.info.isFinal)
                continue;
            const QImage coded = model(W, H, d, band, f.info.step, lines, band ? lvrandom::Random(75) : 0);
            const QImage expected =
                f.info.pass == 1 ? withColour(coded, true, middle) : withColour(coded, false, middle);
            passTwo += f.info.pass == 2;
            ASSERT_EQ(firstDifference(f.image, expected), "")
                << "pass " << f.info.pass << " step " << f.info.step;
        }
        EXPECT_EQ(passTwo, totalSteps(d, band, W, H) - 1);
        EXPECT_EQ(firstDifference(frames.back().image, fxtest::newPicture(W, H)), "");
    }
}

TEST(WipeProperties, BandWidthDirectionsAndAssign) {
    TWipeTransition effect;
    EXPECT_EQ(effect.Direction(), tedRight);
    EXPECT_EQ(effect.BandWidth(), 50);
    EXPECT_EQ(effect.Description(), QStringLiteral("Wipe"));
    EXPECT_EQ(effect.EditorClassName(), QStringLiteral("TWipeTransitionEditor"));
    EXPECT_FALSE(effect.AllowsControlRendering());
    for (const int refused : {-1, 40000}) {
        effect.setBandWidth(refused);
        EXPECT_EQ(effect.BandWidth(), 50) << refused;
    }
    effect.setDirection(tedIn);
    EXPECT_EQ(effect.BandWidth(), 0) << "no band without a straight edge";
    effect.setReversed(true);
    EXPECT_EQ(effect.BandWidth(), 0);
    effect.setDirection(tedUp);
    EXPECT_EQ(effect.BandWidth(), 50) << "stored unchanged";
    effect.setDirection(tedRandom);
    EXPECT_EQ(effect.Direction(), tedUp);

    TWipeTransition straightCopy, cornerCopy;
    straightCopy.Assign(effect);
    EXPECT_EQ(straightCopy.BandWidth(), 50);
    EXPECT_TRUE(straightCopy.Reversed());
    TWipeTransition corner;
    corner.setDirection(tedUpLeft);
    cornerCopy.setBandWidth(20);
    cornerCopy.Assign(corner);
    cornerCopy.setDirection(tedRight);
    EXPECT_EQ(cornerCopy.BandWidth(), 0) << "the band width takes what the source reads";
    EXPECT_TRUE(CreateTransitionEffectByClassName(QStringLiteral("TWipeTransition")));
}

} // namespace
