// The raster kit on small exact cases: each shape is painted into a small mask and compared with a
// picture of the expected pixels ('#' painted, '.' untouched).

#include "transitions/RasterKit.h"

#include "SimdVersionCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace lvraster;

namespace {

using Picture = std::vector<std::string>;

Picture dump(const BitMask& m) {
    // Painted pixels are 0 bits (masks start white and are painted black).
    Picture p;
    for (int y = 0; y < m.height(); ++y) {
        std::string row;
        for (int x = 0; x < m.width(); ++x)
            row += m.bit(x, y) ? '.' : '#';
        p.push_back(row);
    }
    return p;
}

template <class Paint> Picture paint(int w, int h, Paint&& f) {
    BitMask m(w, h, true);
    f(Ink::bits(m, false));
    return dump(m);
}

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A picture whose every pixel tells its position: red = x, green = y.
QImage coordinates(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 0));
    return img;
}

TEST(BitMask, PacksBitSevenLeftmostInRowsOf32Bits) {
    BitMask m(33, 2, false);
    EXPECT_EQ(m.stride(), 8);
    EXPECT_EQ(BitMask::strideFor(32), 4);
    EXPECT_EQ(BitMask::strideFor(1), 4);
    m.setBit(0, 1, true);
    m.setBit(9, 1, true);
    EXPECT_EQ(m.row(1)[0], 0x80);
    EXPECT_EQ(m.row(1)[1], 0x40);
    m.setSpan(0, 3, 21, true); // crosses three bytes
    EXPECT_EQ(m.row(0)[0], 0x1F);
    EXPECT_EQ(m.row(0)[1], 0xFF);
    EXPECT_EQ(m.row(0)[2], 0xF8);
    EXPECT_EQ(m.row(0)[3], 0x00);
    m.setSpan(0, 10, 12, false);
    EXPECT_EQ(m.row(0)[1], 0xCF);
}

TEST(Shapes, FillRectClipsToTargetAndRegion) {
    EXPECT_EQ(paint(5, 3, [](const Ink& ink) { fillRect(ink, ltrb(3, -2, 9, 2)); }),
              (Picture{"...##", "...##", "....."}));
    // A region of two rectangles: only their parts are painted.
    const Clip clip(QRegion(ltrb(0, 0, 2, 1)) + QRegion(ltrb(1, 2, 5, 3)));
    EXPECT_EQ(paint(5, 3, [&](const Ink& ink) { fillRect(ink, ltrb(0, 0, 5, 3), clip); }),
              (Picture{"##...", ".....", ".####"}));
    // An empty clip region lets nothing through.
    EXPECT_EQ(paint(2, 1, [](const Ink& ink) { fillRect(ink, ltrb(0, 0, 2, 1), Clip(QRegion())); }),
              (Picture{".."}));
}

TEST(Shapes, LinesLeaveOutTheirEndPoint) {
    struct Case {
        const char* name;
        QPoint from, to;
        Picture expected;
    };
    const Case cases[] = {
        {"horizontal", {0, 1}, {4, 1}, {".....", "####.", "....."}},
        {"leftward", {4, 1}, {0, 1}, {".....", ".####", "....."}},
        {"vertical", {2, 0}, {2, 3}, {"..#..", "..#..", "..#..", "....."}},
        {"diagonal", {0, 0}, {3, 3}, {"#...", ".#..", "..#.", "...."}},
        // Slope 2/4: halves go toward the start point.
        {"shallow", {0, 0}, {4, 2}, {"##...", "..##.", "....."}},
        {"steep up", {1, 4}, {2, 0}, {"...", "..#", ".#.", ".#.", ".#."}},
        {"a point", {1, 1}, {1, 1}, {"...", "...", "..."}},
    };
    for (const Case& c : cases) {
        const int h = static_cast<int>(c.expected.size());
        const int w = static_cast<int>(c.expected[0].size());
        EXPECT_EQ(paint(w, h, [&](const Ink& ink) { drawLine(ink, c.from, c.to); }), c.expected) << c.name;
    }
}

TEST(Shapes, LongLinesOfEverySlopeRoundTheMinorCoordinateAsWritten) {
    // Lines from points around a 48 x 40 mask (and far outside it) to points across it: pixel i
    // of the major axis has the minor coordinate floor((2 i minor + major - 1) / (2 major)).
    const QPoint starts[] = {{-5, -3}, {47, 39}, {0, 39}, {30, -700}, {-2000, 17}, {23, 20}};
    const QPoint ends[] = {{47, 0}, {0, 0}, {13, 39}, {48, 40}, {-1, 1200}, {23, 21}, {2600, 25}};
    for (const QPoint from : starts)
        for (const QPoint to : ends) {
            BitMask drawn(48, 40, true);
            drawLine(Ink::bits(drawn, false), from, to);
            BitMask expected(48, 40, true);
            const std::int64_t dx = to.x() - from.x(), dy = to.y() - from.y();
            const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
            const std::int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
            for (std::int64_t i = 0; i < major; ++i) {
                const std::int64_t m = (2 * i * minor + major - 1) / (2 * major);
                const std::int64_t x = from.x() + (adx >= ady ? i : m) * (dx < 0 ? -1 : 1);
                const std::int64_t y = from.y() + (adx >= ady ? m : i) * (dy < 0 ? -1 : 1);
                if (x >= 0 && x < 48 && y >= 0 && y < 40)
                    expected.setBit(static_cast<int>(x), static_cast<int>(y), false);
            }
            EXPECT_EQ(dump(drawn), dump(expected))
                << "from " << from.x() << ", " << from.y() << " to " << to.x() << ", " << to.y();
        }
}

TEST(Shapes, LinesPaintTheSamePixelsWithEveryInkAndClip) {
    // Lines inside one rectangle are painted pixel by pixel, through other clips span by span:
    // colour, grey and bit inks, unclipped, in a rectangle and in an L-shaped region, all paint the
    // pixels of the unclipped 1-bit line that the clip lets through.
    const int w = 40, h = 30;
    const QRegion ell = QRegion(QRect(0, 0, 25, 10)) + QRegion(QRect(0, 10, 8, 20));
    const std::pair<const char*, std::optional<QRegion>> clips[] = {
        {"unclipped", std::nullopt},
        {"rectangle", QRegion(QRect(5, 4, 20, 15))},
        {"L-shaped", ell},
    };
    const std::pair<QPoint, QPoint> lines[] = {{{-3, -2}, {39, 29}},
                                               {{39, 0}, {0, 29}},
                                               {{20, -50}, {22, 80}},
                                               {{-100, 12}, {100, 13}},
                                               {{5, 5}, {6, 5}}};
    for (const auto& [clipName, region] : clips)
        for (const auto& [from, to] : lines) {
            BitMask unclipped(w, h, true);
            drawLine(Ink::bits(unclipped, false), from, to);
            BitMask bits(w, h, true);
            QImage rgb = solid(w, h, 0xFF000000u);
            QImage gray(w, h, QImage::Format_Grayscale8);
            gray.fill(0);
            const Clip clip = region ? Clip(*region) : Clip();
            drawLine(Ink::bits(bits, false), from, to, clip);
            drawLine(Ink::color(rgb, 0xFF102030u), from, to, clip);
            drawLine(Ink::gray(gray, 200), from, to, clip);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool painted = !unclipped.bit(x, y) && (!region || region->contains(QPoint(x, y)));
                    const auto where = [&] {
                        return std::string(clipName) + ", line from " + std::to_string(from.x()) + "," +
                               std::to_string(from.y()) + ", pixel " + std::to_string(x) + "," +
                               std::to_string(y);
                    };
                    ASSERT_EQ(!bits.bit(x, y), painted) << where();
                    ASSERT_EQ(rgb.pixel(x, y), painted ? 0xFF102030u : 0xFF000000u) << where();
                    ASSERT_EQ(gray.constScanLine(y)[x], painted ? 200 : 0) << where();
                }
        }
}

TEST(Shapes, PolylineLeavesOutOnlyItsLastPoint) {
    const QPoint points[] = {{0, 0}, {3, 0}, {3, 3}};
    EXPECT_EQ(paint(4, 4, [&](const Ink& ink) { drawPolyline(ink, points); }),
              (Picture{"####", "...#", "...#", "...."}));
}

TEST(Shapes, PolygonFillsInteriorAndOutline) {
    // The square's outline runs through x = 4 and y = 4, so it covers 5 × 5 pixels.
    const QPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(paint(6, 6, [&](const Ink& ink) { fillPolygon(ink, square); }),
              (Picture{"#####.", "#####.", "#####.", "#####.", "#####.", "......"}));
    const QPoint triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    EXPECT_EQ(paint(7, 7, [&](const Ink& ink) { fillPolygon(ink, triangle); }),
              (Picture{"#######", "######.", "#####..", "####...", "###....", "##.....", "#......"}));
    // Two triangles meeting at a point.
    const QPoint bow[] = {{0, 0}, {6, 6}, {6, 0}, {0, 6}};
    const Picture bowTie = paint(7, 7, [&](const Ink& ink) { fillPolygon(ink, bow); });
    EXPECT_EQ(bowTie[0], "#.....#");
    EXPECT_EQ(bowTie[1], "##...##");
    EXPECT_EQ(bowTie[3], "#######");
    // Even-odd: the centre of a pentagram is left out, its points are filled.
    const QPoint star[] = {{10, 0}, {16, 20}, {0, 8}, {20, 8}, {4, 20}};
    const Picture pentagram = paint(21, 21, [&](const Ink& ink) { fillPolygon(ink, star); });
    EXPECT_EQ(pentagram[12][10], '.');
    EXPECT_EQ(pentagram[4][10], '#');
    EXPECT_EQ(pentagram[9][2], '#');
}

TEST(Shapes, PolygonIsClippedToTargetAndRegion) {
    const QPoint big[] = {{-10, -10}, {20, -10}, {20, 20}, {-10, 20}};
    EXPECT_EQ(paint(3, 2, [&](const Ink& ink) { fillPolygon(ink, big, Clip(ltrb(1, 0, 9, 1))); }),
              (Picture{".##", "..."}));
}

TEST(Shapes, EllipseStaysInsideItsBoxRightAndBottomExcluded) {
    struct Case {
        QRect box;
        Picture expected;
    };
    const Case cases[] = {
        {ltrb(0, 0, 1, 1), {"#.", ".."}},
        {ltrb(0, 0, 2, 2), {"##.", "##.", "..."}},
        {ltrb(0, 0, 4, 4), {".##..", "####.", "####.", ".##..", "....."}},
        {ltrb(1, 0, 6, 3), {"..###..", ".#####.", "..###..", "......."}},
        {ltrb(0, 0, 7, 7),
         {"..###...", ".#####..", "#######.", "#######.", "#######.", ".#####..", "..###...", "........"}},
        {ltrb(0, 0, 3, 0), {"...."}},
    };
    for (const Case& c : cases) {
        const int h = static_cast<int>(c.expected.size());
        const int w = static_cast<int>(c.expected[0].size());
        EXPECT_EQ(paint(w, h, [&](const Ink& ink) { fillEllipse(ink, c.box); }), c.expected)
            << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x" << c.box.height();
    }
}

TEST(Shapes, LargerDiscsContainSmallerOnes) {
    // Disc(r) about a point grows with r: the circle effect relies on it.
    BitMask previous(101, 101, true);
    for (int r = 1; r <= 50; ++r) {
        BitMask m(101, 101, true);
        fillEllipse(Ink::bits(m, false), ltrb(50 - r, 50 - r, 50 + r, 50 + r));
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                ASSERT_FALSE(!previous.bit(x, y) && m.bit(x, y)) << "r " << r << " at " << x << "," << y;
        previous = m;
    }
}

TEST(Shapes, InksPaintColoursGreyLevelsAndBits) {
    QImage rgb = solid(3, 1, 0xFF000000u);
    fillSpan(Ink::color(rgb, 0x00123456u), 0, 1, 3);
    EXPECT_EQ(rgb.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(rgb.pixel(1, 0), 0xFF123456u); // the top byte is always 0xFF
    QImage gray(4, 1, QImage::Format_Grayscale8);
    gray.fill(255);
    fillSpan(Ink::gray(gray, 236), 0, -3, 2);
    EXPECT_EQ(gray.constScanLine(0)[0], 236);
    EXPECT_EQ(gray.constScanLine(0)[1], 236);
    EXPECT_EQ(gray.constScanLine(0)[2], 255);
    QImage wrong(2, 2, QImage::Format_RGB888);
    EXPECT_THROW(Ink::color(wrong, 0), std::invalid_argument);
}

TEST(Shapes, ColourSpansOfEveryLengthAndAlignmentSetExactlyTheirPixels) {
    // Spans from every offset within a 16-byte group and of lengths around the group sizes of the
    // wide stores: each sets its pixels and not one beside them.
    std::vector<std::uint32_t> row(200);
    for (int offset = 0; offset < 8; ++offset)
        for (int count : {0, 1, 3, 4, 15, 16, 17, 19, 31, 32, 33, 63, 64, 65, 100, 150}) {
            std::fill(row.begin(), row.end(), 0xFF000000u);
            fillPixels(row.data() + 4 + offset, count, 0xFFABCDEFu);
            for (int x = 0; x < static_cast<int>(row.size()); ++x) {
                const bool inside = x >= 4 + offset && x < 4 + offset + count;
                ASSERT_EQ(row[static_cast<std::size_t>(x)], inside ? 0xFFABCDEFu : 0xFF000000u)
                    << "offset " << offset << ", " << count << " pixels, at " << x;
            }
        }
    fillPixels(row.data(), -5, 0xFFFFFFFFu);
    EXPECT_EQ(row[0], 0xFF000000u);
}

TEST(Shapes, PaintingAPictureThatSharesItsPixelsLeavesTheOtherCopyAlone) {
    // A frame handed out may be kept by the caller while the effect paints the next one.
    for (const bool gray : {false, true}) {
        QImage painted =
            gray ? QImage(40, 30, QImage::Format_Grayscale8) : QImage(40, 30, QImage::Format_RGB32);
        painted.fill(gray ? 0u : 0xFF000000u);
        const QImage before = painted.copy();
        const QImage kept = painted; // shares the pixels
        const Ink ink = gray ? Ink::gray(painted, 200) : Ink::color(painted, 0xFF00FF00u);
        fillEllipse(ink, ltrb(0, 0, 40, 30));
        fillRect(ink, ltrb(0, 0, 3, 3));
        SpanWriter write(ink);
        write(29, -5, 50);
        EXPECT_NE(painted.constBits(), kept.constBits());
        EXPECT_EQ(kept, before);
        const QRgb ours = gray ? qRgb(200, 200, 200) : 0xFF00FF00u;
        EXPECT_EQ(painted.pixel(20, 15), ours);
        EXPECT_EQ(painted.pixel(39, 29), ours); // the writer's row, clipped to the picture
    }
}

TEST(Copies, CopyRectClipsBothPictures) {
    const QImage src = coordinates(4, 4);
    QImage dst = solid(4, 4, 0xFF000000u);
    copyRect(dst, QPoint(2, -1), src, ltrb(0, 0, 4, 4));
    EXPECT_EQ(dst.pixel(2, 0), qRgb(0, 1, 0));
    EXPECT_EQ(dst.pixel(3, 2), qRgb(1, 3, 0));
    EXPECT_EQ(dst.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(dst.pixel(2, 3), 0xFF000000u); // source row 4 does not exist
}

TEST(Copies, OverlappingCopiesInsideOnePictureMoveWholeRows) {
    for (const QPoint shift : {QPoint(1, 1), QPoint(-1, -1), QPoint(2, 0), QPoint(0, -2)}) {
        QImage img = coordinates(8, 8);
        const QImage before = img.copy();
        copyRect(img, QPoint(2, 2) + shift, img, ltrb(2, 2, 5, 5));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(img.pixel(2 + shift.x() + x, 2 + shift.y() + y), before.pixel(2 + x, 2 + y))
                    << shift.x() << "," << shift.y();
    }
}

TEST(Copies, ScrollKeepsWhatNothingMovedInto) {
    QImage img = coordinates(5, 4);
    scrollRect(img, ltrb(1, 0, 5, 4), 0, 1);   // down by one inside columns 1..4
    EXPECT_EQ(img.pixel(1, 0), qRgb(1, 0, 0)); // the uncovered row keeps its pixels
    EXPECT_EQ(img.pixel(1, 1), qRgb(1, 0, 0));
    EXPECT_EQ(img.pixel(4, 3), qRgb(4, 2, 0));
    EXPECT_EQ(img.pixel(0, 3), qRgb(0, 3, 0)); // outside the area
    scrollRect(img, ltrb(0, 0, 5, 4), -2, 0);
    EXPECT_EQ(img.pixel(0, 3), qRgb(2, 2, 0));
    EXPECT_EQ(img.pixel(4, 3), qRgb(4, 2, 0));
}

TEST(Stretch, IndexRuleIsFloorOfTheCentre) {
    struct Case {
        int source, target;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {3, 5, {0, 0, 1, 2, 2}},
        {5, 2, {1, 3}},
        {4, 4, {0, 1, 2, 3}},
        {1, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (int i = 0; i < c.target; ++i)
            got.push_back(stretchIndex(i, c.source, c.target));
        EXPECT_EQ(got, c.indices) << c.source << " -> " << c.target;
    }
    // 64-bit products: no overflow for large pictures.
    EXPECT_EQ(stretchIndex(1999999, 1000000, 2000000), 999999);
}

TEST(Stretch, StretchRectMapsEveryTargetPixel) {
    const QImage src = coordinates(3, 2);
    QImage dst = solid(6, 4, 0xFF000000u);
    stretchRect(dst, ltrb(0, 0, 6, 4), src, ltrb(0, 0, 3, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(dst.pixel(x, y), qRgb(stretchIndex(x, 3, 6), stretchIndex(y, 2, 4), 0))
                << x << "," << y;
    // A clip keeps the mapping of the whole rectangle.
    QImage clipped = solid(6, 4, 0xFF000000u);
    stretchRect(clipped, ltrb(0, 0, 6, 4), src, ltrb(0, 0, 3, 2), Clip(ltrb(3, 1, 6, 2)));
    EXPECT_EQ(clipped.pixel(3, 1), dst.pixel(3, 1));
    EXPECT_EQ(clipped.pixel(2, 1), 0xFF000000u);
    EXPECT_EQ(clipped.pixel(3, 2), 0xFF000000u);
}

TEST(Stretch, SourceOutsideThePictureLeavesTargetAlone) {
    const QImage src = coordinates(2, 2);
    QImage dst = solid(4, 1, 0xFF0000FFu);
    stretchRect(dst, ltrb(0, 0, 4, 1), src, ltrb(-2, 0, 2, 1)); // the left half reads columns -2, -1
    EXPECT_EQ(dst.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.pixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(dst.pixel(3, 0), qRgb(1, 0, 0));
    EXPECT_THROW(stretchRect(dst, ltrb(0, 0, 2, 1), dst, ltrb(0, 0, 1, 1)), std::invalid_argument);
}

TEST(Copies, GreyMasksCopyAndStretchByTheSameRules) {
    QImage mask(4, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 4; ++x)
        mask.scanLine(0)[x] = static_cast<uchar>(x * 10);
    QImage wide(8, 1, QImage::Format_Grayscale8);
    stretchRect(wide, ltrb(0, 0, 8, 1), mask, ltrb(0, 0, 4, 1));
    EXPECT_EQ(wide.constScanLine(0)[5], 20);
    QImage rgb = solid(4, 1, 0);
    EXPECT_THROW(copyRect(rgb, QPoint(0, 0), mask, ltrb(0, 0, 4, 1)), std::invalid_argument);
}

// Each version of the RGB32 stretch row against the reference, over source rows and target
// counts that are not multiples of the vector width, for enlargements and for shrinks to a half,
// a quarter and less (the vector version's three ways), placed anywhere in the source row.
class StretchRowVersion : public testing::TestWithParam<SimdLevel> {};

TEST_P(StretchRowVersion, GivesTheReferencePixels) {
    if (!processorRuns(GetParam()))
        GTEST_SKIP() << "this processor has no " << simdLevelName(GetParam());
    const StretchRowFunction version = stretchRowVersion(GetParam());
    ASSERT_NE(version, nullptr);
    const StretchRowFunction reference = stretchRowVersion(SimdLevel::None);
    const int rowWidth = 301;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(rowWidth));
    for (int x = 0; x < rowWidth; ++x)
        row[static_cast<std::size_t>(x)] = 0xFF000000u | static_cast<std::uint32_t>(x * 2654435761u >> 8);
    for (int from : {1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 257, 301})
        for (int to : {1, 3, 8, 13, 16, 17, 40, 64, 99, 250, 333})
            for (int left : {0, 5, rowWidth - from}) {
                if (left + from > rowWidth)
                    continue; // the source part must lie inside the row
                std::vector<int> columns(static_cast<std::size_t>(to));
                for (int i = 0; i < to; ++i)
                    columns[static_cast<std::size_t>(i)] = left + stretchIndex(i, from, to);
                std::vector<std::uint32_t> expected(static_cast<std::size_t>(to), 1), actual(expected);
                reference(expected.data(), row.data(), columns.data(), to, rowWidth);
                version(actual.data(), row.data(), columns.data(), to, rowWidth);
                ASSERT_EQ(actual, expected) << from << " pixels onto " << to << " from column " << left;
            }
}

INSTANTIATE_TEST_SUITE_P(Versions, StretchRowVersion, testing::ValuesIn(stretchRowLevels()), simdTestName);

TEST(Stretch, WideStretchesMatchTheIndexRuleInEveryColumn) {
    // Rows long enough for the vector version, squeezed and widened by odd amounts.
    QImage src(203, 3, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, qRgb(x & 255, x >> 8, y));
    for (int width : {29, 61, 101, 150, 203, 397}) {
        QImage dst(width + 6, 3, QImage::Format_RGB32);
        dst.fill(0xFF000000u);
        stretchRect(dst, ltrb(3, 0, 3 + width, 3), src, ltrb(0, 0, 203, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < dst.width(); ++x) {
                const QRgb expected =
                    x < 3 || x >= 3 + width ? 0xFF000000u : src.pixel(stretchIndex(x - 3, 203, width), y);
                ASSERT_EQ(dst.pixel(x, y), expected) << "width " << width << ", pixel " << x << ", " << y;
            }
    }
}

// Ellipses of any size, down to boxes far larger than any picture, against the centre rule
// computed in 128-bit integers, where they cross a small target.
TEST(Shapes, EllipsesOfEverySizeFollowTheCentreRule) {
    // Each box's left or top end, where the outline curves most, crosses the 13 x 9 target.
    const QRect boxes[] = {
        ltrb(-3, -2, 9, 7),                   // a small one inside
        ltrb(2, -996, 2 + 4001, 1004),        // a picture-sized disc's left end
        ltrb(-2000, 3, 2013, 3 + 3001),       // its top end
        ltrb(1, -49996, 1 + 120011, 50005),   // far wider than any picture
        ltrb(-999994, 2, 1000007, 2 + 77777), // wider still, flat
    };
    for (const QRect& placed : boxes) {
        QImage target(13, 9, QImage::Format_Grayscale8);
        target.fill(0);
        fillEllipse(Ink::gray(target, 255), placed);
        const __int128 A = placed.width(), B = placed.height();
        const __int128 sumX = 2 * static_cast<__int128>(placed.x()) + placed.width();
        const __int128 sumY = 2 * static_cast<__int128>(placed.y()) + placed.height();
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const __int128 X = 2 * x + 1 - sumX, Y = 2 * y + 1 - sumY;
                const bool inside = X * X * B * B + Y * Y * A * A <= A * A * B * B && y >= placed.y() &&
                                    y < placed.y() + placed.height() && x >= placed.x() &&
                                    x < placed.x() + placed.width();
                ASSERT_EQ(target.constScanLine(y)[x] == 255, inside)
                    << "box " << placed.x() << ", " << placed.y() << ", " << placed.width() << " x "
                    << placed.height() << ", pixel " << x << ", " << y;
            }
    }
}

TEST(Shapes, EllipseRowsAtOnceAreTheRowsOneByOne) {
    // Discs and ellipses of a picture's size and beyond it (wider than 64-bit products allow),
    // from rows above the box to rows below it.
    const QRect boxes[] = {ltrb(-1100, -1100, 1100, 1100), ltrb(3, -40, 3 + 1001, 961), ltrb(0, 0, 7, 5),
                           ltrb(0, 0, 1, 1), ltrb(-999994, 2, 1000007, 2 + 77777)};
    for (const QRect& box : boxes) {
        const int y0 = box.top() - 2, y1 = std::min(box.top() + box.height() + 2, box.top() + 1200);
        std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(y1 - y0), {-7, -7});
        EllipseRows(box).rows(y0, y1, spans.data());
        EllipseRows single(box);
        for (int y = y0; y < y1; ++y) {
            int x0 = 0, x1 = 0;
            const bool inside = single.row(y, x0, x1);
            const auto& span = spans[static_cast<std::size_t>(y - y0)];
            ASSERT_EQ(span.first < span.second, inside) << "box width " << box.width() << ", row " << y;
            if (inside) {
                ASSERT_EQ(span, std::pair(x0, x1)) << "box width " << box.width() << ", row " << y;
            }
        }
    }
}

TEST(Shapes, EllipseOutsideAHolePaintsWhatTheHoleWouldNot) {
    const struct {
        QRect box, hole;
    } cases[] = {
        {ltrb(2, 1, 31, 22), ltrb(3, 2, 30, 21)},       // a ring one pixel wide
        {ltrb(0, 0, 33, 24), ltrb(10, 6, 20, 14)},      // a small hole in the middle
        {ltrb(-20, -9, 20, 15), ltrb(-18, -7, 18, 13)}, // a disc cut by the target's corner
        {ltrb(5, 5, 15, 15), ltrb(0, 0, 33, 24)},       // the hole holds the whole ellipse
        {ltrb(1, 2, 20, 20), ltrb(12, 0, 40, 10)},      // overlapping beside each other
        {ltrb(1, 2, 20, 20), QRect()},                  // no hole
    };
    for (const auto& c : cases) {
        QImage outside(33, 24, QImage::Format_Grayscale8), box(33, 24, QImage::Format_Grayscale8),
            hole(33, 24, QImage::Format_Grayscale8);
        for (QImage* image : {&outside, &box, &hole})
            image->fill(0);
        fillEllipseOutside(Ink::gray(outside, 255), c.box, c.hole);
        fillEllipse(Ink::gray(box, 255), c.box);
        fillEllipse(Ink::gray(hole, 255), c.hole);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 33; ++x) {
                const bool expected = box.constScanLine(y)[x] == 255 && hole.constScanLine(y)[x] == 0;
                ASSERT_EQ(outside.constScanLine(y)[x] == 255, expected)
                    << "box " << c.box.x() << ", " << c.box.y() << " hole " << c.hole.x() << ", "
                    << c.hole.y() << ": pixel " << x << ", " << y;
            }
    }
}

} // namespace
