// The bitmap-mask effect: the mask property and its refusals, the stretched mask's thresholds with
// and without smoothing, reversed, and the eight-pixel blend against the per-pixel rule.

#include "transitions/teBmpMsk.h"
#include "transitions/TransEffRegistry.h"

#include "MaskedPatternCheck.h"
#include "SimdVersionCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds an 8-bit grey picture whose byte at (x, y) is level(x, y), so a scan line has one byte
// per pixel; the cast keeps only the low eight bits, so a level of 256 would be stored as 0.
QImage grayMask(int w, int h, const std::function<int(int, int)>& level) {
    QImage mask(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.scanLine(y)[x] = static_cast<std::uint8_t>(level(x, y));
    return mask;
}

// The grey level over pixel (x, y) of a W x H area: the nearest-neighbour stretch rule.
int stretchedLevel(const QImage& mask, int x, int y, int W, int H) {
    // Maps a destination index to the source index under the centre of its pixel, floor((2i + 1) *
    // src / (2 * dst)); for a 16-wide mask over 37 pixels, x = 0 gives 16 / 74 = 0 and x = 36
    // gives 73 * 16 / 74 = 15. The 64-bit products keep large areas from overflowing.
    const auto index = [](int i, int src, int dst) { return int((2LL * i + 1) * src / (2LL * dst)); };
    // Reads the byte directly, so it gives grey levels only for a mask stored with one grey byte
    // per pixel.
    return mask.constScanLine(index(y, mask.height(), H))[index(x, mask.width(), W)];
}

// The smoothed pixel: weight w = min(max(m + step - 255, 0), L) * 256 / L, each of R, G, B moves
// from S toward D by floor((D - S) * w / 256).
QRgb fadedPixel(QRgb s, QRgb d, int m, int step, int L) {
    // Fade widths are 8 to 128, so 256 / L is exact and equals the * 256 / L of the comment above;
    // callers reach here only with L above zero. With m = 200 and L = 32, step 60 gives 5 * 8 =
    // 40, and step 100 gives min(45, 32) * 8 = 256, the whole new pixel.
    const int w = std::min(std::max(m + step - 255, 0), L) * (256 / L);
    auto channel = [&](int a, int b) {
        const int diff = (b - a) * w;
        // Rounds toward minus infinity for negative differences as well: diff = -300 gives -((300
        // + 255) / 256) = -2, which is floor(-1.17), where plain division would give -1.
        return a + (diff >= 0 ? diff / 256 : -((-diff + 255) / 256));
    };
    // qRgb sets alpha to 255, so expected pixels compare equal only to opaque frame pixels.
    return qRgb(channel(qRed(s), qRed(d)), channel(qGreen(s), qGreen(d)), channel(qBlue(s), qBlue(d)));
}

// What one run reports: problem names the first wrong pixel and stays empty if every frame
// matched, totalSteps is taken from the frames, and steps lists each frame's step in delivery
// order.
struct Result {
    std::string problem;
    int totalSteps = 0;
    std::vector<int> steps;
};

// Runs the effect over a W x H area and checks every frame: without smoothing a pixel of level m
// is new from step 256 - m on; with smoothing it fades as fadedPixel says.
Result check(TBmpMaskTransition& effect, int W, int H, int ms, bool reversedLevels) {
    // Every frame is compared with the old and new looks built here, pixel by pixel, against the
    // rule the effect should follow.
    Result result;
    const QSize size(W, H);
    const QImage oldLook = maskcheck::look(size, false), newLook = maskcheck::look(size, true);
    // A fade width of 0 (smoothing level 0) selects the hard switch below; any other width selects
    // fadedPixel.
    const int L = TBmpMaskTransition::FadeWidth(effect.SmoothingLevel());
    effect.setMilliseconds(ms);
    // The effect must be prepared for the area before ExecuteWithBitmaps runs it.
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            // Overwritten on each frame, so the value kept is the one the last frame reports.
            result.totalSteps = info.totalSteps;
            result.steps.push_back(info.step);
            // After the first mismatch, frames are still counted and their steps recorded, but no
            // longer compared.
            if (!result.problem.empty())
                return;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // The level comes from the effect's own copy of the mask, stretched over the
                    // area the same way the effect must stretch it.
                    int m = stretchedLevel(effect.Mask(), x, y, W, H);
                    // Reversed runs turn dark pixels first, so the level is flipped before the
                    // same rule is applied: level 0 then turns at step 1.
                    if (reversedLevels)
                        m = 255 - m;
                    QRgb expected;
                    // The final frame must show the new picture everywhere, whatever the mask
                    // holds.
                    if (info.isFinal)
                        expected = newLook.pixel(x, y);
                    else if (L == 0)
                        expected = (info.step >= 256 - m ? newLook : oldLook).pixel(x, y);
                    else
                        expected = fadedPixel(oldLook.pixel(x, y), newLook.pixel(x, y), m, info.step, L);
                    // Only the first wrong pixel is reported, and the rest of that frame is
                    // skipped.
                    if (frame.pixel(x, y) != expected) {
                        result.problem = "step " + std::to_string(info.step) + ": pixel " +
                                         std::to_string(x) + ", " + std::to_string(y) + " (level " +
                                         std::to_string(m) + ")";
                        return;
                    }
                }
        },
        100, 1u);
    return result;
}

// The mask must have eight bits per pixel, the effect copies it, and an empty picture clears it.
TEST(BmpMaskTransition, TheMaskMustHaveEightBitsAndIsCopied) {
    TBmpMaskTransition effect;
    // A new effect starts with no mask.
    EXPECT_TRUE(effect.Mask().isNull());
    QImage colour(4, 4, QImage::Format_RGB32);
    colour.fill(Qt::white);
    try {
        // A 32-bit picture must throw, not be taken.
        effect.setMask(colour);
        ADD_FAILURE() << "a 32-bit mask was taken";
    } catch (const ETransitionEffectError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Transition mask should have 8 bits per pixel"));
    }
    // A refused mask leaves the effect's mask as it was, here still empty.
    EXPECT_TRUE(effect.Mask().isNull());
    QImage mask = grayMask(3, 2, [](int x, int y) { return 10 * x + y; });
    effect.setMask(mask);
    mask.fill(0);
    EXPECT_EQ(effect.Mask().constScanLine(1)[2], 21) << "the effect keeps its own copy";
    // An indexed 8-bit picture is accepted and kept in its indexed format, not turned into grey.
    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    indexed.fill(1);
    effect.setMask(indexed);
    EXPECT_EQ(effect.Mask().format(), QImage::Format_Indexed8);
    effect.setMask(QImage()); // an empty picture clears it
    EXPECT_TRUE(effect.Mask().isNull());
}

// Smoothing levels run from 0 to 5, and the level changes the aligned width and whether the work
// bitmap may be the source.
TEST(BmpMaskTransition, SettingsAndCapabilities) {
    TBmpMaskTransition effect;
    EXPECT_EQ(effect.SmoothingLevel(), 0);
    effect.setSmoothingLevel(5);
    EXPECT_EQ(effect.SmoothingLevel(), 5);
    // Levels outside 0..5 are ignored, so the level stays at 5.
    effect.setSmoothingLevel(6); // ignored
    effect.setSmoothingLevel(-1);
    EXPECT_EQ(effect.SmoothingLevel(), 5);
    EXPECT_EQ(effect.AlignedWidth(33), 40);
    EXPECT_FALSE(effect.WorkBitmapMayBeSource());
    effect.setSmoothingLevel(0);
    EXPECT_EQ(effect.AlignedWidth(33), 36);
    EXPECT_TRUE(effect.WorkBitmapMayBeSource());
    EXPECT_FALSE(effect.AllowsControlRendering());
    EXPECT_TRUE(effect.NeedsWorkBitmap());
    EXPECT_EQ(effect.EditorClassName(), QStringLiteral("TBmpMaskTransitionEditor"));
    // Level 0 has no fade, and each level above it doubles the width from 8 up to 128.
    const int widths[] = {0, 8, 16, 32, 64, 128};
    for (int level = 0; level <= 5; ++level)
        EXPECT_EQ(TBmpMaskTransition::FadeWidth(level), widths[level]);
    // The registry creates the effect from its class name, with its description.
    const auto made = CreateTransitionEffectByClassName(QStringLiteral("TBmpMaskTransition"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Description(), QStringLiteral("Bitmap mask"));
}

// A run with no mask throws its error, and afterwards no transition is left marked busy.
TEST(BmpMaskTransition, AnEmptyMaskEndsTheRunWithItsError) {
    TBmpMaskTransition effect;
    effect.setMilliseconds(100);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 8, 8)));
    const QImage look = maskcheck::look(QSize(8, 8), false);
    try {
        effect.ExecuteWithBitmaps(
            look, look, [](const QImage&, lvfx::FrameInfo) {}, 100, 1u);
        ADD_FAILURE() << "the run went ahead without a mask";
    } catch (const ETransitionEffectError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Transition mask is empty"));
    }
    EXPECT_FALSE(TransitionBusy());
}

// Each of the 256 levels must turn at its own step when the mask is stretched up, down or not at
// all, reversed or not, and at two durations.
TEST(BmpMaskTransition, PixelsTurnInTheOrderOfTheirGreyLevels) {
    // A mask of every level, stretched up and down over areas of odd sizes.
    const QImage levels = grayMask(16, 16, [](int x, int y) { return 16 * y + x; });
    // 37 x 21 stretches the 16 x 16 mask unevenly, 11 x 9 shrinks it, and 16 x 16 keeps it one to
    // one.
    for (const QSize area : {QSize(37, 21), QSize(11, 9), QSize(16, 16)})
        for (const bool reversed : {false, true})
            for (const int ms : {100000, 400}) {
                TBmpMaskTransition effect;
                effect.setMask(levels);
                effect.setReversed(reversed);
                const Result run = check(effect, area.width(), area.height(), ms, reversed);
                EXPECT_TRUE(run.problem.empty()) << area.width() << " x " << area.height() << ", reversed "
                                                 << reversed << ", " << ms << " ms: " << run.problem;
                // Without smoothing a run has 256 steps, whatever the area.
                EXPECT_EQ(run.totalSteps, 256);
            }
}

// A 1 x 1 mask of 128 stretched over 12 x 5 gives every pixel level 128, so the whole frame turns
// at step 256 - 128 = 128.
TEST(BmpMaskTransition, ASingleGreyTurnsEverythingAtItsStep) {
    TBmpMaskTransition effect;
    effect.setMask(grayMask(1, 1, [](int, int) { return 128; }));
    const QSize size(12, 5);
    const QImage oldLook = maskcheck::look(size, false), newLook = maskcheck::look(size, true);
    effect.setMilliseconds(100000);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    int checked = 0;
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            EXPECT_EQ(frame, info.step < 128 ? oldLook : newLook) << "step " << info.step;
            ++checked;
        },
        100, 1u);
    EXPECT_EQ(checked, 256);
}

// With smoothing, levels fade over FadeWidth steps. Level 3 is also run reversed.
TEST(BmpMaskTransition, SmoothedPixelsFadeOverTheLevelsWidth) {
    const QImage levels = grayMask(16, 16, [](int x, int y) { return 16 * y + x; });
    for (int level = 1; level <= 5; ++level)
        for (const int ms : {100000, 700}) {
            TBmpMaskTransition effect;
            effect.setMask(levels);
            effect.setSmoothingLevel(level);
            effect.setReversed(level == 3);
            const Result run = check(effect, 21, 16, ms, level == 3);
            EXPECT_TRUE(run.problem.empty()) << "level " << level << ", " << ms << " ms: " << run.problem;
            // The last level starts its fade at step 256 and needs L - 1 more steps: level 5 (L =
            // 128) gives 383 steps.
            EXPECT_EQ(run.totalSteps, 256 + TBmpMaskTransition::FadeWidth(level) - 1);
        }
}

// A palette mask's levels come from its colour table, not from the index bytes.
TEST(BmpMaskTransition, APaletteMaskIsReadThroughItsGreys) {
    // Index 0 is white, index 1 black: the left half (index 0) turns at step 1, the right half last.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    TBmpMaskTransition effect;
    effect.setMask(indexed);
    // Stretched from 2 to 8 pixels wide, columns 0 to 3 take source pixel 0 ((2 * 3 + 1) * 2 / 16
    // = 0) and columns 4 to 7 take source pixel 1 (9 * 2 / 16 = 1).
    const QSize size(8, 2);
    const QImage oldLook = maskcheck::look(size, false), newLook = maskcheck::look(size, true);
    effect.setMilliseconds(100000);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            // White (255) turns at step 1, black (0) at step 256, so at both step 1 and step 255
            // column 3 is new and column 4 still old.
            if (info.step == 1 || info.step == 255) {
                EXPECT_EQ(frame.pixel(3, 1), newLook.pixel(3, 1)) << info.step;
                EXPECT_EQ(frame.pixel(4, 1), oldLook.pixel(4, 1)) << info.step;
            }
        },
        100, 1u);
}

// Each version of the two routines: the SSE2 version where this processor runs it.
class BmpMaskVersion : public testing::TestWithParam<SimdLevel> {
protected:
    // Skips any level this processor cannot run, then fetches that level's blend and range-copy
    // routines, both of which must exist.
    void SetUp() override {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
        blend_ = lvmask::bitmapMaskBlendVersion(GetParam());
        rangeCopy_ = lvmask::bitmapMaskRangeCopyVersion(GetParam());
        ASSERT_TRUE(blend_ && rangeCopy_);
    }
    lvmask::BitmapMaskBlendFunction blend_ = nullptr;
    lvmask::BitmapMaskRangeCopyFunction rangeCopy_ = nullptr;
};

// The range copy writes d only where the grey lies in low..high and leaves every other work pixel
// untouched.
TEST_P(BmpMaskVersion, TheRangeCopyTakesExactlyTheLevelsInRange) {
    // 37 pixels are two groups of sixteen and a tail of five.
    const int W = 37, H = 2; // groups of sixteen and a tail
    QImage gray(W, H, QImage::Format_Grayscale8), d(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Steps of 53 and 101 spread the levels across the whole 0..255 range.
            gray.scanLine(y)[x] = static_cast<std::uint8_t>((x * 53 + y * 101) % 256);
            // Every d pixel has blue 255, so none of them can equal the opaque black the work
            // starts with.
            d.setPixel(x, y, qRgb(x, y, 255));
        }
    const struct {
        int low, high;
    } ranges[] = {{0, 0}, {255, 255}, {0, 255}, {10, 200}, {128, 128}, {200, 10}, {-5, 3}, {250, 300}};
    for (const auto& range : ranges) {
        QImage work(W, H, QImage::Format_RGB32);
        // Opaque black marks every pixel the copy has not written.
        work.fill(0xFF000000u);
        rangeCopy_(work, d, gray, range.low, range.high, QRect(0, 0, W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int m = gray.constScanLine(y)[x];
                const bool inside = m >= range.low && m <= range.high;
                ASSERT_EQ(work.pixel(x, y), inside ? d.pixel(x, y) : 0xFF000000u)
                    << range.low << " .. " << range.high << ", pixel " << x << ", " << y;
            }
    }
}

// Blending from an earlier frame's picture to a later step must give exactly fadedPixel's result
// for every pixel.
TEST_P(BmpMaskVersion, EightPixelsAtATimeMatchThePixelRule) {
    std::mt19937 random(7);
    // 29 pixels are three groups of eight and a tail of five.
    const int W = 29, H = 3; // whole groups of eight and a tail
    QImage s(W, H, QImage::Format_RGB32), d(W, H, QImage::Format_RGB32),
        gray(W, H, QImage::Format_Grayscale8);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            s.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
            d.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
            gray.scanLine(y)[x] = static_cast<std::uint8_t>(random());
        }
    for (int level = 1; level <= 5; ++level) {
        const int L = TBmpMaskTransition::FadeWidth(level);
        // 255 + L is the last smoothed step, since a run has 256 + L - 1 steps.
        for (int step = 1; step <= 255 + L; ++step) {
            // Work holds the frame of a step before (the old picture before the first step).
            const int previous = std::max(0, step - 1 - step % 5);
            QImage work(W, H, QImage::Format_RGB32);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    work.setPixel(x, y,
                                  previous == 0 ? s.pixel(x, y)
                                                : fadedPixel(s.pixel(x, y), d.pixel(x, y),
                                                             gray.constScanLine(y)[x], previous, L));
            // The routine receives both the previous step and the new one; any pixel it leaves
            // alone must already hold the new step's value.
            blend_(work, s, d, gray, step, previous, L, QRect(0, 0, W, H));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(work.pixel(x, y),
                              fadedPixel(s.pixel(x, y), d.pixel(x, y), gray.constScanLine(y)[x], step, L))
                        << "level " << level << ", step " << step << ", pixel " << x << ", " << y;
        }
    }
}

// Rectangles starting at every offset within a vector and ending anywhere, over rows whose
// starts fall on varying alignments (a width of 45 pixels), work pictures of noise (so a group
// the routine passes over must be the same group in every version), every fade width, steps at
// both ends and beyond, and every range edge.
struct Shape {
    // left runs over every offset within a 16-pixel vector; width is the rectangle's width,
    // possibly 0.
    int left, width;
};

// 16 offsets times 11 widths gives 176 shapes. The largest reaches column 15 + 29 = 44, still
// inside 45-pixel rows.
std::vector<Shape> everyShape() {
    std::vector<Shape> shapes;
    for (int left = 0; left < 16; ++left)
        for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 29})
            shapes.push_back({left, width});
    return shapes;
}

// Each routine version must write exactly the bytes of the SimdLevel::None version, for every
// shape, step pair and fade width.
TEST_P(BmpMaskVersion, BlendGivesTheReferenceBytes) {
    std::mt19937 random(11);
    const int W = 45, H = 5;
    const QImage s = noisePixels(W, H, random), d = noisePixels(W, H, random),
                 gray = noiseGrays(W, H, random);
    // The version for SimdLevel::None serves as the reference.
    const auto reference = lvmask::bitmapMaskBlendVersion(SimdLevel::None);
    const struct {
        int step, previous;
    } steps[] = {{0, 0},     {1, 0},     {1, -1},    {40, 39}, {200, 150}, {255, 254}, {256, 0},
                 {300, 299}, {383, 382}, {510, 300}, {600, 0}, {-7, -20},  {100000, 5}};
    for (int level = 1; level <= 5; ++level) {
        const int L = TBmpMaskTransition::FadeWidth(level);
        for (const auto& step : steps)
            for (const Shape& shape : everyShape()) {
                const QRect rect(shape.left, 1, shape.width, 3);
                // A fresh noise start means any pixel a version leaves alone must also be left
                // alone by the reference.
                const QImage start = noisePixels(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                reference(expected, s, d, gray, step.step, step.previous, L, rect);
                blend_(actual, s, d, gray, step.step, step.previous, L, rect);
                // An empty string from firstPixelDifference means the two pictures are identical.
                ASSERT_EQ(firstPixelDifference(actual, expected), "")
                    << "fade width " << L << ", step " << step.step << " after " << step.previous << ", left "
                    << shape.left << ", width " << shape.width;
            }
    }
    // A fade width no smoothing level has draws nothing in any version.
    for (int width : {0, -8, 100, 512}) {
        QImage work = s.copy();
        blend_(work, s, d, gray, 300, 0, width, QRect(0, 0, W, H));
        EXPECT_EQ(work, s) << "fade width " << width;
    }
}

// The same comparison with the reference, for the range copy, over full-height rectangles.
TEST_P(BmpMaskVersion, RangeCopyGivesTheReferenceBytes) {
    std::mt19937 random(13);
    const int W = 45, H = 5;
    const QImage d = noisePixels(W, H, random), gray = noiseGrays(W, H, random);
    const auto reference = lvmask::bitmapMaskRangeCopyVersion(SimdLevel::None);
    const struct {
        int low, high;
    } ranges[] = {{0, 0},     {0, 255}, {255, 255},  {1, 254}, {0, 127},
                  {128, 255}, {97, 98}, {-300, 400}, {5, 4}};
    for (const auto& range : ranges)
        for (const Shape& shape : everyShape()) {
            // Rows of 45 pixels make each row start at a different alignment.
            const QRect rect(shape.left, 0, shape.width, H);
            const QImage start = noisePixels(W, H, random);
            QImage expected = start.copy(), actual = start.copy();
            reference(expected, d, gray, range.low, range.high, rect);
            rangeCopy_(actual, d, gray, range.low, range.high, rect);
            ASSERT_EQ(firstPixelDifference(actual, expected), "")
                << "range " << range.low << " .. " << range.high << ", left " << shape.left << ", width "
                << shape.width;
        }
}

// The levels with a version of both routines written; one the processor lacks is skipped.
INSTANTIATE_TEST_SUITE_P(Versions, BmpMaskVersion, testing::ValuesIn(lvmask::bitmapMaskRoutinesLevels()),
                         simdTestName);

} // namespace

namespace {

// Passing over the runs of 64 pixels whose greys do not change weight gives exactly the bytes of
// the plain reference routines, whatever the rectangle's start (one off the grid of eight falls
// back to the plain loop), over masks whose rows end inside a run.
TEST(BmpMaskGrayRuns, SkippingRunsGivesTheReferenceBytes) {
    std::mt19937 random(19);
    // With 150 pixels a row holds runs of 64, 64 and then 22, so each row ends inside a run.
    const int W = 150, H = 4;
    const QImage s = noisePixels(W, H, random), d = noisePixels(W, H, random);
    // Smooth ramps (which leave whole runs out of a frame's band) and noise.
    QImage gray = grayMask(W, H, [](int x, int y) { return (x * 255 / (W - 1) + 40 * y) % 256; });
    // Row 3 is replaced by noise, so its runs rarely share a weight.
    const QImage noisy = noiseGrays(W, H, random);
    for (int x = 0; x < W; ++x)
        gray.scanLine(3)[x] = noisy.constScanLine(3)[x];
    // Runs are built from this mask and must report that they describe it before they are used.
    const lvmask::GrayRuns runs(gray);
    ASSERT_TRUE(runs.describes(gray));
    const auto reference = lvmask::bitmapMaskBlendVersion(SimdLevel::None);
    const auto referenceCopy = lvmask::bitmapMaskRangeCopyVersion(SimdLevel::None);
    const struct {
        int step, previous;
    } steps[] = {{1, 0}, {40, 39}, {200, 150}, {255, 254}, {300, 299}, {20, 60}, {600, 0}};
    for (int level = 1; level <= 5; ++level) {
        const int L = TBmpMaskTransition::FadeWidth(level);
        for (const auto& step : steps)
            for (int left : {0, 3, 8, 64, 70})
                for (int width : {W, 61, 64, 77}) {
                    const QRect rect(left, 0, width, H);
                    const QImage start = noisePixels(W, H, random);
                    QImage expected = start.copy(), actual = start.copy();
                    reference(expected, s, d, gray, step.step, step.previous, L, rect);
                    lvmask::bitmapMaskBlend(actual, s, d, gray, step.step, step.previous, L, rect, runs);
                    ASSERT_EQ(firstPixelDifference(actual, expected), "")
                        << "fade width " << L << ", step " << step.step << " after " << step.previous
                        << ", left " << left << ", width " << width;
                    expected = start.copy();
                    actual = start.copy();
                    // The range is derived from the steps: step 200 after 150 copies levels
                    // 55..105, and {20, 60} gives the inverted range 235..195.
                    referenceCopy(expected, d, gray, 255 - step.step, 255 - step.previous, rect);
                    lvmask::bitmapMaskRangeCopy(actual, d, gray, 255 - step.step, 255 - step.previous, rect,
                                                runs);
                    ASSERT_EQ(firstPixelDifference(actual, expected), "")
                        << "range copy, step " << step.step << ", left " << left << ", width " << width;
                }
    }
    // Runs of another mask are not used.
    EXPECT_FALSE(runs.describes(QImage(W + 1, H, QImage::Format_Grayscale8)));
    // Default-built runs do not describe this mask, and neither do runs of a mask with another
    // width (line above).
    EXPECT_FALSE(lvmask::GrayRuns().describes(gray));
}

} // namespace

namespace {

// Every version of the smoothing blend, AVX2 included, against the reference and against the
// pixel rule, over rectangles at every offset within a vector, every fade width and steps at both
// ends and beyond.
class BmpMaskBlendVersion : public testing::TestWithParam<SimdLevel> {};

// Every blend version, not just those that also have a range copy, must match the reference byte
// for byte.
TEST_P(BmpMaskBlendVersion, GivesTheReferenceBytes) {
    if (!processorRuns(GetParam()))
        GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
    const auto blend = lvmask::bitmapMaskBlendVersion(GetParam());
    ASSERT_NE(blend, nullptr);
    // The reference is again the SimdLevel::None version.
    const auto reference = lvmask::bitmapMaskBlendVersion(SimdLevel::None);
    std::mt19937 random(23);
    const int W = 45, H = 4;
    const QImage s = noisePixels(W, H, random), d = noisePixels(W, H, random),
                 gray = noiseGrays(W, H, random);
    const struct {
        int step, previous;
    } steps[] = {{1, 0},   {1, -1},    {40, 39},   {200, 150}, {255, 254},
                 {256, 0}, {383, 382}, {510, 300}, {-7, -20}};
    for (int level = 1; level <= 5; ++level) {
        const int L = TBmpMaskTransition::FadeWidth(level);
        for (const auto& step : steps)
            for (const Shape& shape : everyShape()) {
                const QRect rect(shape.left, 1, shape.width, 3);
                const QImage start = noisePixels(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                reference(expected, s, d, gray, step.step, step.previous, L, rect);
                blend(actual, s, d, gray, step.step, step.previous, L, rect);
                ASSERT_EQ(firstPixelDifference(actual, expected), "")
                    << "fade width " << L << ", step " << step.step << " after " << step.previous << ", left "
                    << shape.left << ", width " << shape.width;
            }
        // From the old picture, every pixel drawn is the pixel rule's.
        QImage work = s.copy();
        // From the old picture to step 300, a small width turns every pixel fully new, while for L
        // = 128 a pixel of level 0 gets weight min(45, 128) * 2 = 90, so both fully new and
        // part-faded pixels occur.
        blend(work, s, d, gray, 300, 0, L, QRect(0, 0, W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(work.pixel(x, y), TBmpMaskTransition::BlendPixel(s.pixel(x, y), d.pixel(x, y),
                                                                           gray.constScanLine(y)[x], 300, L))
                    << "fade width " << L << ", pixel " << x << ", " << y;
    }
}

// The levels come from bitmapMaskBlendLevels, which may list more levels than the suite above that
// needs both routines.
INSTANTIATE_TEST_SUITE_P(Versions, BmpMaskBlendVersion, testing::ValuesIn(lvmask::bitmapMaskBlendLevels()),
                         simdTestName);

} // namespace
