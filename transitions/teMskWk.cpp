/*
 * Implements the lvmask pixel routines for masked transitions: copying through a 1-bit mask,
 * merging a previous mask, blending through a grey mask, ageing grey masks, and copying through a
 * range of grey levels. Each public routine first clips its rectangle against every picture and
 * mask it touches, then works row by row. The copy, blend and ageing routines have a plain
 * reference row function, and vector row functions that handle whole bytes or groups before
 * handing the ragged ends back to the reference. A SimdVersions table holds the variants of each
 * routine; the public entry point picks one once per process, through a function-local static,
 * from activeSimdLevel. Bit masks are read most significant bit first within each byte, and grey
 * masks have one byte per pixel.
 */
#include "transitions/teMskWk.h"

#include "transitions/teMskWkSimd.h"

#include <algorithm>
#include <cstring>

namespace lvmask {

namespace {

// Rounds down, toward negative infinity, to a multiple of a positive unit: floorTo(13, 8) = 8, and
// floorTo(-5, 8) = -((5 + 7) / 8) * 8 = -8, where plain division would give 0.
int floorTo(int value, int unit) {
    return value >= 0 ? value / unit * unit : -((-value + unit - 1) / unit) * unit;
}

// Rounding up is rounding the negation down: ceilTo(13, 8) = -floorTo(-13, 8) = -(-16) = 16.
int ceilTo(int value, int unit) {
    return -floorTo(-value, unit);
}

std::uint32_t* pixelRow(QImage& image, int y) {
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

const std::uint32_t* pixelRow(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// Uses memcpy so that the eight bytes may start at any address, even one that is not aligned for a
// 64-bit read.
std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Eight bytes of 255 read as this value in either byte order, so a single compare tests a group of
// eight pixels left on the old picture.
constexpr std::uint64_t kAllKept = ~std::uint64_t{0};

template <void (*Row)(std::uint32_t*, const std::uint32_t*, const std::uint8_t*, int, int)>
void maskedCopyWith(QImage& work, const QImage& destination, const lvraster::BitMask& mask,
                    const QRect& rect) {
    // The row function indexes all three rows with the same x, so the rectangle must fit inside
    // each of them.
    const QRect r = rect.intersected(work.rect()).intersected(destination.rect()).intersected(mask.rect());
    if (r.isEmpty())
        return;
    for (int y = r.y(); y < r.y() + r.height(); ++y)
        Row(pixelRow(work, y), pixelRow(destination, y), mask.row(y), r.x(), r.x() + r.width());
}

} // namespace

// Example with unit 8: outer 5..25 widens to 0..32. An exclusion of 10..20 narrows to 16..16,
// which is empty, so the whole widened outer rectangle is returned. An exclusion of 8..24 gives a
// top band and a bottom band across 0..32, and side parts 0..8 and 24..32 between the exclusion's
// top and bottom. Only x is rounded; rows stay exact.
std::vector<QRect> changedParts(const QRect& outer, const QRect& excluded, int unit) {
    std::vector<QRect> parts;
    if (outer.isEmpty())
        return parts;
    const int left = floorTo(outer.x(), unit);
    const int right = ceilTo(outer.x() + outer.width(), unit);
    const int top = outer.y();
    const int bottom = outer.y() + outer.height();
    const QRect ex = excluded.intersected(outer);
    const int exLeft = ceilTo(ex.x(), unit);
    const int exRight = floorTo(ex.x() + ex.width(), unit);
    // An exclusion thinner than one whole unit cannot be skipped without cutting into a unit the
    // caller must process, so it is dropped.
    if (ex.isEmpty() || exRight <= exLeft) {
        parts.push_back(lvraster::ltrb(left, top, right, bottom));
        return parts;
    }
    const int exTop = ex.y();
    const int exBottom = ex.y() + ex.height();
    const QRect candidates[] = {
        lvraster::ltrb(left, top, right, exTop), lvraster::ltrb(left, exBottom, right, bottom),
        lvraster::ltrb(left, exTop, exLeft, exBottom), lvraster::ltrb(exRight, exTop, right, exBottom)};
    for (const QRect& r : candidates)
        if (!r.isEmpty())
            parts.push_back(r);
    return parts;
}

// QRegion merges overlapping rectangles, so rectangles that overlap once widened are covered only
// once. Only x is widened.
QRegion widenedUnion(const std::vector<QRect>& rects, int unit) {
    QRegion region;
    for (const QRect& r : rects) {
        if (r.isEmpty())
            continue;
        const int left = floorTo(r.x(), unit);
        const int right = ceilTo(r.x() + r.width(), unit);
        region += lvraster::ltrb(left, r.y(), right, r.y() + r.height());
    }
    return region;
}

namespace {

// One row of the masked copy: the pixels x0 .. x1 - 1 of `w` whose bit in `bits` is 0 take the
// pixel of `d`.
using MaskedCopyRow = void (*)(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x0,
                               int x1);

// Indexes the bit row by the absolute x (bits[x >> 3]), so the row must start at pixel 0.
void maskedCopyRowReference(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x0,
                            int x1) {
    int x = x0;
    while (x < x1) {
        // This is the end of the mask byte holding x, capped at x1. For example, x = 13 gives 16.
        const int byteEnd = std::min(x1, (x & ~7) + 8);
        const std::uint8_t byte = bits[x >> 3];
        if (byte == 0xFF) {
            x = byteEnd;
            continue;
        }
        // A zero byte is copied as a block only if it covers eight whole pixels inside the range;
        // a partial byte falls through to the per-bit loop.
        if (byte == 0x00 && (x & 7) == 0 && byteEnd - x == 8) {
            std::memcpy(w + x, d + x, 8 * sizeof(std::uint32_t));
            x = byteEnd;
            continue;
        }
        for (; x < byteEnd; ++x)
            if ((byte & (0x80 >> (x & 7))) == 0)
                w[x] = d[x];
    }
}

// A vector version (teMskWkSimd.h) takes whole mask bytes; the ragged ends go the reference's way.
using MaskedCopyBytes = int (*)(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x,
                                int x1);

// Example: x0 = 13 gives first = 16. The reference handles 13..15, Bytes handles whole bytes from
// 16 and returns where it stopped, and the reference finishes the pixels left before x1.
template <MaskedCopyBytes Bytes>
void maskedCopyRowWith(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x0, int x1) {
    const int first = std::min(x1, (x0 + 7) & ~7);
    maskedCopyRowReference(w, d, bits, x0, first);
    const int x = Bytes(w, d, bits, first, x1);
    maskedCopyRowReference(w, d, bits, x, x1);
}

// The AVX2 entry is compiled only for x86 targets. Whether it runs depends on the level that upTo
// is given.
const SimdVersions<MaskedCopyFunction> kMaskedCopyVersions = {
    .none = maskedCopyWith<maskedCopyRowReference>,
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = maskedCopyWith<maskedCopyRowWith<maskedCopyBytesAvx2>>,
#endif
};

} // namespace

MaskedCopyFunction maskedCopyVersion(SimdLevel level) {
    return kMaskedCopyVersions.exactly(level);
}

std::vector<SimdLevel> maskedCopyLevels() {
    return kMaskedCopyVersions.written();
}

void maskedCopy(QImage& work, const QImage& destination, const lvraster::BitMask& mask, const QRect& rect) {
    // The static is set on the first call and never again, so a later change to activeSimdLevel
    // does not change the version this call runs.
    static const MaskedCopyFunction chosen = kMaskedCopyVersions.upTo(activeSimdLevel());
    chosen(work, destination, mask, rect);
}

void mergePreviousMask(lvraster::BitMask& mask, lvraster::BitMask& previous, const QRect& rect) {
    const QRect r = rect.intersected(mask.rect()).intersected(previous.rect());
    if (r.isEmpty())
        return;
    // Bitwise, so whole bytes stand for whole 32-bit words; the rectangle is widened to words.
    const int firstByte = floorTo(r.x(), 32) / 8;
    const int lastByte = std::min(mask.stride(), ceilTo(r.x() + r.width(), 32) / 8);
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        std::uint8_t* m = mask.row(y);
        std::uint8_t* p = previous.row(y);
        for (int i = firstByte; i < lastByte; ++i) {
            // The old previous byte is saved before it is overwritten, because the new mask byte
            // is computed from it. Case by case for each bit: mask 0 and previous 1 gives previous
            // 0 and mask 0, so the pixel is copied. Mask 0 and previous 0 gives mask 1, so a pixel
            // already taken over is skipped.
            const std::uint8_t old = p[i];
            p[i] = static_cast<std::uint8_t>(m[i] & old);
            m[i] = static_cast<std::uint8_t>(m[i] | ~old);
        }
    }
}

namespace {

// The blend for a mixed group of eight, one pixel at a time, so it gives exactly the same result
// as the per-pixel tail.
void blend8Reference(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                     const std::uint8_t* g) {
    for (int i = 0; i < 8; ++i)
        w[i] = smoothPixel(s[i], d[i], g[i]);
}

// Groups of eight from x on, as long as whole groups are left: all kept, all new, or mixed;
// returns where it stopped. The vector versions (teMskWkSimd.h) do the same.
int smoothBlendGroupsReference(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                               const std::uint8_t* g, int x, int x1) {
    // Two fast cases come first: all 255 leaves the old pixels, and all 0 copies the eight new
    // pixels, which is what smoothPixel gives for m = 0.
    for (; x + 8 <= x1; x += 8) {
        const std::uint64_t levels = load64(g + x);
        if (levels == kAllKept)
            continue;
        if (levels == 0) {
            std::memcpy(w + x, d + x, 8 * sizeof(std::uint32_t));
            continue;
        }
        blend8Reference(w + x, s + x, d + x, g + x);
    }
    return x;
}

using SmoothBlendGroups = int (*)(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                                  const std::uint8_t* g, int x, int x1);

// Groups of eight from the rectangle's left edge, then the pixels past the last whole group.
template <SmoothBlendGroups Groups>
void smoothBlendWith(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                     const QRect& rect) {
    const QRect r = rect.intersected(work.rect())
                        .intersected(source.rect())
                        .intersected(destination.rect())
                        .intersected(gray.rect());
    if (r.isEmpty())
        return;
    const int x0 = r.x(), x1 = r.x() + r.width();
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        std::uint32_t* w = pixelRow(work, y);
        const std::uint32_t* s = pixelRow(source, y);
        const std::uint32_t* d = pixelRow(destination, y);
        const std::uint8_t* g = gray.constScanLine(y);
        // The group function returns the first x it did not handle, and the scalar loop finishes
        // the last x1 - x pixels (fewer than eight).
        for (int x = Groups(w, s, d, g, x0, x1); x < x1; ++x)
            w[x] = smoothPixel(s[x], d[x], g[x]);
    }
}

const SimdVersions<SmoothBlendFunction> kSmoothBlendVersions = {
    .none = smoothBlendWith<smoothBlendGroupsReference>,
#if defined(__SSE2__)
    .sse2 = smoothBlendWith<smoothBlendGroupsSse2>,
#endif
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = smoothBlendWith<smoothBlendGroupsAvx2>,
#endif
};

} // namespace

SmoothBlendFunction smoothBlendVersion(SimdLevel level) {
    return kSmoothBlendVersions.exactly(level);
}

std::vector<SimdLevel> smoothBlendLevels() {
    return kSmoothBlendVersions.written();
}

void smoothBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                 const QRect& rect) {
    static const SmoothBlendFunction chosen = kSmoothBlendVersions.upTo(activeSimdLevel());
    chosen(work, source, destination, gray, rect);
}

namespace {

// One row of the ageing: wherever previous[i] is not 255, current[i] := max(previous[i] - amount, 0).
// current may be previous itself.
using DecayRow = void (*)(std::uint8_t* current, const std::uint8_t* previous, int count,
                          std::uint8_t amount);

// Each byte of previous is read before the same byte of current is written, so current and
// previous may be the same row. Example with amount 64: 200 becomes 136, 40 becomes 0, and 255
// leaves current unchanged.
void decayRowReference(std::uint8_t* current, const std::uint8_t* previous, int count, std::uint8_t amount) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        if (load64(previous + x) == kAllKept)
            continue;
        for (int i = 0; i < 8; ++i)
            if (previous[x + i] != 255)
                current[x + i] = static_cast<std::uint8_t>(std::max(previous[x + i] - amount, 0));
    }
    for (; x < count; ++x)
        if (previous[x] != 255)
            current[x] = static_cast<std::uint8_t>(std::max(previous[x] - amount, 0));
}

// A vector version (teMskWkSimd.h) takes whole groups of bytes; the rest goes the reference's way.
using DecayBytes = int (*)(std::uint8_t* current, const std::uint8_t* previous, int count,
                           std::uint8_t amount);

// Bytes returns how many bytes it handled. The reference continues from there with both pointers
// moved forward and the count reduced to match.
template <DecayBytes Bytes>
void decayRowWith(std::uint8_t* current, const std::uint8_t* previous, int count, std::uint8_t amount) {
    const int x = Bytes(current, previous, count, amount);
    decayRowReference(current + x, previous + x, count - x, amount);
}

template <DecayRow Row>
void decayFromPreviousWith(QImage& current, const QImage& previous, const QRect& rect, int decay) {
    const QRect r = rect.intersected(current.rect()).intersected(previous.rect());
    if (r.isEmpty())
        return;
    // A decay of 0 or less becomes 0, which copies previous into current wherever previous is not
    // 255. Anything above 255 takes every other byte to 0.
    const auto amount = static_cast<std::uint8_t>(std::clamp(decay, 0, 255));
    for (int y = r.y(); y < r.y() + r.height(); ++y)
        Row(current.scanLine(y) + r.x(), previous.constScanLine(y) + r.x(), r.width(), amount);
}

template <DecayRow Row> void decayGrayWith(QImage& gray, const QRect& rect, int decay) {
    const QRect r = rect.intersected(gray.rect());
    // The ageing runs in place, so a decay of 0 or less would change nothing and the routine
    // returns early.
    if (r.isEmpty() || decay <= 0)
        return;
    const auto amount = static_cast<std::uint8_t>(std::min(decay, 255));
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        std::uint8_t* g = gray.scanLine(y) + r.x();
        Row(g, g, r.width(), amount);
    }
}

// Only an SSE2 vector version is written for the ageing routines, so on AVX2 the SSE2 version is
// expected to be picked, if upTo falls back to lower levels.
const SimdVersions<DecayGrayFunction> kDecayGrayVersions = {
    .none = decayGrayWith<decayRowReference>,
#if defined(__SSE2__)
    .sse2 = decayGrayWith<decayRowWith<decayBytesSse2>>,
#endif
};

const SimdVersions<DecayFromPreviousFunction> kDecayFromPreviousVersions = {
    .none = decayFromPreviousWith<decayRowReference>,
#if defined(__SSE2__)
    .sse2 = decayFromPreviousWith<decayRowWith<decayBytesSse2>>,
#endif
};

} // namespace

DecayGrayFunction decayGrayVersion(SimdLevel level) {
    return kDecayGrayVersions.exactly(level);
}

void decayGray(QImage& gray, const QRect& rect, int decay) {
    static const DecayGrayFunction chosen = kDecayGrayVersions.upTo(activeSimdLevel());
    chosen(gray, rect, decay);
}

DecayFromPreviousFunction decayFromPreviousVersion(SimdLevel level) {
    return kDecayFromPreviousVersions.exactly(level);
}

std::vector<SimdLevel> decayLevels() {
    return levelsOfBoth(kDecayGrayVersions.written(), kDecayFromPreviousVersions.written());
}

void decayFromPrevious(QImage& current, const QImage& previous, const QRect& rect, int decay) {
    static const DecayFromPreviousFunction chosen = kDecayFromPreviousVersions.upTo(activeSimdLevel());
    chosen(current, previous, rect, decay);
}

// Copies only in the scalar way, with no vector versions. The range is inclusive: low = high = 0
// copies just the pixels that have fully faded to the new picture. If low > high, nothing is
// copied.
void rangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
               const QRect& rect) {
    const QRect r = rect.intersected(work.rect()).intersected(destination.rect()).intersected(gray.rect());
    if (r.isEmpty() || low > high)
        return;
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        std::uint32_t* w = pixelRow(work, y);
        const std::uint32_t* d = pixelRow(destination, y);
        const std::uint8_t* g = gray.constScanLine(y);
        for (int x = r.x(); x < r.x() + r.width(); ++x)
            if (g[x] >= low && g[x] <= high)
                w[x] = d[x];
    }
}

} // namespace lvmask
