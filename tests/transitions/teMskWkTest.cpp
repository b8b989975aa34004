// The pixel routines of the masked effects on small exact cases: the changed-area split, the copy
// through a 1-bit mask, the previous-mask step, the smoothing blend, the ageing of grey masks and
// the copy through a grey range.

#include "transitions/teMskWk.h"

#include "SimdVersionCheck.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <string>
#include <vector>

namespace {

using lvraster::BitMask;
using lvraster::ltrb;

std::string text(const QRect& r) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.x() + r.width())
        .arg(r.y() + r.height())
        .toStdString();
}

std::string text(const std::vector<QRect>& rects) {
    std::string out;
    for (const QRect& r : rects)
        out += text(r) + " ";
    return out;
}

TEST(ChangedParts, WidensTheOuterAndNarrowsTheExcludedRectangleToWholeUnits) {
    const struct {
        const char* what;
        QRect outer, excluded;
        int unit;
        std::vector<QRect> parts;
    } cases[] = {
        {"nothing excluded", ltrb(3, 1, 13, 4), QRect(), 8, {ltrb(0, 1, 16, 4)}},
        {"already whole units", ltrb(8, 0, 24, 2), QRect(), 8, {ltrb(8, 0, 24, 2)}},
        {"excluded narrower than a unit excludes nothing",
         ltrb(0, 0, 32, 10),
         ltrb(3, 2, 12, 5),
         8,
         {ltrb(0, 0, 32, 10)}},
        {"four parts around the excluded middle",
         ltrb(2, 0, 30, 10),
         ltrb(5, 3, 27, 6),
         8,
         {ltrb(0, 0, 32, 3), ltrb(0, 6, 32, 10), ltrb(0, 3, 8, 6), ltrb(24, 3, 32, 6)}},
        {"excluded up to the edges leaves rows only",
         ltrb(0, 0, 16, 6),
         ltrb(0, 2, 16, 4),
         8,
         {ltrb(0, 0, 16, 2), ltrb(0, 4, 16, 6)}},
        {"words of 32", ltrb(40, 0, 70, 1), QRect(), 32, {ltrb(32, 0, 96, 1)}},
        {"excluded is cut to the outer rectangle",
         ltrb(0, 0, 16, 4),
         ltrb(8, -5, 40, 2),
         8,
         {ltrb(0, 2, 16, 4), ltrb(0, 0, 8, 2)}},
        {"empty outer", QRect(), ltrb(0, 0, 8, 8), 8, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(lvmask::changedParts(c.outer, c.excluded, c.unit)), text(c.parts)) << c.what;
}

TEST(ChangedParts, WidenedUnionCoversOverlapsOnce) {
    // Two rectangles that only meet once widened: the union must not hold the shared unit twice.
    const QRegion region = lvmask::widenedUnion({ltrb(1, 0, 5, 2), ltrb(6, 1, 12, 3)}, 8);
    EXPECT_EQ(region, QRegion(ltrb(0, 0, 8, 1)) + QRegion(ltrb(0, 1, 16, 3)));
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    EXPECT_EQ(area, 8 + 2 * 16);
}

// A 16 x 2 picture whose pixel (x, y) is 0xFF000000 | (base + 16 y + x).
QImage numbered(int base, int width = 16, int height = 2) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(base + width * y + x));
    return image;
}

// A mask from rows of '0' and '1' (leftmost pixel first).
BitMask maskOf(const std::vector<std::string>& rows, int width) {
    BitMask mask(width, static_cast<int>(rows.size()), true);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            mask.setBit(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '1');
    return mask;
}

std::string bitsOf(const BitMask& mask) {
    std::string out;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x)
            out += mask.bit(x, y) ? '1' : '0';
        out += '\n';
    }
    return out;
}

TEST(MaskedCopy, TakesTheNewPixelWhereTheBitIsZeroInsideTheRectangle) {
    QImage work = numbered(0);
    const QImage destination = numbered(1000);
    // Row 0: a mixed byte, then a byte of zeros. Row 1: all kept, then one zero at the far end.
    const BitMask mask = maskOf({"0110111000000000", "1111111111111110"}, 32);
    lvmask::maskedCopy(work, destination, mask, ltrb(0, 0, 16, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool takesNew = !mask.bit(x, y);
            EXPECT_EQ(work.pixel(x, y), (takesNew ? destination : numbered(0)).pixel(x, y)) << x << ", " << y;
        }
    // Outside the rectangle nothing changes, whatever the mask says.
    QImage part = numbered(0);
    lvmask::maskedCopy(part, destination, mask, ltrb(8, 0, 16, 1));
    EXPECT_EQ(part.pixel(0, 0), numbered(0).pixel(0, 0));
    EXPECT_EQ(part.pixel(8, 0), destination.pixel(8, 0));
    EXPECT_EQ(part.pixel(15, 1), numbered(0).pixel(15, 1));
}

TEST(MergePreviousMask, KeepsOnlyPixelsNotTakenOverBeforeAndCollectsTheRest) {
    // Pixels 0..3 were taken over before (previous 0); the mask now covers 0..5.
    BitMask mask = maskOf({"00000011"
                           "11111111"
                           "11111111"
                           "11111111"
                           "00"},
                          40);
    BitMask previous = maskOf({"00001111"
                               "11111111"
                               "11111111"
                               "11111111"
                               "11"},
                              40);
    lvmask::mergePreviousMask(mask, previous, ltrb(0, 0, 32, 1));
    EXPECT_EQ(bitsOf(mask), "1111001111111111111111111111111100111111\n");
    EXPECT_EQ(bitsOf(previous), "0000001111111111111111111111111111111111\n");
    // The second word lay outside the rectangle: untouched.
    // Running it again gives the same previous mask and takes nothing more.
    lvmask::mergePreviousMask(mask, previous, ltrb(0, 0, 32, 1));
    EXPECT_EQ(bitsOf(previous), "0000001111111111111111111111111111111111\n");
}

TEST(SmoothPixel, IsTheNewPixelPlusTheFloorOfTheWeightedDifference) {
    for (int m = 0; m < 256; ++m) {
        const int w = m == 0 ? 0 : m + 1;
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                const int diff = (s - d) * w;
                const int floorQuotient = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
                const auto expected = static_cast<std::uint32_t>(d + floorQuotient);
                const std::uint32_t got =
                    lvmask::smoothPixel(static_cast<std::uint32_t>(s) << 8,
                                        static_cast<std::uint32_t>(d) << 8, static_cast<std::uint8_t>(m));
                if (got != (0xFF000000u | expected << 8))
                    FAIL() << "s " << s << " d " << d << " m " << m << ": " << ((got >> 8) & 0xFF)
                           << " instead of " << expected;
            }
    }
    EXPECT_EQ(lvmask::smoothPixel(0xFF123456u, 0xFFABCDEFu, 255), 0xFF123456u); // the old pixel
    EXPECT_EQ(lvmask::smoothPixel(0xFF123456u, 0xFFABCDEFu, 0), 0xFFABCDEFu);   // the new one
}

// Each version of the smoothing blend: the SSE2 version where this processor runs it.
class SmoothBlendVersion : public testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
        blend_ = lvmask::smoothBlendVersion(GetParam());
        ASSERT_NE(blend_, nullptr);
    }
    lvmask::SmoothBlendFunction blend_ = nullptr;
};

TEST_P(SmoothBlendVersion, EqualsThePixelFormulaEverywhereAndLeavesTheRestAlone) {
    std::mt19937 random(5);
    const int width = 64, height = 5;
    auto noise = [&] {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
        return image;
    };
    const QImage source = noise(), destination = noise();
    QImage gray(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Groups of eight that are all old, all new, or mixed with every level somewhere.
            const int group = x / 8;
            const int level = group == 1 ? 255 : group == 2 ? 0 : static_cast<int>(random() % 256);
            gray.scanLine(y)[x] = static_cast<uchar>(level);
        }
    for (const QRect& rect : {ltrb(0, 0, 64, 5), ltrb(8, 1, 40, 3), ltrb(3, 0, 61, 5)}) {
        // The work picture starts as the old picture, as in a run.
        QImage work = source.copy();
        blend_(work, source, destination, gray, rect);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = rect.contains(x, y);
                const QRgb expected = inside
                                          ? lvmask::smoothPixel(source.pixel(x, y), destination.pixel(x, y),
                                                                gray.pixel(x, y) & 0xFF)
                                          : source.pixel(x, y);
                ASSERT_EQ(work.pixel(x, y), expected) << text(rect) << " at " << x << ", " << y;
            }
    }
}

// Rectangles starting at every offset within a vector and ending anywhere, rows starting on
// varying alignments (45 pixels wide), grey rows with whole groups of 0 and 255 and random
// levels, and work pictures of noise: a group passed over must be the same in every version.
TEST_P(SmoothBlendVersion, GivesTheReferenceBytes) {
    std::mt19937 random(17);
    const int W = 45, H = 6;
    const auto reference = lvmask::smoothBlendVersion(SimdLevel::None);
    for (int round = 0; round < 4; ++round) {
        const QImage s = noisePixels(W, H, random), d = noisePixels(W, H, random);
        const QImage gray = noiseGrays(W, H, random);
        for (int left = 0; left < 16; ++left)
            for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 24, 29}) {
                const QRect rect(left, round % 2, width, H - 1);
                const QImage start = noisePixels(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                reference(expected, s, d, gray, rect);
                blend_(actual, s, d, gray, rect);
                ASSERT_EQ(firstPixelDifference(actual, expected), "")
                    << "round " << round << ", left " << left << ", width " << width;
            }
    }
}

// The reference and SSE2 levels where a version is written; one the processor lacks is skipped.
INSTANTIATE_TEST_SUITE_P(Versions, SmoothBlendVersion,
                         testing::ValuesIn(levelsOfBoth({SimdLevel::None, SimdLevel::Sse2},
                                                        lvmask::smoothBlendLevels())),
                         simdTestName);

std::vector<int> rowOf(const QImage& gray, int y = 0) {
    std::vector<int> row;
    for (int x = 0; x < gray.width(); ++x)
        row.push_back(gray.constScanLine(y)[x]);
    return row;
}

QImage grayRow(const std::vector<int>& values) {
    QImage gray(static_cast<int>(values.size()), 1, QImage::Format_Grayscale8);
    for (std::size_t x = 0; x < values.size(); ++x)
        gray.scanLine(0)[x] = static_cast<uchar>(values[x]);
    return gray;
}

TEST(GrayDecay, LowersFadingBytesStoppingAtZeroAndLeavesTheOldAlone) {
    QImage gray =
        grayRow({255, 236, 205, 19, 10, 0, 255, 31, 255, 255, 255, 255, 255, 255, 255, 255, 100, 50});
    lvmask::decayGray(gray, ltrb(0, 0, 17, 1), 31);
    EXPECT_EQ(rowOf(gray), (std::vector<int>{255, 205, 174, 0, 0, 0, 255, 0, 255, 255, 255, 255, 255, 255,
                                             255, 255, 69, 50}));
}

TEST(GrayDecay, CurrentMaskTakesThePreviousFramesAgedGreyWhereItWasFading) {
    QImage current = grayRow({255, 236, 255, 7, 255, 255, 255, 255, 9});
    const QImage previous = grayRow({255, 255, 100, 20, 3, 255, 255, 255, 9});
    lvmask::decayFromPrevious(current, previous, ltrb(0, 0, 8, 1), 8);
    EXPECT_EQ(rowOf(current), (std::vector<int>{255, 236, 92, 12, 0, 255, 255, 255, 9}));
}

TEST(RangeCopy, TakesTheNewPixelsWhoseGreyLiesInTheRange) {
    QImage work = numbered(0, 6, 1);
    const QImage destination = numbered(1000, 6, 1);
    const QImage gray = grayRow({0, 127, 128, 200, 255, 128});
    lvmask::rangeCopy(work, destination, gray, 128, 200, ltrb(0, 0, 5, 1));
    const bool taken[] = {false, false, true, true, false, false};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(work.pixel(x, 0), (taken[x] ? destination : numbered(0, 6, 1)).pixel(x, 0)) << x;
}

} // namespace

namespace {

// Each version of the two ageing routines against the reference, over grey masks of runs of 0,
// 255 and noise, rectangles at every offset within a vector and of widths around its length, and
// every kind of amount (none, small, the whole range, more than it, negative).
class GrayDecayVersion : public testing::TestWithParam<SimdLevel> {};

TEST_P(GrayDecayVersion, GivesTheReferenceBytes) {
    if (!processorRuns(GetParam()))
        GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
    const auto decayGray = lvmask::decayGrayVersion(GetParam());
    const auto fromPrevious = lvmask::decayFromPreviousVersion(GetParam());
    ASSERT_TRUE(decayGray && fromPrevious);
    const auto referenceGray = lvmask::decayGrayVersion(SimdLevel::None);
    const auto referencePrevious = lvmask::decayFromPreviousVersion(SimdLevel::None);
    std::mt19937 random(17);
    const int W = 53, H = 4;
    for (int decay : {-3, 0, 1, 2, 31, 200, 255, 400})
        for (int left = 0; left < 17; ++left)
            for (int width : {0, 1, 7, 8, 15, 16, 17, 31, 33}) {
                const QRect rect(left, 1, width, 2);
                const QImage start = noiseGrays(W, H, random), previous = noiseGrays(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                referenceGray(expected, rect, decay);
                decayGray(actual, rect, decay);
                ASSERT_EQ(actual, expected)
                    << "grey, decay " << decay << ", left " << left << ", width " << width;
                expected = start.copy();
                actual = start.copy();
                referencePrevious(expected, previous, rect, decay);
                fromPrevious(actual, previous, rect, decay);
                ASSERT_EQ(actual, expected)
                    << "previous, decay " << decay << ", left " << left << ", width " << width;
            }
}

INSTANTIATE_TEST_SUITE_P(Versions, GrayDecayVersion, testing::ValuesIn(lvmask::decayLevels()), simdTestName);

} // namespace

namespace {

// Every version of the smoothing blend, AVX2 included, against the reference over grey masks of
// runs of 0, 255 and noise and rectangles at every offset within a vector.
class SmoothBlendEveryVersion : public testing::TestWithParam<SimdLevel> {};

TEST_P(SmoothBlendEveryVersion, GivesTheReferenceBytes) {
    if (!processorRuns(GetParam()))
        GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
    const auto blend = lvmask::smoothBlendVersion(GetParam());
    ASSERT_NE(blend, nullptr);
    const auto reference = lvmask::smoothBlendVersion(SimdLevel::None);
    std::mt19937 random(29);
    const int W = 45, H = 4;
    for (int round = 0; round < 4; ++round) {
        const QImage s = noisePixels(W, H, random), d = noisePixels(W, H, random),
                     gray = noiseGrays(W, H, random);
        for (int left = 0; left < 17; ++left)
            for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 24, 28}) {
                const QRect rect(left, 1, width, 3);
                const QImage start = noisePixels(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                reference(expected, s, d, gray, rect);
                blend(actual, s, d, gray, rect);
                ASSERT_EQ(firstPixelDifference(actual, expected), "")
                    << "left " << left << ", width " << width;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SmoothBlendEveryVersion, testing::ValuesIn(lvmask::smoothBlendLevels()),
                         simdTestName);

} // namespace

namespace {

// Every version of the masked copy against the reference, over masks of whole bytes of 0 and of
// 0xFF and random bytes, and rectangles starting and ending at every place within a mask byte.
class MaskedCopyVersion : public testing::TestWithParam<SimdLevel> {};

TEST_P(MaskedCopyVersion, GivesTheReferencePixels) {
    if (!processorRuns(GetParam()))
        GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
    const auto copy = lvmask::maskedCopyVersion(GetParam());
    ASSERT_NE(copy, nullptr);
    const auto reference = lvmask::maskedCopyVersion(SimdLevel::None);
    std::mt19937 random(31);
    const int W = 70, H = 3;
    for (int round = 0; round < 4; ++round) {
        BitMask mask(W, H, true);
        for (int y = 0; y < H; ++y)
            for (int i = 0; i < mask.stride(); ++i) {
                const unsigned kind = random() % 3;
                mask.row(y)[i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<std::uint8_t>(random());
            }
        const QImage d = noisePixels(W, H, random);
        for (int left = 0; left < 17; ++left)
            for (int width : {0, 1, 6, 8, 9, 15, 16, 23, 40, 53}) {
                const QRect rect(left, 0, width, H);
                const QImage start = noisePixels(W, H, random);
                QImage expected = start.copy(), actual = start.copy();
                reference(expected, d, mask, rect);
                copy(actual, d, mask, rect);
                ASSERT_EQ(firstPixelDifference(actual, expected), "")
                    << "left " << left << ", width " << width;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, MaskedCopyVersion, testing::ValuesIn(lvmask::maskedCopyLevels()),
                         simdTestName);

} // namespace
