#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teMasked.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

// The block effect's geometry as pure functions, shared by the effect and its tests. Rows and
// columns count from 1; a block list entry is (Row << 16) + Col.

// The number of columns (or rows) of the grid over `extent` pixels: `count` when it is not 0,
// else Round(extent / blockSize) (halves to even); at least 1. With jigsaw pieces, blocks narrower
// than 15 pixels make it Trunc(extent / 15), but never less than 1. At most `extent`.
int BlockGridCount(int extent, int count, int blockSize, bool puzzle);

// The rectangle of the block (row, col) of an R x C grid over W x H pixels: its edges are
// Round(W / C x (col - 1)) and Round(W / C x col), rounded exactly, halves to even; the grid's
// first and last edges are 0 and W (likewise for rows).
QRect BlockRect(int row, int col, int W, int H, int C, int R);

struct TBlockCell {
    int Row = 0;
    int Col = 0;
    friend bool operator==(const TBlockCell&, const TBlockCell&) = default;
};

inline std::uint32_t BlockListEntry(int row, int col) {
    return (static_cast<std::uint32_t>(row) << 16) + static_cast<std::uint32_t>(col);
}
inline TBlockCell BlockListCell(std::uint32_t entry) {
    return {static_cast<int>(entry >> 16), static_cast<int>(entry & 0xFFFF)};
}

// The spiral from the top-left corner inward, clockwise; counter-clockwise it starts at the
// top-right corner (the clockwise spiral mirrored). C x R entries.
std::vector<std::uint32_t> BlockSpiralList(int C, int R, bool clockwise);

// The block list of the random style: reseeds the generator from the clock, lists the blocks row by
// row, then swaps entry k with entry Random(n) + 1 for k = 1 .. n.
std::vector<std::uint32_t> BlockRandomList(int C, int R);

// The block turned as the i-th (1 .. count) of the order of `style` / `subStyle` on a C x R grid.
// `list` is the random list (style 1) or the spiral list of the sub-style (style 4). With `dual`
// the index is first taken alternately from the front and the back of the order; the reversed
// sub-styles then use their forward order (the pairs are the same).
TBlockCell BlockOrderCell(int style, int subStyle, int i, int count, bool dual, int C, int R,
                          const std::vector<std::uint32_t>& list);

// "Blocks": the area is cut into a grid of blocks that turn one per step (two with Dual) in one of
// 17 orders: random, rows and columns from each corner, snakes and spirals. With Puzzle the blocks
// are jigsaw pieces whose knobs reach into their neighbours. Frames that turn at most 100 blocks
// (without Puzzle) are drawn straight onto the screen, larger ones are composed and flushed.
// Never smooths.
class TBlockTransition : public TMaskedTransition {
public:
    TBlockTransition();

    QString ClassName() const override { return QStringLiteral("TBlockTransition"); }
    QString Description() const override { return QStringLiteral("Blocks"); }
    QString EditorClassName() const override { return QStringLiteral("TBlockTransitionEditor"); }

    // Either a block size or a count is in force per axis: setting one clears the other. Values
    // of 0 or less become 1; setting the value a property already has changes nothing.
    int BlockHeight() const { return blockHeight_; }
    void setBlockHeight(int Value);
    int BlockWidth() const { return blockWidth_; }
    void setBlockWidth(int Value);
    int Cols() const { return cols_; }
    void setCols(int Value);
    int Rows() const { return rows_; }
    void setRows(int Value);
    bool Dual() const { return dual_; }
    void setDual(bool Value) { dual_ = Value; }
    bool Puzzle() const { return puzzle_; }
    void setPuzzle(bool Value) { puzzle_ = Value; }

    int SubStyleCount(int Style) const override;
    int ReversedSubStyle(int Style, int SubStyle) const override;
    bool IsSmoothing() const override { return false; }

    void Assign(const TTransitionEffect& Source) override;

    // The run's grid (0 outside a run) and jigsaw tab size.
    int RunCols() const { return C_; }
    int RunRows() const { return R_; }
    int TabSize() const { return T_; }

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;

private:
    // The block's rectangle with the knobs of its jigsaw piece.
    QRect extendedRect(int row, int col, const QRect& block) const;
    void paintPiece(lvraster::BitMask& mask, int row, int col, const QRect& block) const;
    void buildPieces(int W, int H);

    int blockHeight_ = 50;
    int blockWidth_ = 50;
    int cols_ = 0;
    int rows_ = 0;
    bool dual_ = false;
    bool puzzle_ = false;

    // Run state.
    int style_ = 0;
    int subStyle_ = 0;
    int T_ = 0;
    bool onePerPixel_ = false;
    std::vector<std::uint32_t> list_;
    // Jigsaw pieces: [vertical, horizontal][w or w + 1][h or h + 1].
    std::array<lvraster::BitMask, 8> pieces_;
    int pieceW_ = 0;
    int pieceH_ = 0;
    int C_ = 0;
    int R_ = 0;
};

// A jigsaw piece for a block of bw x bh pixels with tabs of T: vertical pieces (knobs up and down,
// holes left and right) are bw x (bh + 2T), horizontal ones (knobs left and right, holes up and
// down) (bw + 2T) x bh. 0 bits are the piece.
lvraster::BitMask BlockPiece(bool vertical, int bw, int bh, int T);

void RegisterTeBlockClasses();
