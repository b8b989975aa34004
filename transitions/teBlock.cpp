/*
 * Implements the block effect's grid geometry as free functions and the TBlockTransition effect
 * that drives them. SetupFrames fixes the run's grid (C_ x R_), builds the random or spiral order
 * list, works out the jigsaw tab size T_ and pre-draws eight piece masks. PrepareMask turns the
 * grid into a step count. PaintMask maps each step index of a frame to a cell through
 * BlockOrderCell and clears that block or piece in the mask. It either records rectangles for a
 * composed flush or copies the block from Destination straight to Canvas and Work. DrawFrame picks
 * between those two modes before each frame, and CleanupFrames drops the run state.
 */
#include "transitions/teBlock.h"

#include "base/Random.h"
#include "transitions/TransEffRegistry.h"

#include <algorithm>

namespace {

using lvraster::ltrb;

// a / b rounded to the nearest integer, halves to even (a >= 0, b > 0).
std::int64_t roundedQuotient(std::int64_t a, std::int64_t b) {
    // Doubling the remainder compares it with half of b without fractions: 7 / 2 gives q = 3, r2 =
    // 2 = b, q odd, so 4; 5 / 2 gives 2; 8 / 3 gives q = 2, r2 = 4 > 3, so 3.
    const std::int64_t q = a / b;
    const std::int64_t r2 = 2 * (a % b);
    if (r2 > b || (r2 == b && q % 2 != 0))
        return q + 1;
    return q;
}

// The forward orders of styles 2 and 3 (1-based index i of n = C x R).
TBlockCell rowsDown(int i, int C) {
    // Row-major from the top-left: with C = 4, i = 6 gives row 5 / 4 + 1 = 2, column 5 % 4 + 1 =
    // 2.
    return {(i - 1) / C + 1, (i - 1) % C + 1};
}
TBlockCell rowsUp(int i, int C, int R) {
    return {R - (i - 1) / C, (i - 1) % C + 1};
}
TBlockCell columnsRight(int i, int R) {
    // Column-major, so the index walks down a column first: with R = 3, i = 4 gives row 1, column
    // 2.
    return {(i - 1) % R + 1, (i - 1) / R + 1};
}
TBlockCell columnsLeft(int i, int C, int R) {
    return {(i - 1) % R + 1, C - (i - 1) / R};
}
TBlockCell snakeRows(int i, int C) {
    // Odd rows run left to right and even rows right to left: with C = 4, i = 6 is row 2, k = 1,
    // column 4 - 1 = 3.
    const int row = (i - 1) / C + 1;
    const int k = (i - 1) % C;
    return {row, row % 2 == 1 ? k + 1 : C - k};
}
TBlockCell snakeColumns(int i, int R) {
    const int col = (i - 1) / R + 1;
    const int k = (i - 1) % R;
    return {col % 2 == 1 ? k + 1 : R - k, col};
}

TBlockCell forwardOrder(int style, int subStyle, int i, int C, int R) {
    if (style == 2) {
        // Sub-styles come in forward/reversed pairs (1-2, 3-4, 5-6, 7-8), so (subStyle + 1) / 2
        // picks the pair; BlockOrderCell applies the reversal.
        switch ((subStyle + 1) / 2) {
        case 1:
            return rowsDown(i, C);
        case 2:
            return rowsUp(i, C, R);
        case 3:
            return columnsRight(i, R);
        default:
            return columnsLeft(i, C, R);
        }
    }
    return subStyle <= 2 ? snakeRows(i, C) : snakeColumns(i, R);
}

TBlockCell listEntry(const std::vector<std::uint32_t>& list, int i) {
    // An out-of-range index yields the zero cell, which PaintMask skips because its row is below
    // 1.
    if (i < 1 || i > static_cast<int>(list.size()))
        return {};
    return BlockListCell(list[static_cast<std::size_t>(i - 1)]);
}

// ANDs `piece` into `mask` at `at`: the piece's 0 bits clear the mask's.
void andInto(lvraster::BitMask& mask, const lvraster::BitMask& piece, QPoint at) {
    // Each piece row is scanned for runs of 0 bits, and each run clears one span. Piece rows above
    // or below the mask are skipped, and spans are cut to the mask's width.
    for (int y = 0; y < piece.height(); ++y) {
        const int my = at.y() + y;
        if (my < 0 || my >= mask.height())
            continue;
        int x = 0;
        while (x < piece.width()) {
            if (piece.bit(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < piece.width() && !piece.bit(x, y))
                ++x;
            const int x0 = std::max(at.x() + start, 0);
            const int x1 = std::min(at.x() + x, mask.width());
            mask.setSpan(my, x0, x1, false);
        }
    }
}

} // namespace

int BlockGridCount(int extent, int count, int blockSize, bool puzzle) {
    // A non-zero count wins over the size; the size is clamped to 1 so it never divides by 0. For
    // example, 640 pixels with blocks of 50 give Round(12.8) = 13.
    int c = count != 0 ? count : static_cast<int>(roundedQuotient(extent, std::max(blockSize, 1)));
    c = std::max(c, 1);
    // Jigsaw pieces need blocks of 15 pixels at least for their tabs. An area narrower than that
    // still gets one block.
    if (puzzle && extent / c < 15)
        c = std::max(extent / 15, 1);
    return std::max(std::min(c, extent), 1);
}

QRect BlockRect(int row, int col, int W, int H, int C, int R) {
    // The 64-bit product keeps W x col from overflowing. With W = 100 and C = 3 the edges are 0,
    // 33, 67 and 100, so neighbouring blocks share edges and widths differ by at most one pixel.
    const int left = col <= 1 ? 0 : static_cast<int>(roundedQuotient(std::int64_t{W} * (col - 1), C));
    const int right = col >= C ? W : static_cast<int>(roundedQuotient(std::int64_t{W} * col, C));
    const int top = row <= 1 ? 0 : static_cast<int>(roundedQuotient(std::int64_t{H} * (row - 1), R));
    const int bottom = row >= R ? H : static_cast<int>(roundedQuotient(std::int64_t{H} * row, R));
    return ltrb(left, top, right, bottom);
}

std::vector<std::uint32_t> BlockSpiralList(int C, int R, bool clockwise) {
    std::vector<std::uint32_t> list;
    const int n = C * R;
    if (n <= 0)
        return list;
    list.reserve(static_cast<std::size_t>(n));
    enum Heading { Right, Down, Left, Up };
    // The bounds are exclusive walls, and each turn moves one of them inward. top starts at 1
    // because row 1 is used up by the first pass to the right.
    int left = 0, top = 1, right = C + 1, bottom = R + 1;
    int row = 1, col = 1;
    Heading heading = Right;
    list.push_back(BlockListEntry(row, col));
    // The four turn checks run in sequence, so one step can turn more than once. With C = 3 and R
    // = 2 the list is (1,1), (1,2), (1,3), (2,3), (2,2), (2,1).
    for (int k = 2; k <= n; ++k) {
        if (heading == Right && col + 1 == right) {
            --right;
            heading = Down;
        }
        if (heading == Down && row + 1 == bottom) {
            --bottom;
            heading = Left;
        }
        if (heading == Left && col == left + 1) {
            ++left;
            heading = Up;
        }
        if (heading == Up && row == top + 1) {
            ++top;
            heading = Right;
        }
        switch (heading) {
        case Right:
            ++col;
            break;
        case Down:
            ++row;
            break;
        case Left:
            --col;
            break;
        case Up:
            --row;
            break;
        }
        list.push_back(BlockListEntry(row, col));
    }
    if (!clockwise)
        for (std::uint32_t& entry : list) {
            const TBlockCell cell = BlockListCell(entry);
            entry = BlockListEntry(cell.Row, C - cell.Col + 1);
        }
    return list;
}

std::vector<std::uint32_t> BlockRandomList(int C, int R) {
    lvrandom::Randomize();
    const int n = C * R;
    std::vector<std::uint32_t> list;
    list.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int row = 1; row <= R; ++row)
        for (int col = 1; col <= C; ++col)
            list.push_back(BlockListEntry(row, col));
    // Every entry is swapped with one drawn from the whole list (the draws are part of a run's
    // behaviour: a seed reproduces the order).
    for (int k = 0; k < n; ++k)
        std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(lvrandom::Random(n))]);
    return list;
}

TBlockCell BlockOrderCell(int style, int subStyle, int i, int count, bool dual, int C, int R,
                          const std::vector<std::uint32_t>& list) {
    const int n = count;
    if (style == 1)
        return listEntry(list, i);
    // With dual, odd indices count from the front and even ones from the back: for n = 6, i = 1..6
    // map to 1, 6, 2, 5, 3, 4.
    const int mapped = !dual ? i : (i % 2 == 1 ? i / 2 + 1 : n - i / 2 + 1);
    if (style == 4) {
        // Even sub-styles read the spiral from its last entry, which runs from the centre outward.
        const bool fromEnd = subStyle % 2 == 0;
        return listEntry(list, fromEnd ? n - mapped + 1 : mapped);
    }
    const bool reverse = subStyle % 2 == 0;
    // Without dual a reversed sub-style just walks the forward order backwards, n - i + 1.
    if (reverse && !dual)
        return forwardOrder(style, subStyle, n - i + 1, C, R);
    return forwardOrder(style, subStyle, mapped, C, R);
}

lvraster::BitMask BlockPiece(bool vertical, int bw, int bh, int T) {
    using lvraster::fillEllipse;
    using lvraster::fillRect;
    using lvraster::Ink;
    // The mask starts all 1 and the black ink clears bits, so 0 marks the piece. Each knob is a T
    // x T ellipse plus a rectangle that joins it squarely to the body. Each hole's outer half is
    // squared off by a rectangle reaching the mask's edge.
    const int h2 = T / 2;
    if (vertical) {
        lvraster::BitMask piece(bw, bh + 2 * T, true);
        const Ink black = Ink::bits(piece, false), white = Ink::bits(piece, true);
        const int k = (bw - T) / 2;
        fillEllipse(black, ltrb(k, 0, k + T, T)); // the top knob
        fillRect(black, ltrb(k, h2, k + T, T));
        fillRect(black, ltrb(0, T, bw, bh + T));                // the body
        fillEllipse(black, ltrb(k, bh + T, k + T, bh + 2 * T)); // the bottom knob
        fillRect(black, ltrb(k, bh + T, k + T, bh + 2 * T - h2));
        // The body spans T to bh + T, so (bh + T) / 2 centres a T-high hole on it.
        const int y0 = (bh + T) / 2;
        fillEllipse(white, ltrb(0, y0, T, y0 + T)); // the left hole, open to the left edge
        fillRect(white, ltrb(0, y0, h2, y0 + T));
        fillEllipse(white, ltrb(bw - T, y0, bw, y0 + T)); // the right hole
        fillRect(white, ltrb(bw - h2, y0, bw, y0 + T));
        return piece;
    }
    const int V = bw + 2 * T;
    lvraster::BitMask piece(V, bh, true);
    const Ink black = Ink::bits(piece, false), white = Ink::bits(piece, true);
    // The body spans T to bw + T, so (V - T) / 2 centres a T-wide hole on it.
    const int x0 = (V - T) / 2;
    const int y1 = (bh - T) / 2;
    fillEllipse(black, ltrb(0, y1, T, y1 + T)); // the left knob
    fillRect(black, ltrb(h2, y1, T, y1 + T));
    fillRect(black, ltrb(T, 0, bw + T, bh));        // the body
    fillEllipse(black, ltrb(V - T, y1, V, y1 + T)); // the right knob
    fillRect(black, ltrb(V - T, y1, V - h2, y1 + T));
    fillEllipse(white, ltrb(x0, 0, x0 + T, T)); // the top hole, open to the top edge
    fillRect(white, ltrb(x0, 0, x0 + T, h2));
    fillEllipse(white, ltrb(x0, bh - T, x0 + T, bh)); // the bottom hole
    fillRect(white, ltrb(x0, bh - h2, x0 + T, bh));
    return piece;
}

// ---- TBlockTransition ----------------------------------------------------------------------------

TBlockTransition::TBlockTransition() {
    // Four styles: random, rows/columns, snakes and spirals.
    setStyleCount(4);
}

void TBlockTransition::setBlockHeight(int Value) {
    if (Value == blockHeight_)
        return;
    // Setting a size zeroes the count on that axis, so BlockGridCount falls back to the size; the
    // count setters do the reverse.
    blockHeight_ = std::max(Value, 1);
    rows_ = 0;
}

void TBlockTransition::setBlockWidth(int Value) {
    if (Value == blockWidth_)
        return;
    blockWidth_ = std::max(Value, 1);
    cols_ = 0;
}

void TBlockTransition::setCols(int Value) {
    if (Value == cols_)
        return;
    cols_ = std::max(Value, 1);
    blockWidth_ = 0;
}

void TBlockTransition::setRows(int Value) {
    if (Value == rows_)
        return;
    rows_ = std::max(Value, 1);
    blockHeight_ = 0;
}

int TBlockTransition::SubStyleCount(int Style) const {
    // These counts add up to the effect's 17 orders (1 + 8 + 4 + 4).
    switch (Style) {
    case 1:
        return 1;
    case 2:
        return 8;
    case 3:
    case 4:
        return 4;
    default:
        return 0;
    }
}

int TBlockTransition::ReversedSubStyle(int Style, int SubStyle) const {
    if (Style < 2 || Style > 4 || SubStyle < 1 || SubStyle > SubStyleCount(Style))
        return SubStyle;
    // Odd sub-styles are forward and the following even one is its reverse, so 1 and 2 swap, 3 and
    // 4 swap, and so on. Style 1 has no reverse.
    return SubStyle % 2 == 1 ? SubStyle + 1 : SubStyle - 1;
}

void TBlockTransition::Assign(const TTransitionEffect& Source) {
    TMaskedTransition::Assign(Source);
    const auto* block = dynamic_cast<const TBlockTransition*>(&Source);
    if (!block)
        return;
    setPuzzle(block->Puzzle());
    setDual(block->Dual());
    // Only the property in force on the source is copied per axis, and its setter clears the other
    // one here.
    if (block->Rows() != 0)
        setRows(block->Rows());
    else
        setBlockHeight(block->BlockHeight());
    if (block->Cols() != 0)
        setCols(block->Cols());
    else
        setBlockWidth(block->BlockWidth());
}

void TBlockTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    style_ = EffectiveStyle();
    subStyle_ = EffectiveSubStyle();
    const int W = Data.Width, H = Data.Height;
    // The grid is fixed before the base setup; PrepareMask derives the step count from C_ x R_.
    C_ = BlockGridCount(W, cols_, blockWidth_, puzzle_);
    R_ = BlockGridCount(H, rows_, blockHeight_, puzzle_);
    TMaskedTransition::SetupFrames(Data, TotalSteps);
    // When every block is one pixel, masks are set bit by bit and no pieces are built.
    onePerPixel_ = C_ == W && R_ == H;
    list_.clear();
    if (style_ == 1)
        list_ = BlockRandomList(C_, R_);
    else if (style_ == 4)
        list_ = BlockSpiralList(C_, R_, subStyle_ <= 2);
    T_ = 0;
    if (puzzle_ && !onePerPixel_) {
        // Round(min(...) / 3.5), exactly.
        T_ = static_cast<int>(roundedQuotient(2 * std::int64_t{std::min(H / R_, W / C_)}, 7));
        buildPieces(W, H);
    }
    DirtyRects->Clip = true;
}

void TBlockTransition::buildPieces(int W, int H) {
    // BlockRect blocks are either this floor size or one pixel more on each axis. That gives eight
    // pieces: index bit 0 adds width, bit 1 adds height and bit 2 makes the piece horizontal.
    pieceW_ = W / C_;
    pieceH_ = H / R_;
    for (int index = 0; index < 8; ++index) {
        const bool vertical = index < 4;
        const int bw = pieceW_ + (index & 1);
        const int bh = pieceH_ + ((index >> 1) & 1);
        pieces_[static_cast<std::size_t>(index)] = BlockPiece(vertical, bw, bh, T_);
    }
}

void TBlockTransition::CleanupFrames(TTETransitionData& Data) {
    for (lvraster::BitMask& piece : pieces_)
        piece = lvraster::BitMask();
    list_ = {};
    // Zeroing the grid makes RunCols and RunRows report 0 outside a run.
    C_ = R_ = 0;
    setFlushFrames(true);
    TMaskedTransition::CleanupFrames(Data);
}

int TBlockTransition::PrepareMask(TTETransitionData& /*Data*/) {
    const int count = C_ * R_;
    // With dual, two blocks turn per step, rounded up: 7 blocks take 4 steps. The random style
    // ignores dual.
    if (dual_ && style_ != 1)
        return (count + 1) / 2;
    return count;
}

QRect TBlockTransition::extendedRect(int row, int col, const QRect& block) const {
    if (!puzzle_ || T_ <= 0)
        return block;
    int left = block.x(), top = block.y();
    int right = block.x() + block.width(), bottom = block.y() + block.height();
    // Pieces alternate like a chessboard, so each knob enters a neighbour's hole. Odd (row + col)
    // is horizontal, with knobs to the left and right; grid-edge sides get no knob.
    if ((row + col) % 2 == 1) {
        if (col > 1)
            left -= T_;
        if (col < C_)
            right += T_;
    } else {
        if (row > 1)
            top -= T_;
        if (row < R_)
            bottom += T_;
    }
    return ltrb(left, top, right, bottom);
}

void TBlockTransition::paintPiece(lvraster::BitMask& mask, int row, int col, const QRect& block) const {
    const bool vertical = (row + col) % 2 == 0;
    const int wide = block.width() > pieceW_ ? 1 : 0;
    const int high = block.height() > pieceH_ ? 1 : 0;
    const lvraster::BitMask& piece = pieces_[static_cast<std::size_t>((vertical ? 0 : 4) + wide + 2 * high)];
    const int left = block.x(), top = block.y();
    const int right = left + block.width(), bottom = top + block.height();
    // A vertical piece's body starts T_ below the piece's top, so it is placed T_ above the block;
    // horizontal ones are shifted T_ left. Knobs beyond the picture are clipped by andInto.
    andInto(mask, piece, vertical ? QPoint(left, top - T_) : QPoint(left - T_, top));
    // Holes that face the edge of the picture have no neighbour to fill them.
    const lvraster::Ink black = lvraster::Ink::bits(mask, false);
    // A hole is T_ deep, so a strip T_ wide along the picture edge closes it.
    if (vertical) {
        if (col == 1)
            lvraster::fillRect(black, ltrb(left, top, left + T_, bottom));
        if (col == C_)
            lvraster::fillRect(black, ltrb(right - T_, top, right, bottom));
    } else {
        if (row == 1)
            lvraster::fillRect(black, ltrb(left, top, right, top + T_));
        if (row == R_)
            lvraster::fillRect(black, ltrb(left, bottom - T_, right, bottom));
    }
}

void TBlockTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
    // Few blocks are copied straight to the screen; many are composed and flushed at once. Jigsaw
    // pieces are always composed.
    setFlushFrames(puzzle_ || StepDelta > 100);
    TMaskedTransition::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    if (!FlushFrames())
        return;
    // The mask holds only what this frame turned (and blocks of earlier direct frames).
    const lvraster::Ink white = lvraster::Ink::bits(RunBitMask(), true);
    // After the base draw, the run mask is set back to 1 over what this frame turned. With fewer
    // than two listed rectangles the whole UpdateRect is used, otherwise each dirty rectangle.
    if (DirtyRects->Count() < 2) {
        lvraster::fillRect(white, UpdateRect);
        return;
    }
    for (int i = 0; i < DirtyRects->Count(); ++i)
        lvraster::fillRect(white, DirtyRects->Get(i));
}

void TBlockTransition::PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps,
                                 int /*PreviousStep*/, TTETransitionData& Data, bool Paint, bool MarkDirty) {
    const int W = Data.Width, H = Data.Height;
    const bool composed = FlushFrames();
    bool dual = false;
    int count = TotalSteps;
    if (style_ == 1) {
        // Random blocks are scattered, so a composed random frame updates the whole area instead
        // of growing the rectangle per block.
        UpdateRect = QRect(0, 0, W, H);
    } else {
        UpdateRect = QRect();
        if (dual_) {
            dual = true;
            count = C_ * R_;
            // Doubling the step range makes each step cover two order indices over all C x R
            // cells. With 6 cells, step 2 of delta 1 visits i = 3 and 4, which are cells 2 and 5
            // of the order.
            Step *= 2;
            StepDelta *= 2;
        }
    }
    // Direct frames show only what they drew.
    if (!composed)
        UpdateRect = QRect();
    // Larger batches list no per-block rectangles, so DrawFrame falls back to UpdateRect.
    const bool dirty = MarkDirty && StepDelta < 651;
    lvraster::BitMask& mask = *Mask.Bits();
    for (int i = Step - StepDelta + 1; i <= Step; ++i) {
        const TBlockCell cell = BlockOrderCell(style_, subStyle_, i, count, dual, C_, R_, list_);
        if (cell.Row < 1 || cell.Col < 1)
            continue;
        QRect rect;
        if (onePerPixel_) {
            rect = QRect(cell.Col - 1, cell.Row - 1, 1, 1);
            // Composed frames that are not painting only record rectangles and leave the mask
            // alone.
            if (Paint || !composed)
                mask.setBit(rect.x(), rect.y(), false);
        } else {
            const QRect block = BlockRect(cell.Row, cell.Col, W, H, C_, R_);
            // Composed rectangles include the knobs, so the flushed area covers the whole piece.
            rect = composed ? extendedRect(cell.Row, cell.Col, block) : block;
            if (composed && Paint && puzzle_)
                paintPiece(mask, cell.Row, cell.Col, block);
            else if (Paint || !composed)
                lvraster::fillRect(Mask.Ink(), block);
        }
        if (composed) {
            if (style_ != 1)
                UpdateRect |= rect;
            if (dirty)
                DirtyRects->Add(rect);
            continue;
        }
        // Straight to the screen. The work picture gets the block too, so that it always holds
        // the whole frame (off screen it is the frame handed out).
        lvraster::copyRect(*Data.Canvas, rect.topLeft(), *Data.Destination, rect);
        if (Data.Work)
            lvraster::copyRect(*Data.Work, rect.topLeft(), *Data.Destination, rect);
        UpdateRect |= rect;
    }
}

void RegisterTeBlockClasses() {
    // Makes the effect known to the transition registry under its class.
    RegisterTransition<TBlockTransition>();
}
