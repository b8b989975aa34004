// The block effect: grid sizes, block edges, the seventeen orders with and without Dual, the
// spiral and random lists, and frames checked block by block against the order, on the direct
// path (few blocks a frame), the composed path (many) and with jigsaw pieces.

#include "transitions/teBlock.h"
#include "transitions/TransEffRegistry.h"

#include "base/Random.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using lvraster::ltrb;

std::string cellsText(const std::vector<TBlockCell>& cells) {
    std::string out;
    for (const TBlockCell& c : cells)
        out += std::to_string(c.Row) + "," + std::to_string(c.Col) + " ";
    return out;
}

std::vector<TBlockCell> listCells(const std::vector<std::uint32_t>& list) {
    std::vector<TBlockCell> cells;
    for (std::uint32_t e : list)
        cells.push_back(BlockListCell(e));
    return cells;
}

TEST(BlockGrid, CountsFromSizesOrFixedCounts) {
    const struct {
        const char* what;
        int extent, count, size;
        bool puzzle;
        int expected;
    } cases[] = {
        {"400 / 50", 400, 0, 50, false, 8},
        {"300 / 50", 300, 0, 50, false, 6},
        {"a fixed count wins over the size", 400, 10, 0, false, 10},
        {"halves round to even: 2.5", 125, 0, 50, false, 2},
        {"halves round to even: 3.5", 175, 0, 50, false, 4},
        {"at least one block", 20, 0, 50, false, 1},
        {"at most one block a pixel", 5, 10, 0, false, 5},
        {"jigsaw blocks are 15 pixels at least", 100, 0, 10, true, 6},
        {"jigsaw blocks wide enough stay", 300, 0, 20, true, 15},
        {"a jigsaw area under 15 pixels keeps one block", 12, 0, 4, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockGridCount(c.extent, c.count, c.size, c.puzzle), c.expected) << c.what;
}

TEST(BlockGrid, EdgesAreRoundedMultiplesOfTheBlockSizeHalvesToEven) {
    // 10 pixels in 4 columns: edges 0, 2 (2.5), 5, 8 (7.5), 10.
    const int edges[] = {0, 2, 5, 8, 10};
    for (int col = 1; col <= 4; ++col) {
        const QRect r = BlockRect(1, col, 10, 3, 4, 1);
        EXPECT_EQ(r, ltrb(edges[col - 1], 0, edges[col], 3)) << col;
    }
    // 25 pixels in 6 rows: the third edge is 12.5 exactly, which rounds to 12.
    EXPECT_EQ(BlockRect(3, 1, 1, 25, 1, 6).y() + BlockRect(3, 1, 1, 25, 1, 6).height(), 12);
    EXPECT_EQ(BlockRect(6, 1, 1, 25, 1, 6), ltrb(0, 21, 1, 25));
}

TEST(BlockSpiral, ClockwiseFromTheTopLeftInwardCounterClockwiseMirrored) {
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(3, 3, true))), "1,1 1,2 1,3 2,3 3,3 3,2 3,1 2,1 2,2 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(4, 3, true))),
              "1,1 1,2 1,3 1,4 2,4 3,4 3,3 3,2 3,1 2,1 2,2 2,3 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(4, 3, false))),
              "1,4 1,3 1,2 1,1 2,1 3,1 3,2 3,3 3,4 2,4 2,3 2,2 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(1, 1, true))), "1,1 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(3, 1, true))), "1,1 1,2 1,3 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(1, 3, true))), "1,1 2,1 3,1 ");
    EXPECT_EQ(cellsText(listCells(BlockSpiralList(3, 2, true))), "1,1 1,2 1,3 2,3 2,2 2,1 ");
    // Every grid: each block once, and each step a neighbour of the one before.
    for (int C = 1; C <= 12; ++C)
        for (int R = 1; R <= 12; ++R)
            for (bool clockwise : {true, false}) {
                const auto cells = listCells(BlockSpiralList(C, R, clockwise));
                std::set<std::pair<int, int>> seen;
                for (std::size_t k = 0; k < cells.size(); ++k) {
                    ASSERT_TRUE(cells[k].Row >= 1 && cells[k].Row <= R && cells[k].Col >= 1 &&
                                cells[k].Col <= C);
                    seen.insert({cells[k].Row, cells[k].Col});
                    if (k > 0) {
                        EXPECT_EQ(std::abs(cells[k].Row - cells[k - 1].Row) +
                                      std::abs(cells[k].Col - cells[k - 1].Col),
                                  1)
                            << C << " x " << R << " entry " << k + 1;
                    }
                }
                EXPECT_EQ(seen.size(), static_cast<std::size_t>(C * R)) << C << " x " << R;
            }
}

TEST(BlockRandomList, IsAPermutationTheClockAndSeedDecide) {
    lvrandom::setRandomizeClock([] { return 12345u; });
    const auto a = BlockRandomList(5, 4);
    const auto b = BlockRandomList(5, 4);
    lvrandom::setRandomizeClock([] { return 999u; });
    const auto c = BlockRandomList(5, 4);
    lvrandom::setRandomizeClock({});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    std::set<std::uint32_t> entries(a.begin(), a.end());
    EXPECT_EQ(entries.size(), 20u);
    EXPECT_EQ(*entries.begin(), BlockListEntry(1, 1));
    EXPECT_EQ(*entries.rbegin(), BlockListEntry(4, 5));
}

// The whole order of a style on a 3 x 2 grid (C = 3 columns, R = 2 rows).
std::string orderOf(int style, int subStyle, bool dual, int C = 3, int R = 2) {
    const int n = C * R;
    const auto list = style == 4 ? BlockSpiralList(C, R, subStyle <= 2) : std::vector<std::uint32_t>{};
    std::vector<TBlockCell> cells;
    for (int i = 1; i <= n; ++i)
        cells.push_back(BlockOrderCell(style, subStyle, i, n, dual, C, R, list));
    return cellsText(cells);
}

TEST(BlockOrders, EveryOrderOnASmallGrid) {
    const struct {
        int style, subStyle;
        const char* order;
    } cases[] = {
        {2, 1, "1,1 1,2 1,3 2,1 2,2 2,3 "},                                     // rows from the top left
        {2, 2, "2,3 2,2 2,1 1,3 1,2 1,1 "},                                     // from the bottom right
        {2, 3, "2,1 2,2 2,3 1,1 1,2 1,3 "},                                     // rows from the bottom left
        {2, 4, "1,3 1,2 1,1 2,3 2,2 2,1 "},                                     // from the top right
        {2, 5, "1,1 2,1 1,2 2,2 1,3 2,3 "},                                     // columns from the top left
        {2, 6, "2,3 1,3 2,2 1,2 2,1 1,1 "}, {2, 7, "1,3 2,3 1,2 2,2 1,1 2,1 "}, // columns from the top right
        {2, 8, "2,1 1,1 2,2 1,2 2,3 1,3 "}, {3, 1, "1,1 1,2 1,3 2,3 2,2 2,1 "}, // snake by rows
        {3, 2, "2,1 2,2 2,3 1,3 1,2 1,1 "}, {3, 3, "1,1 2,1 2,2 1,2 1,3 2,3 "}, // snake by columns
        {3, 4, "2,3 1,3 1,2 2,2 2,1 1,1 "}, {4, 1, "1,1 1,2 1,3 2,3 2,2 2,1 "}, // spiral inward
        {4, 2, "2,1 2,2 2,3 1,3 1,2 1,1 "},                                     // from the centre outward
        {4, 3, "1,3 1,2 1,1 2,1 2,2 2,3 "}, // counter-clockwise from the top right
        {4, 4, "2,3 2,2 2,1 1,1 1,2 1,3 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderOf(c.style, c.subStyle, false), c.order) << c.style << "/" << c.subStyle;
}

TEST(BlockOrders, DualTakesBlocksFromBothEndsAndReversedOrdersUseTheForwardOne) {
    EXPECT_EQ(orderOf(2, 1, true), "1,1 2,3 1,2 2,2 1,3 2,1 ");
    EXPECT_EQ(orderOf(2, 2, true), orderOf(2, 1, true));
    EXPECT_EQ(orderOf(3, 4, true), orderOf(3, 3, true));
    // The spiral read from its end, after the front/back mapping.
    EXPECT_EQ(orderOf(4, 2, true), "2,1 1,1 2,2 1,2 2,3 1,3 ");
    // An odd count: the middle block comes last from both ends.
    const auto list = std::vector<std::uint32_t>{};
    EXPECT_EQ(BlockOrderCell(2, 1, 9, 9, true, 3, 3, list), (TBlockCell{2, 2}));
    EXPECT_EQ(BlockOrderCell(2, 1, 10, 9, true, 3, 3, list), (TBlockCell{2, 2}));
}

// ---- The effect ----

// Looks: red = x, green = y, blue 0 for the old picture and 255 for the new one.
QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, isNew ? 255 : 0));
    return image;
}

struct BlockRun {
    std::string problem;
    int totalSteps = 0;
    int frames = 0;
    std::vector<bool> composed; // FlushFrames of each frame before the final one
    std::vector<int> deltas;    // and its step count
    std::set<int> steps;
    std::vector<QImage> images;
    int cols = 0, rows = 0;
};

// Runs the effect off screen over `area` of a frame of `frameSize` and checks each frame: inside
// the area a pixel is new exactly when its block lies in the blocks the order has turned by the
// frame's step (2 per step with Dual); outside the area the old picture stays.
BlockRun runBlocks(TBlockTransition& effect, QSize frameSize, QRect area, int milliseconds, int fps = 100,
                   bool keepImages = false, std::uint32_t seed = 3) {
    BlockRun run;
    const QImage oldLook = look(frameSize, false), newLook = look(frameSize, true);
    effect.setMilliseconds(milliseconds);
    EXPECT_TRUE(effect.PrepareOffScreen(area));
    run.frames = effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (keepImages)
                run.images.push_back(frame.copy());
            if (!info.isFinal) {
                run.composed.push_back(effect.FlushFrames());
                run.deltas.push_back(info.step - info.previousStep);
                run.steps.insert(info.step);
            }
            run.totalSteps = info.totalSteps;
            if (!info.isFinal) {
                run.cols = effect.RunCols();
                run.rows = effect.RunRows();
            }
            // The random order is checked by its own test.
            if (!run.problem.empty() || effect.EffectiveStyle() == 1)
                return;
            const int W = area.width(), H = area.height();
            const int C = run.cols, R = run.rows;
            std::vector<char> turned(static_cast<std::size_t>(C * R), info.isFinal ? 1 : 0);
            if (!info.isFinal) {
                const int style = effect.EffectiveStyle(), sub = effect.EffectiveSubStyle();
                const bool dual = effect.Dual() && style != 1;
                const int n = C * R;
                const int upTo = dual ? 2 * info.step : info.step;
                const auto list = style == 4 ? BlockSpiralList(C, R, sub <= 2) : std::vector<std::uint32_t>{};
                for (int i = 1; i <= upTo; ++i) {
                    const TBlockCell cell = BlockOrderCell(style, sub, i, n, dual, C, R, list);
                    turned[static_cast<std::size_t>((cell.Row - 1) * C + cell.Col - 1)] = 1;
                }
            }
            for (int row = 1; row <= R && run.problem.empty(); ++row)
                for (int col = 1; col <= C && run.problem.empty(); ++col) {
                    const QRect block = BlockRect(row, col, W, H, C, R).translated(area.topLeft());
                    const bool isNew = turned[static_cast<std::size_t>((row - 1) * C + col - 1)] != 0;
                    for (int y = block.y(); y < block.y() + block.height() && run.problem.empty(); ++y)
                        for (int x = block.x(); x < block.x() + block.width(); ++x)
                            if (frame.pixel(x, y) != (isNew ? newLook : oldLook).pixel(x, y)) {
                                run.problem =
                                    QStringLiteral("step %1 (from %2): block %3,%4 should be %5 at %6, %7")
                                        .arg(info.step)
                                        .arg(info.previousStep)
                                        .arg(row)
                                        .arg(col)
                                        .arg(isNew ? "new" : "old")
                                        .arg(x)
                                        .arg(y)
                                        .toStdString();
                                break;
                            }
                }
            for (int y = 0; y < frameSize.height() && run.problem.empty(); ++y)
                for (int x = 0; x < frameSize.width(); ++x)
                    if (!area.contains(x, y) && frame.pixel(x, y) != oldLook.pixel(x, y)) {
                        run.problem = "a pixel outside the area changed";
                        break;
                    }
        },
        fps, seed);
    return run;
}

TEST(BlockTransition, FramesTurnTheBlocksOfEveryOrderInTurn) {
    // A 41 x 30 area at (3, 2) of a 48 x 36 frame, blocks of 10 (4 x 3 blocks, uneven edges).
    const QSize frameSize(48, 36);
    const QRect area(3, 2, 41, 30);
    for (int style = 2; style <= 4; ++style) {
        const int subs = style == 2 ? 8 : 4;
        for (int sub = 1; sub <= subs; ++sub)
            for (bool dual : {false, true})
                for (int ms : {100000, 40}) { // every step; steps skipped
                    TBlockTransition effect;
                    effect.setBlockWidth(10);
                    effect.setBlockHeight(10);
                    effect.setStyle(style);
                    effect.setSubStyle(sub);
                    effect.setDual(dual);
                    const BlockRun run = runBlocks(effect, frameSize, area, ms);
                    EXPECT_EQ(run.problem, "")
                        << style << "/" << sub << (dual ? " dual" : "") << ", " << ms << " ms";
                    EXPECT_EQ(run.totalSteps, dual ? 6 : 12);
                }
    }
}

TEST(BlockTransition, RandomBlocksTurnEachBlockOnceAndASeedRepeatsTheOrder) {
    auto render = [](std::uint32_t seed, bool reversed, bool dual) {
        TBlockTransition effect;
        effect.setBlockWidth(4);
        effect.setBlockHeight(4);
        effect.setStyle(1);
        effect.setReversed(reversed);
        effect.setDual(dual);
        return runBlocks(effect, QSize(24, 16), QRect(0, 0, 24, 16), 100000, 100, true, seed).images;
    };
    const auto a = render(5, false, false);
    ASSERT_EQ(a.size(), 24u); // 6 x 4 blocks, one a step, and the final frame
    EXPECT_EQ(render(5, false, false), a);
    // The random order takes neither Reversed nor Dual.
    EXPECT_EQ(render(5, true, true), a);
    EXPECT_NE(render(6, false, false), a);
    // Each frame turns one more block of 4 x 4 pixels, and nothing turns back.
    const QImage newLook = look(QSize(24, 16), true);
    int previous = 0;
    for (std::size_t f = 0; f < a.size(); ++f) {
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool isNew = a[f].pixel(x, y) == newLook.pixel(x, y);
                count += isNew ? 1 : 0;
                if (f > 0 && a[f - 1].pixel(x, y) == newLook.pixel(x, y)) {
                    EXPECT_TRUE(isNew) << "frame " << f << " turned back " << x << ", " << y;
                }
            }
        EXPECT_EQ(count, previous + 16) << "frame " << f;
        previous = count;
    }
}

TEST(BlockTransition, ManyBlocksAFrameAreComposedAndEveryFrameMatchesTheOrder) {
    // 240 x 135 blocks of 2 x 2 pixels over 3000 ms at 25 frames a second: about 430 blocks a
    // frame, composed in the work picture and handed out from it; dirty rectangles for frames of
    // fewer than 651 blocks, the union otherwise (the dual frames turn twice as many).
    for (bool dual : {false, true}) {
        TBlockTransition effect;
        effect.setBlockWidth(2);
        effect.setBlockHeight(2);
        effect.setStyle(2);
        effect.setSubStyle(5);
        effect.setDual(dual);
        const BlockRun run = runBlocks(effect, QSize(480, 270), QRect(0, 0, 480, 270), 3000, 25);
        EXPECT_EQ(run.problem, "") << (dual ? "dual" : "");
        EXPECT_EQ(run.frames, 75);
        // The first frame turns one block and goes straight to the screen; the rest are composed.
        ASSERT_EQ(run.composed.size(), 74u);
        for (std::size_t f = 0; f < run.composed.size(); ++f)
            EXPECT_EQ(run.composed[f], run.deltas[f] > 100)
                << "frame " << f << " of " << run.deltas[f] << " steps";
        EXPECT_EQ(run.composed.front(), false);
        EXPECT_EQ(std::count(run.composed.begin(), run.composed.end(), true), 73);
    }
}

TEST(BlockTransition, OnePixelBlocksTurnPixelByPixel) {
    for (int ms : {100000, 300}) {
        TBlockTransition effect;
        effect.setCols(13);
        effect.setRows(9);
        effect.setStyle(4);
        effect.setSubStyle(2);
        const BlockRun run = runBlocks(effect, QSize(13, 9), QRect(0, 0, 13, 9), ms);
        EXPECT_EQ(run.problem, "") << ms;
        EXPECT_EQ(run.totalSteps, 117);
    }
}

TEST(BlockTransition, FewBlocksAFrameAreDrawnStraightOntoTheScreenJigsawPiecesNever) {
    // 400 x 300 with blocks of 50: 48 steps; in 300 ms every frame turns a few blocks.
    TBlockTransition plain;
    plain.setStyle(2);
    BlockRun run = runBlocks(plain, QSize(400, 300), QRect(0, 0, 400, 300), 300, 100);
    EXPECT_EQ(run.problem, "");
    EXPECT_EQ(run.totalSteps, 48);
    EXPECT_EQ(std::count(run.composed.begin(), run.composed.end(), true), 0);

    TBlockTransition dual;
    dual.setStyle(2);
    dual.setDual(true);
    EXPECT_EQ(runBlocks(dual, QSize(400, 300), QRect(0, 0, 400, 300), 300, 100).totalSteps, 24);
}

TEST(BlockTransition, ReversedOrdersRunTheirPairs) {
    auto frames = [](int sub, bool reversed) {
        TBlockTransition effect;
        effect.setBlockWidth(8);
        effect.setBlockHeight(8);
        effect.setStyle(2);
        effect.setSubStyle(sub);
        effect.setReversed(reversed);
        return runBlocks(effect, QSize(40, 24), QRect(0, 0, 40, 24), 100000, 100, true).images;
    };
    EXPECT_EQ(frames(1, true), frames(2, false));
    EXPECT_EQ(frames(8, true), frames(7, false));
    EXPECT_NE(frames(1, false), frames(2, false));
}

// ---- Jigsaw pieces ----

TEST(BlockPieces, KnobsFitTheHolesOfTheNeighbours) {
    // Every vertical piece's side holes take the knobs of horizontal neighbours and the other way
    // round: laid out as in a grid, the pieces of a 4 x 3 grid cover every pixel.
    for (int T : {0, 3, 4, 5, 14})
        for (int w : {20, 30, 41})
            for (int h : {20, 33}) {
                if (T * 2 > std::min(w, h))
                    continue;
                const int C = 4, R = 3, W = C * w, H = R * h;
                lvraster::BitMask mask(W, H, true);
                for (int row = 1; row <= R; ++row)
                    for (int col = 1; col <= C; ++col) {
                        const bool vertical = (row + col) % 2 == 0;
                        const lvraster::BitMask piece = BlockPiece(vertical, w, h, T);
                        const QPoint at = vertical ? QPoint((col - 1) * w, (row - 1) * h - T)
                                                   : QPoint((col - 1) * w - T, (row - 1) * h);
                        for (int y = 0; y < piece.height(); ++y)
                            for (int x = 0; x < piece.width(); ++x)
                                if (!piece.bit(x, y) && QRect(0, 0, W, H).contains(at + QPoint(x, y)))
                                    mask.setBit(at.x() + x, at.y() + y, false);
                    }
                int gaps = 0;
                // Holes facing the outer edge are closed by the effect; look inside them.
                for (int y = T; y < H - T; ++y)
                    for (int x = T; x < W - T; ++x)
                        gaps += mask.bit(x, y) ? 1 : 0;
                EXPECT_EQ(gaps, 0) << "T " << T << ", " << w << " x " << h;
            }
    // A vertical piece is its block plus a knob above and below; a horizontal piece left and right.
    const lvraster::BitMask v = BlockPiece(true, 30, 20, 6);
    EXPECT_EQ(v.width(), 30);
    EXPECT_EQ(v.height(), 32);
    EXPECT_FALSE(v.bit(15, 1));  // the top knob
    EXPECT_TRUE(v.bit(1, 1));    // beside it
    EXPECT_TRUE(v.bit(0, 15));   // the left hole
    EXPECT_FALSE(v.bit(15, 15)); // the body
    const lvraster::BitMask hz = BlockPiece(false, 30, 20, 6);
    EXPECT_EQ(hz.width(), 42);
    EXPECT_EQ(hz.height(), 20);
    EXPECT_FALSE(hz.bit(1, 10)); // the left knob
    EXPECT_TRUE(hz.bit(21, 0));  // the top hole
}

TEST(BlockTransition, JigsawFramesTurnWholePiecesAndLeaveNoGaps) {
    // 8 x 6 pieces of 20 pixels (T = 6) over a 160 x 120 area.
    TBlockTransition effect;
    effect.setBlockWidth(20);
    effect.setBlockHeight(20);
    effect.setPuzzle(true);
    effect.setStyle(2);
    effect.setSubStyle(1);
    const QSize size(160, 120);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    effect.setMilliseconds(100000);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    std::string problem;
    std::vector<std::vector<bool>> previous;
    int T = -1, C = 0, R = 0;
    int composed = 0, frames = 0;
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (info.isFinal || !problem.empty())
                return;
            ++frames;
            composed += effect.FlushFrames() ? 1 : 0;
            T = effect.TabSize();
            C = effect.RunCols();
            R = effect.RunRows();
            std::vector<std::vector<bool>> isNew(160, std::vector<bool>(120));
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) {
                    const QRgb p = frame.pixel(x, y);
                    if (p != oldLook.pixel(x, y) && p != newLook.pixel(x, y))
                        problem = "a pixel is neither old nor new";
                    isNew[x][y] = p == newLook.pixel(x, y);
                    if (!previous.empty() && previous[x][y] && !isNew[x][y])
                        problem = "a pixel turned back at step " + std::to_string(info.step);
                }
            // Rows top to bottom: the first `step` blocks are turned. A block's core (its
            // rectangle without the margin that knobs and holes reach into) is new exactly then;
            // nothing beyond the turned blocks' rectangles and knobs is new.
            for (int i = 1; i <= C * R; ++i) {
                const int row = (i - 1) / C + 1, col = (i - 1) % C + 1;
                const QRect block = BlockRect(row, col, 160, 120, C, R);
                const QRect core = block.adjusted(T, T, -T, -T);
                for (int y = core.y(); y < core.y() + core.height(); ++y)
                    for (int x = core.x(); x < core.x() + core.width(); ++x)
                        if (isNew[x][y] != (i <= info.step))
                            problem = "block " + std::to_string(i) + " at step " + std::to_string(info.step);
            }
            // Nothing beyond the turned blocks' rectangles with their knobs is new.
            std::vector<std::vector<bool>> reach(160, std::vector<bool>(120));
            for (int i = 1; i <= info.step; ++i) {
                const int row = (i - 1) / C + 1, col = (i - 1) % C + 1;
                QRect r = BlockRect(row, col, 160, 120, C, R);
                r = (row + col) % 2 == 1 ? r.adjusted(col > 1 ? -T : 0, 0, col < C ? T : 0, 0)
                                         : r.adjusted(0, row > 1 ? -T : 0, 0, row < R ? T : 0);
                for (int y = r.y(); y < r.y() + r.height(); ++y)
                    for (int x = r.x(); x < r.x() + r.width(); ++x)
                        reach[x][y] = true;
            }
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    if (isNew[x][y] && !reach[x][y])
                        problem =
                            "a pixel beyond the turned pieces is new at step " + std::to_string(info.step);
            // At the last drawn step only the last block may still be old, and only within reach of
            // its own rectangle.
            if (info.step == info.totalSteps - 1) {
                const QRect last = BlockRect(R, C, 160, 120, C, R).adjusted(-T, -T, 0, 0);
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 160; ++x)
                        if (!isNew[x][y] && !last.contains(x, y))
                            problem = "a gap at " + std::to_string(x) + ", " + std::to_string(y);
            }
            previous = isNew;
        },
        100, 1u);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(T, 6);
    EXPECT_EQ(composed, frames);
    EXPECT_EQ(frames, 47);
}

// ---- Settings ----

TEST(BlockTransition, SizeAndCountSettersClearEachOther) {
    TBlockTransition effect;
    EXPECT_EQ(effect.BlockWidth(), 50);
    EXPECT_EQ(effect.BlockHeight(), 50);
    EXPECT_EQ(effect.Cols(), 0);
    EXPECT_EQ(effect.Rows(), 0);
    effect.setCols(10);
    EXPECT_EQ(effect.Cols(), 10);
    EXPECT_EQ(effect.BlockWidth(), 0);
    effect.setBlockWidth(-3);
    EXPECT_EQ(effect.BlockWidth(), 1);
    EXPECT_EQ(effect.Cols(), 0);
    effect.setRows(0); // the value it has: nothing changes
    EXPECT_EQ(effect.Rows(), 0);
    EXPECT_EQ(effect.BlockHeight(), 50);
    effect.setRows(-2);
    EXPECT_EQ(effect.Rows(), 1);
    EXPECT_EQ(effect.BlockHeight(), 0);
    // Ten columns whatever the width.
    TBlockTransition ten;
    ten.setCols(10);
    const BlockRun tenRun = runBlocks(ten, QSize(123, 20), QRect(0, 0, 123, 20), 100000);
    EXPECT_EQ(tenRun.cols, 10);
    EXPECT_EQ(tenRun.problem, "");
    TBlockTransition copy;
    copy.Assign(ten);
    EXPECT_EQ(copy.Cols(), 10);
    EXPECT_EQ(copy.BlockWidth(), 0);
    EXPECT_EQ(copy.BlockHeight(), 50);
    copy.setPuzzle(true);
    copy.setDual(true);
    copy.setStyle(3);
    copy.setSubStyle(4);
    TBlockTransition back;
    back.Assign(copy);
    EXPECT_TRUE(back.Puzzle());
    EXPECT_TRUE(back.Dual());
    EXPECT_EQ(back.Style(), 3);
    EXPECT_EQ(back.SubStyle(), 4);
    // Styles and sub-styles.
    EXPECT_EQ(back.StyleCount(), 4);
    const int counts[] = {0, 1, 8, 4, 4};
    for (int style = 0; style <= 4; ++style)
        EXPECT_EQ(back.SubStyleCount(style), counts[style]);
    EXPECT_EQ(back.ReversedSubStyle(2, 7), 8);
    EXPECT_EQ(back.ReversedSubStyle(4, 2), 1);
    EXPECT_EQ(back.ReversedSubStyle(1, 1), 1);
    back.setSmoothingLevel(3);
    EXPECT_FALSE(back.IsSmoothing());
}

TEST(BlockTransition, IsRegisteredUnderItsName) {
    auto effect = CreateTransitionEffectByClassName(QStringLiteral("TBlockTransition"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Description(), "Blocks");
    EXPECT_EQ(effect->EditorClassName(), "TBlockTransitionEditor");
}

} // namespace
