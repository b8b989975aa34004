#pragma once

#include "transitions/RasterKit.h"
#include "transitions/SimdLevel.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <vector>

// The pixel routines of the masked effects: the copy through a 1-bit mask, the previous-mask
// step that limits a copy to the pixels taken over for the first time, the smoothing blend through
// a grey mask, the ageing of grey masks, and the copy through a range of grey levels.
//
// Mask conventions: a 0 bit of a 1-bit mask means "this pixel shows the new picture", a 1 bit
// leaves the work picture as it is. A grey mask byte m mixes the old picture (255) with the new
// one (0). Rectangles are in pixels and must lie inside every picture and mask they touch; the
// routines that work on whole mask bytes or words expect rectangles widened to those units
// (see changedParts).
namespace lvmask {

// Splits the part of `outer` outside `excluded` into at most four rectangles after widening
// `outer` to whole units of `unit` pixels (left rounded down, right up) and narrowing `excluded`
// (left rounded up, right down). An excluded rectangle that loses its width excludes nothing.
// Parts without width or height are left out.
std::vector<QRect> changedParts(const QRect& outer, const QRect& excluded, int unit);

// The same over several rectangles at once: each is widened to whole units, and the result is
// their union, so that a routine that must not run twice over a pixel sees each once.
QRegion widenedUnion(const std::vector<QRect>& rects, int unit);

// Every pixel of `rect` in `work` whose mask bit is 0 takes the pixel of `destination`.
// A mask byte of 0xFF (eight pixels to keep) is passed over at once.
void maskedCopy(QImage& work, const QImage& destination, const lvraster::BitMask& mask, const QRect& rect);
// The versions of maskedCopy (see SimdLevel.h): reference and AVX2 are written. Each gives exactly
// the reference's pixels; maskedCopy runs the version of the process's level.
using MaskedCopyFunction = void (*)(QImage& work, const QImage& destination, const lvraster::BitMask& mask,
                                    const QRect& rect);
MaskedCopyFunction maskedCopyVersion(SimdLevel level);
std::vector<SimdLevel> maskedCopyLevels();

// Over `rect` (whole 32-pixel words), with P the previous mask's bits: previous := mask AND P,
// mask := mask OR NOT P. The mask then keeps its 0 bits only for pixels that were not taken over
// before, and the previous mask collects every pixel ever taken over.
void mergePreviousMask(lvraster::BitMask& mask, lvraster::BitMask& previous, const QRect& rect);

// One pixel of the smoothing blend: with w = m + 1 for m >= 1 and w = 0 for m = 0, each of R, G
// and B becomes D + floor((S - D) * w / 256); the top byte is 0xFF. So 255 gives the old pixel
// exactly and 0 the new one.
constexpr std::uint32_t smoothPixel(std::uint32_t source, std::uint32_t destination, std::uint8_t m) {
    const int w = m == 0 ? 0 : m + 1;
    std::uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = static_cast<int>((source >> shift) & 0xFF);
        const int d = static_cast<int>((destination >> shift) & 0xFF);
        // d * (256 - w) + s * w is never negative, so the shift is the floor of the quotient.
        result |= static_cast<std::uint32_t>((d * (256 - w) + s * w) >> 8) << shift;
    }
    return result;
}

// work := smoothPixel(source, destination, grey) over `rect` (whole groups of 8 pixels). Eight
// grey bytes of 255 are passed over at once: the work picture still shows the old pixels there.
void smoothBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                 const QRect& rect);
// The versions of smoothBlend (see SimdLevel.h): reference, SSE2 and AVX2 are written. Each gives
// exactly the reference's bytes; smoothBlend runs the version of the process's level.
using SmoothBlendFunction = void (*)(QImage& work, const QImage& source, const QImage& destination,
                                     const QImage& gray, const QRect& rect);
SmoothBlendFunction smoothBlendVersion(SimdLevel level);
std::vector<SimdLevel> smoothBlendLevels();

// Lowers every grey byte of `rect` other than 255 by `decay`, stopping at 0.
void decayGray(QImage& gray, const QRect& rect, int decay);

// Wherever the previous frame's grey byte is not 255: current := max(previous - decay, 0).
void decayFromPrevious(QImage& current, const QImage& previous, const QRect& rect, int decay);

// The versions of the two ageing routines (see SimdLevel.h): reference and SSE2 are written. Each
// gives exactly the reference's bytes; the routines above run the version of the process's level.
using DecayGrayFunction = void (*)(QImage& gray, const QRect& rect, int decay);
using DecayFromPreviousFunction = void (*)(QImage& current, const QImage& previous, const QRect& rect,
                                           int decay);
DecayGrayFunction decayGrayVersion(SimdLevel level);
DecayFromPreviousFunction decayFromPreviousVersion(SimdLevel level);
// The levels a version of both ageing routines is written for.
std::vector<SimdLevel> decayLevels();

// Every pixel of `rect` whose grey level m lies in low .. high takes the pixel of `destination`.
void rangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
               const QRect& rect);

} // namespace lvmask
