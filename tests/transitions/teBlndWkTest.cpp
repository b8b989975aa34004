/*
 * Checks the cross-fade arithmetic and its helpers against plain reference computations.
 * blendChannel and blendPixel are held to the floor formula. Each kernel version that
 * blendPixelsLevels lists is compared byte for byte with the SimdLevel::None version over every
 * source and destination byte pair, odd offsets and tails, a large frame and in-place use.
 * BlendBitmaps is checked on padded rows, clamped levels and mismatched pictures. The dither tests
 * pin the step order of the 8 x 8 tile, how DitherPattern draws lines, and how copyThroughPattern
 * repeats the tile across a picture.
 */
#include "transitions/teBlndWk.h"

#include "SimdVersionCheck.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The mix written the plain way: S + floor((D - S) * L / 256), the floor taken toward minus
// infinity for negative products.
int floorMix(int s, int d, int level) {
    // The product ranges from -65025 to 65025.
    const int product = (d - s) * level;
    // C++ division truncates toward zero, so a negative product is negated, rounded up and negated
    // back. Example: S 255, D 0, level 1 gives -255, then -((255 + 255) / 256) = -1, so the result
    // is 254.
    const int quotient = product >= 0 ? product / 256 : -((-product + 255) / 256);
    return s + quotient;
}

// Packs 0xAARRGGBB, the layout that qRed, qGreen, qBlue and qAlpha read, with the first argument
// in bits 24 to 31.
constexpr std::uint32_t pixel(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Covers all 256 x 256 x 256 combinations, about 16.7 million checks. ASSERT stops at the first
// miss, so a failure prints one line instead of millions.
TEST(BlendChannel, EqualsTheFloorFormulaForEveryByteAndLevel) {
    for (int level = 0; level < 256; ++level)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                ASSERT_EQ(blendChannel(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d), level),
                          floorMix(s, d, level))
                    << "S " << s << ", D " << d << ", level " << level;
}

// Worked example for the first case: 255 * 254 = 64770, and 64770 / 256 floors to 253. So even
// level 254 stays short of D, and level 0 adds nothing to S.
TEST(BlendChannel, KnownValues) {
    const struct {
        int s, d, level, expected;
    } cases[] = {
        {0, 255, 254, 253},   // rounds down, never reaches D before the last step
        {255, 0, 1, 254},     // a negative difference floors away from S
        {255, 0, 254, 1},     //
        {0, 255, 128, 127},   // half way
        {255, 0, 128, 127},   //
        {100, 100, 200, 100}, // equal inputs stay
        {37, 200, 0, 37},     // level 0 is the old value
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendChannel(static_cast<std::uint8_t>(c.s), static_cast<std::uint8_t>(c.d), c.level),
                  c.expected)
            << "S " << c.s << ", D " << c.d << ", level " << c.level;
}

// Red 0 toward 255 at level 128 gives 127. Green 255 toward 0 gives 255 + floor(-32640 / 256) =
// 255 - 128 = 127. Blue is equal in both and stays 100. The top byte comes out 0xFF although the
// inputs held 0x00 and 0x12.
TEST(BlendPixel, MixesEachChannelAndMakesTheTopByteOpaque) {
    const std::uint32_t s = pixel(0x00, 0, 255, 100);
    const std::uint32_t d = pixel(0x12, 255, 0, 100);
    EXPECT_EQ(blendPixel(s, d, 128), pixel(0xFF, 127, 127, 100));
}

// Pixel i pairs every source byte with every destination byte: red S = i & 255 with D = i >> 8,
// green the other way round, blue and the top byte scrambled. So one pass over the buffer covers
// all 65536 (S, D) pairs in two channels, and the top byte of the inputs is anything.
struct PairBuffers {
    std::vector<std::uint32_t> source, destination;
    PairBuffers() {
        // The fixed seed makes the scrambled blue and top bytes the same on every run, so a
        // failing pixel index can be reproduced.
        std::mt19937 random(7);
        for (std::uint32_t i = 0; i < 65536; ++i) {
            // As i runs from 0 to 65535, lo and hi step through all 256 x 256 pairs; for example,
            // i = 258 gives lo 2 and hi 1.
            const int lo = static_cast<int>(i & 255), hi = static_cast<int>(i >> 8);
            source.push_back(
                pixel(static_cast<int>(random() & 255), lo, hi, static_cast<int>(random() & 255)));
            destination.push_back(
                pixel(static_cast<int>(random() & 255), hi, lo, static_cast<int>(random() & 255)));
        }
    }
};

// Only red and green are checked, because their inputs follow from the index; blue and the top
// byte are random. The output alpha must still be 255.
TEST(BlendKernels, ReferenceCoversEveryPairInRedAndGreen) {
    const PairBuffers buffers;
    std::vector<std::uint32_t> work(buffers.source.size());
    const BlendKernelFunction reference = blendPixelsVersion(SimdLevel::None);
    for (int level : {1, 77, 128, 254}) {
        // The argument order is work, destination, source, count, level. Red holds lo in the
        // source and hi in the destination, so red is expected to equal floorMix(lo, hi).
        reference(work.data(), buffers.destination.data(), buffers.source.data(), work.size(), level);
        for (std::size_t i = 0; i < work.size(); ++i) {
            const int lo = static_cast<int>(i & 255), hi = static_cast<int>(i >> 8);
            ASSERT_EQ(qRed(work[i]), floorMix(lo, hi, level)) << "pixel " << i << ", level " << level;
            ASSERT_EQ(qGreen(work[i]), floorMix(hi, lo, level)) << "pixel " << i << ", level " << level;
            ASSERT_EQ(qAlpha(work[i]), 255) << "pixel " << i;
        }
    }
}

// The suite is parameterised over each SimdLevel. SetUp fetches that level's kernel before every
// test, and an ASSERT in SetUp aborts the test if it is null.
class EveryKernel : public testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        // A version that the running processor cannot execute is skipped rather than failed, so
        // the suite runs on any machine.
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
        kernel_ = blendPixelsVersion(GetParam());
        ASSERT_NE(kernel_, nullptr);
    }
    BlendKernelFunction kernel_ = nullptr;
};

TEST_P(EveryKernel, GivesTheReferenceBytesForAllPairsAtEveryLevel) {
    const PairBuffers buffers;
    const std::size_t count = buffers.source.size();
    std::vector<std::uint32_t> expected(count), actual(count);
    const BlendKernelFunction reference = blendPixelsVersion(SimdLevel::None);
    // Every level from 0 to 255 is run over all 65536 pairs, and both outputs are recomputed at
    // each level.
    for (int level = 0; level < 256; ++level) {
        reference(expected.data(), buffers.destination.data(), buffers.source.data(), count, level);
        kernel_(actual.data(), buffers.destination.data(), buffers.source.data(), count, level);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(actual[i], expected[i])
                << simdLevelName(GetParam()) << ", level " << level << ", pixel " << i << ": "
                << QString::number(actual[i], 16).toStdString() << " instead of "
                << QString::number(expected[i], 16).toStdString();
    }
}

// Every start alignment and every length up to a few vectors, with guard pixels on both sides:
// the vector loop and the tail together cover exactly the pixels asked for.
TEST_P(EveryKernel, HandlesEveryOffsetAndTailLength) {
    const PairBuffers buffers;
    constexpr std::uint32_t kGuard = 0x5A5A5A5Au;
    // Offsets 0 to 7 move the work pointer so that each start alignment is tried. Counts 0 to 40
    // include the empty call and tails of every size.
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t count = 0; count <= 40; ++count) {
            // Eight guard pixels follow the range and `offset` guard pixels precede it, so any
            // write outside the range shows up as a changed 0x5A5A5A5A.
            std::vector<std::uint32_t> work(offset + count + 8, kGuard);
            // The input start shifts by 37 pixels per offset, so the alignment of source and
            // destination varies along with that of the output.
            const std::size_t first = 1000 + offset * 37;
            kernel_(work.data() + offset, buffers.destination.data() + first, buffers.source.data() + first,
                    count, 201);
            for (std::size_t i = 0; i < work.size(); ++i) {
                const bool inside = i >= offset && i < offset + count;
                // Inside pixels are compared with blendPixel at level 201. This ties every kernel
                // to the single-pixel function, which takes source before destination.
                const std::uint32_t expected = inside
                                                   ? blendPixel(buffers.source[first + i - offset],
                                                                buffers.destination[first + i - offset], 201)
                                                   : kGuard;
                ASSERT_EQ(work[i], expected) << "offset " << offset << ", count " << count << ", index " << i;
            }
        }
    }
}

// A full-HD frame and more, starting off any vector boundary: frames too big for the cache take
// another store path, which must give the same bytes.
TEST_P(EveryKernel, GivesTheReferenceBytesOnLargeFrames) {
    // The buffer holds 1920 * 1080 + 13 = 2073613 pixels, so a 13-pixel remainder follows the
    // full-HD count.
    constexpr std::size_t kCount = 1920 * 1080 + 13;
    const PairBuffers pairs;
    std::vector<std::uint32_t> source(kCount + 1), destination(kCount + 1);
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Stepping by 7 and 11 through the 65536 pairs gives varied pixels without generating two
        // million new values.
        source[i] = pairs.source[(i * 7) % pairs.source.size()];
        destination[i] = pairs.destination[(i * 11) % pairs.destination.size()];
    }
    // The output is shifted by 0, 1 or 3 pixels and the destination by 1, so the three buffers
    // start at different alignments. The last `offset` entries stay 0 in both vectors and are
    // compared too.
    for (std::size_t offset : {0, 1, 3}) {
        std::vector<std::uint32_t> expected(kCount + offset, 0), actual(kCount + offset, 0);
        const std::size_t count = kCount - offset;
        blendPixelsVersion(SimdLevel::None)(expected.data() + offset, destination.data() + 1, source.data(),
                                            count, 173);
        kernel_(actual.data() + offset, destination.data() + 1, source.data(), count, 173);
        ASSERT_EQ(actual, expected) << "offset " << offset;
    }
}

TEST_P(EveryKernel, MixesInPlaceOverTheSource) {
    const PairBuffers buffers;
    std::vector<std::uint32_t> expected(buffers.source.size());
    blendPixelsVersion(SimdLevel::None)(expected.data(), buffers.destination.data(), buffers.source.data(),
                                        expected.size(), 99);
    std::vector<std::uint32_t> work = buffers.source;
    // The work buffer is both output and source, so the kernel reads each source pixel from memory
    // it also writes. The result must still match the out-of-place reference.
    kernel_(work.data(), buffers.destination.data(), work.data(), work.size(), 99);
    EXPECT_EQ(work, expected);
}

// Runs every EveryKernel test once for each level that blendPixelsLevels returns, with instance
// names generated by simdTestName.
INSTANTIATE_TEST_SUITE_P(Versions, EveryKernel, testing::ValuesIn(blendPixelsLevels()), simdTestName);

TEST(BlendKernels, TheReferenceAndTheChosenVersionRun) {
    // Both the reference and the version for activeSimdLevel must resolve to a non-null function.
    EXPECT_NE(blendPixelsVersion(SimdLevel::None), nullptr);
    EXPECT_NE(blendPixelsVersion(activeSimdLevel()), nullptr);
}

QImage filled(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(BlendBitmaps, MixesWholePicturesRowByRow) {
    // Rows with padding at their ends: the mix must follow each row, not one run of bytes.
    constexpr int kWidth = 5, kHeight = 3, kStride = 32;
    // A stride of 32 bytes against 20 bytes of pixels leaves 12 bytes of 0xEE padding per row, and
    // that padding must survive the mix.
    std::vector<uchar> workBytes(kStride * kHeight, 0xEE);
    // This QImage constructor uses workBytes directly without copying, so the test can inspect the
    // padding bytes afterwards.
    QImage work(workBytes.data(), kWidth, kHeight, kStride, QImage::Format_RGB32);
    const QImage destination = filled(kWidth, kHeight, qRgb(255, 0, 200));
    const QImage source = filled(kWidth, kHeight, qRgb(0, 255, 100));
    // The source is S. Red: 0 + floor(255 * 64 / 256) = 63. Green: 255 + floor(-16320 / 256) = 255
    // - 64 = 191. Blue: 100 + 6400 / 256 = 125.
    ASSERT_TRUE(BlendBitmaps(work, destination, source, 64));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(work.pixel(x, y), qRgb(63, 191, 125)) << x << ", " << y;
        for (int b = kWidth * 4; b < kStride; ++b)
            ASSERT_EQ(workBytes[static_cast<std::size_t>(y * kStride + b)], 0xEE) << "padding of row " << y;
    }
}

TEST(BlendBitmaps, ClampsTheLevel) {
    const QImage destination = filled(4, 2, qRgb(255, 255, 255));
    const QImage source = filled(4, 2, qRgb(0, 0, 0));
    QImage work = source.copy();
    // Level 300 must give 254, which is the result at level 255: 255 * 255 = 65025, and 65025 /
    // 256 floors to 254. Level 254 would give only 253.
    ASSERT_TRUE(BlendBitmaps(work, destination, source, 300));
    EXPECT_EQ(work.pixel(0, 0), qRgb(254, 254, 254));
    // Level -5 must act as 0 and give back the source's black.
    ASSERT_TRUE(BlendBitmaps(work, destination, source, -5));
    EXPECT_EQ(work.pixel(3, 1), qRgb(0, 0, 0));
}

TEST(BlendBitmaps, RefusesPicturesThatDoNotMatch) {
    const QImage good = filled(4, 4, qRgb(1, 2, 3));
    const struct {
        const char* what;
        QImage work, destination, source;
    } cases[] = {
        {"destination smaller", good, filled(3, 4, 0), good},
        {"source taller", good, good, filled(4, 5, 0)},
        {"work smaller", filled(4, 3, 0), good, good},
        {"source with alpha", good, good, good.convertToFormat(QImage::Format_ARGB32)},
        {"work in another format", good.convertToFormat(QImage::Format_RGB888), good, good},
        {"null pictures", QImage(), QImage(), QImage()},
    };
    // Covers size mismatches on every side, formats other than RGB32 on either side, and null
    // images.
    for (const auto& c : cases) {
        QImage work = c.work;
        const QImage before = work.copy();
        EXPECT_FALSE(BlendBitmaps(work, c.destination, c.source, 100)) << c.what;
        // A refused call must leave work exactly as it was, which is checked against a copy taken
        // before the call.
        EXPECT_EQ(work, before) << c.what;
    }
}

// The dither order as a grid: the step at which each cell switches (row y from the top).
constexpr int kDitherGrid[8][8] = {
    {2, 34, 10, 42, 3, 35, 11, 43},   {54, 30, 62, 22, 55, 31, 63, 23}, {14, 46, 6, 38, 15, 47, 7, 39},
    {58, 18, 50, 26, 59, 19, 51, 27}, {4, 36, 12, 44, 1, 33, 9, 41},    {56, 32, 64, 24, 53, 29, 61, 21},
    {16, 48, 8, 40, 13, 45, 5, 37},   {60, 20, 52, 28, 57, 17, 49, 25},
};

TEST(DitherOrder, SwitchesEachCellOnceAtItsStep) {
    for (int step = 1; step <= 64; ++step) {
        // DitherOrder[step - 1] must name the cell whose grid number is step, so its 64 entries
        // match the grid one for one.
        const DitherCell cell = DitherOrder[static_cast<std::size_t>(step - 1)];
        EXPECT_EQ(kDitherGrid[cell.y][cell.x], step) << "cell " << int(cell.x) << ", " << int(cell.y);
    }
    // SetDitherPixel for steps 1..L leaves exactly the cells numbered up to L black.
    for (int level : {0, 1, 17, 32, 63, 64}) {
        DitherPattern pattern;
        // A level's pattern is built by setting steps 1 to level in turn. Level 0 leaves the tile
        // empty and level 64 fills it.
        for (int step = 1; step <= level; ++step)
            SetDitherPixel(pattern, step);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pattern.isBlack(x, y), kDitherGrid[y][x] <= level)
                    << x << ", " << y << " at " << level;
    }
}

TEST(DitherOrder, IgnoresStepsOutsideTheTile) {
    DitherPattern pattern;
    // Steps 0, 65 and -3 lie outside 1..64, and none of them may set a bit.
    SetDitherPixel(pattern, 0);
    SetDitherPixel(pattern, 65);
    SetDitherPixel(pattern, -3);
    EXPECT_EQ(pattern.bits(), 0u);
}

// Cells as text, row y from the top: '#' black, '.' white.
std::string cellsOf(const DitherPattern& pattern) {
    std::string text;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            text += pattern.isBlack(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

TEST(DitherPattern, LinesLeaveOutTheirEndAndClipToTheTile) {
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> cells;
    } cases[] = {
        {"row", 0, 2, 8, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
        {"short row leftwards", 5, 1, 2, 1, {{5, 1}, {4, 1}, {3, 1}}},
        {"column", 3, 0, 3, 3, {{3, 0}, {3, 1}, {3, 2}}},
        {"falling diagonal from outside", -2, 0, 3, 5, {{0, 2}, {1, 3}, {2, 4}}},
        {"rising diagonal", 3, 0, -1, 4, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        // Halves stay toward the start: after 2 of 4 columns the exact line is at y 0.5.
        {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {"steep", 0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        {"a point draws nothing", 4, 4, 4, 4, {}},
        {"wholly outside", 8, 0, 8, 8, {}},
    };
    for (const auto& c : cases) {
        DitherPattern pattern;
        // drawLine leaves out the end point and clips to the tile. The row from x 0 to 8 stops at
        // 7, and a single point draws nothing. The falling diagonal loses (-2, 0) and (-1, 1) to
        // clipping and (3, 5) as its end.
        pattern.drawLine(c.x0, c.y0, c.x1, c.y1);
        DitherPattern expected;
        for (const auto& [x, y] : c.cells)
            expected.setBlack(x, y);
        EXPECT_EQ(pattern, expected) << c.what << ":\n"
                                     << cellsOf(pattern) << "instead of\n"
                                     << cellsOf(expected);
    }
}

// Old picture: red = x, green = y, blue 0; new picture: the same with blue 255. So each pixel
// says where it came from.
QImage coded(int width, int height, int blue) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, blue));
    return image;
}

TEST(CopyThroughPattern, TakesTheNewPictureWhereTheTileIsBlack) {
    // 21 x 11: rows end part-way through a tile, and the tile repeats from the top-left corner.
    std::mt19937 random(3);
    // Round 0 leaves the tile empty and round 1 fills it. Later rounds set about a third of the
    // cells at random, and from round 3 a whole row is added as well.
    for (int round = 0; round < 20; ++round) {
        DitherPattern pattern;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (round == 1 || (round > 1 && random() % 3 == 0))
                    pattern.setBlack(x, y);
        if (round > 2)
            pattern.drawLine(0, round % 8, 8, round % 8); // a whole row: the copying shortcut
        // At 21 x 11 the picture holds two full tiles plus 5 columns across and one tile plus 3
        // rows down, so the tile wraps at x 8 and 16 and at y 8.
        QImage target = coded(21, 11, 0);
        ASSERT_TRUE(copyThroughPattern(target, coded(21, 11, 255), pattern));
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(qBlue(target.pixel(x, y)), pattern.isBlack(x % 8, y % 8) ? 255 : 0)
                    << "pixel " << x << ", " << y << " in round " << round << ", pattern\n"
                    << cellsOf(pattern);
        // The mask keeps red and green, which carry x and y in both pictures. Whichever picture
        // the last pixel came from, it must still read 20, 10.
        EXPECT_EQ(target.pixel(20, 10) & 0x00FFFF00u, qRgb(20, 10, 0) & 0x00FFFF00u);
    }
}

TEST(CopyThroughPattern, RefusesPicturesThatDoNotMatch) {
    DitherPattern all;
    // Drawing every row to an end of 8 blackens the whole tile, so any copy that went ahead would
    // change target.
    for (int y = 0; y < 8; ++y)
        all.drawLine(0, y, 8, y);
    QImage target = coded(8, 8, 0);
    EXPECT_FALSE(copyThroughPattern(target, coded(8, 9, 255), all));
    EXPECT_FALSE(copyThroughPattern(target, coded(8, 8, 255).convertToFormat(QImage::Format_ARGB32), all));
    // Both the taller source and the ARGB32 source are refused, and target must still equal the
    // untouched old picture.
    EXPECT_EQ(target, coded(8, 8, 0));
}

} // namespace
