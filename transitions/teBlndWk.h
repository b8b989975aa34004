#pragma once

#include "transitions/SimdLevel.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Pixel mixing for the cross-fade, and the 8 x 8 patterns of the pattern effects.
//
// The mix of an old channel value S and a new one D at level L (0..255) is
//     S + floor((D - S) * L / 256)
// for R, G and B; the top byte of every result is 0xFF. Level 0 gives the old picture, level 255
// is one step short of the new one (the cross-fade shows the new picture itself after its last
// step). Every kernel gives exactly the bytes of the scalar reference.

// One channel, computed the way 16-bit SIMD lanes do it: the low 16 bits of (D - S) * L, shifted
// right logically by 8, added to S with wrap-around. For a negative product the logical shift
// yields 256 + floor(product / 256), and the wrap-around takes the 256 away again, so this is
// exactly the floor formula above without a signed shift or a division.
constexpr std::uint8_t blendChannel(std::uint8_t source, std::uint8_t destination, int level) {
    const auto product = static_cast<std::uint16_t>((destination - source) * level);
    return static_cast<std::uint8_t>(source + (product >> 8));
}

// One RGB32 pixel: R, G and B mixed, the top byte 0xFF.
constexpr std::uint32_t blendPixel(std::uint32_t source, std::uint32_t destination, int level) {
    std::uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto s = static_cast<std::uint8_t>(source >> shift);
        const auto d = static_cast<std::uint8_t>(destination >> shift);
        result |= static_cast<std::uint32_t>(blendChannel(s, d, level)) << shift;
    }
    return result;
}

// work[i] := blendPixel(source[i], destination[i], level) for i < count. `work` may be the same
// buffer as `source` or `destination` (each pixel is read before it is written), but must not
// overlap them otherwise. level lies in 0..255.
using BlendKernelFunction = void (*)(std::uint32_t* work, const std::uint32_t* destination,
                                     const std::uint32_t* source, std::size_t count, int level);

// The version of the pixel loop written for `level` (reference, SSE2 and AVX2 are written), or
// nullptr when this processor or build cannot run it. Every version computes blendPixel for each
// pixel; they differ only in speed.
BlendKernelFunction blendPixelsVersion(SimdLevel level);
// The levels a version of the pixel loop is written for.
std::vector<SimdLevel> blendPixelsLevels();

// Mixes through the version of the process's SIMD level, chosen at the first call.
void blendPixels(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                 std::size_t count, int level);

// Mixes Source (the old picture) and Destination (the new one) into Work at Level. All three
// are RGB32 pictures of one size; Level is clamped to 0..255. Returns false, leaving Work alone,
// when the sizes or formats do not match.
bool BlendBitmaps(QImage& Work, const QImage& Destination, const QImage& Source, int Level);

// An 8 x 8 monochrome brush pattern, repeated over the picture from its top-left corner. A black
// cell lets the new picture through; a white cell keeps what the frame shows.
class DitherPattern {
public:
    static constexpr int kSize = 8;

    // All white.
    void clear() { bits_ = 0; }
    bool isBlack(int x, int y) const { return inside(x, y) && (bits_ >> bitIndex(x, y) & 1u) != 0; }
    // Cells outside the tile are ignored: shapes drawn on the pattern clip to it.
    void setBlack(int x, int y) {
        if (inside(x, y))
            bits_ |= std::uint64_t{1} << bitIndex(x, y);
    }
    // Row y of the tile: bit x for column x.
    std::uint8_t rowBits(int y) const { return static_cast<std::uint8_t>(bits_ >> (y * kSize)); }
    // The whole tile: bit 8 * y + x for cell (x, y).
    std::uint64_t bits() const { return bits_; }
    int blackCount() const;

    // A line of black cells from `from` toward `to`, without `to` itself: one cell per column
    // when the line is at least as wide as high, else one per row; the other coordinate is the
    // one nearest to the exact line, halves going toward `from`.
    void drawLine(int fromX, int fromY, int toX, int toY);

    friend bool operator==(const DitherPattern&, const DitherPattern&) = default;

private:
    static bool inside(int x, int y) { return x >= 0 && x < kSize && y >= 0 && y < kSize; }
    static int bitIndex(int x, int y) { return y * kSize + x; }

    std::uint64_t bits_ = 0;
};

struct DitherCell {
    std::uint8_t x;
    std::uint8_t y;
};

// The order in which the 64 cells of the tile switch in an ordered dither: DitherOrder[k - 1]
// is the cell of step k. Cells that switch one after the other lie far apart, so every step
// spreads evenly over the picture.
extern const std::array<DitherCell, 64> DitherOrder;

// Turns the cell of step Step (1..64) of DitherOrder black; other steps are ignored.
void SetDitherPixel(DitherPattern& Pattern, int Step);

// Where the pattern cell is black, the pixel of `source` is copied onto `target`; elsewhere
// `target` keeps its pixel. The pattern is anchored at the top-left pixel of both pictures, which
// are RGB32 pictures of one size. Returns false, leaving target alone, when they do not match.
bool copyThroughPattern(QImage& target, const QImage& source, const DitherPattern& pattern);
