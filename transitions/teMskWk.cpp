#include "transitions/teMskWk.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lvmask {

namespace {

int floorTo(int value, int unit) {
    return value >= 0 ? value / unit * unit : -((-value + unit - 1) / unit) * unit;
}

int ceilTo(int value, int unit) {
    return -floorTo(-value, unit);
}

std::uint32_t* pixelRow(QImage& image, int y) {
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

const std::uint32_t* pixelRow(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t kAllKept = ~std::uint64_t{0};

template <void (*Row)(std::uint32_t*, const std::uint32_t*, const std::uint8_t*, int, int)>
void maskedCopyWith(QImage& work, const QImage& destination, const lvraster::BitMask& mask,
                    const QRect& rect) {
    const QRect r = rect.intersected(work.rect()).intersected(destination.rect()).intersected(mask.rect());
    if (r.isEmpty())
        return;
    for (int y = r.y(); y < r.y() + r.height(); ++y)
        Row(pixelRow(work, y), pixelRow(destination, y), mask.row(y), r.x(), r.x() + r.width());
}

} // namespace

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

void maskedCopyRowReference(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x0,
                            int x1) {
    int x = x0;
    while (x < x1) {
        const int byteEnd = std::min(x1, (x & ~7) + 8);
        const std::uint8_t byte = bits[x >> 3];
        if (byte == 0xFF) {
            x = byteEnd;
            continue;
        }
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

#if defined(__x86_64__) || defined(__i386__)
// Whole mask bytes at a time: a byte of 0xFF is passed over, any other picks its eight pixels by
// a blend (a pixel kept is written back as it was). The ragged ends go the reference's way.
__attribute__((target("avx2"))) void maskedCopyRowAvx2(std::uint32_t* w, const std::uint32_t* d,
                                                       const std::uint8_t* bits, int x0, int x1) {
    const int first = std::min(x1, (x0 + 7) & ~7);
    maskedCopyRowReference(w, d, bits, x0, first);
    const __m256i lanes = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
    int x = first;
    for (; x + 8 <= x1; x += 8) {
        const std::uint8_t byte = bits[x >> 3];
        if (byte == 0xFF)
            continue;
        // Lanes whose bit is 0 take the new pixel.
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(byte), lanes);
        const __m256i take = _mm256_cmpeq_epi32(set, _mm256_setzero_si256());
        const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + x));
        const __m256i fresh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + x), _mm256_blendv_epi8(kept, fresh, take));
    }
    maskedCopyRowReference(w, d, bits, x, x1);
}
#endif

const SimdVersions<MaskedCopyFunction> kMaskedCopyVersions = {
    .none = maskedCopyWith<maskedCopyRowReference>,
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = maskedCopyWith<maskedCopyRowAvx2>,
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
            const std::uint8_t old = p[i];
            p[i] = static_cast<std::uint8_t>(m[i] & old);
            m[i] = static_cast<std::uint8_t>(m[i] | ~old);
        }
    }
}

namespace {

using Blend8 = void (*)(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                        const std::uint8_t* g);

void blend8Reference(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                     const std::uint8_t* g) {
    for (int i = 0; i < 8; ++i)
        w[i] = smoothPixel(s[i], d[i], g[i]);
}

#if defined(__SSE2__)
// Eight pixels: (d * (256 - w) + s * w) >> 8 in 16-bit lanes. Every product and their sum stay
// below 65536 (at most 255 * 256), so the low 16 bits of the products are exact.
inline void blend8Sse2(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                       const std::uint8_t* g) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)), zero);
    const __m128i weight = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, zero)); // m + 1, or 0 for m = 0
    const __m128i w01 = _mm_unpacklo_epi16(weight, weight);            // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i w45 = _mm_unpackhi_epi16(weight, weight);            // w4 w4 ... w7 w7
    const __m128i weights[4] = {_mm_unpacklo_epi32(w01, w01), _mm_unpackhi_epi32(w01, w01),
                                _mm_unpacklo_epi32(w45, w45), _mm_unpackhi_epi32(w45, w45)};
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int half = 0; half < 2; ++half) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * half));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * half));
        __m128i out[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i sw = k == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
            const __m128i dw = k == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
            const __m128i wk = weights[2 * half + k];
            const __m128i sum =
                _mm_add_epi16(_mm_mullo_epi16(dw, _mm_sub_epi16(full, wk)), _mm_mullo_epi16(sw, wk));
            out[k] = _mm_srli_epi16(sum, 8);
        }
        const __m128i packed = _mm_or_si128(_mm_packus_epi16(out[0], out[1]), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4 * half), packed);
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Four pixels: keep * (256 - w) + take * w shifted down by 8 in 16-bit lanes, `w` holding each
// pixel's weight in its four channels' lanes.
__attribute__((target("avx2"))) inline __m256i mixFourAvx2(const std::uint32_t* keep,
                                                           const std::uint32_t* take, __m256i w) {
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i k = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
    const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(take)));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(k, _mm256_sub_epi16(full, w)), _mm256_mullo_epi16(t, w)), 8);
}

// Eight pixels as blend8Reference: the weights m + 1 (0 for m = 0) spread over their pixels'
// channels by a byte shuffle, four pixels a register.
__attribute__((target("avx2"))) inline void blend8Avx2(std::uint32_t* w, const std::uint32_t* s,
                                                       const std::uint32_t* d, const std::uint8_t* g) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)));
    const __m128i weight = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, zero)); // m + 1, or 0 for m = 0
    const __m256i both = _mm256_broadcastsi128_si256(weight);
    const __m256i firstFour = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, //
                                               4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i lastFour = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, //
                                              12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i low = mixFourAvx2(d, s, _mm256_shuffle_epi8(both, firstFour));
    const __m256i high = mixFourAvx2(d + 4, s + 4, _mm256_shuffle_epi8(both, lastFour));
    // The pack works within 128-bit halves: pixels 0 1 4 5 2 3 6 7, put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_or_si256(packed, alpha));
}
#endif

// Groups of eight from the rectangle's left edge: all kept, all new, or mixed by Blend.
template <Blend8 Blend>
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
        int x = x0;
        for (; x + 8 <= x1; x += 8) {
            const std::uint64_t levels = load64(g + x);
            if (levels == kAllKept)
                continue;
            if (levels == 0) {
                std::memcpy(w + x, d + x, 8 * sizeof(std::uint32_t));
                continue;
            }
            Blend(w + x, s + x, d + x, g + x);
        }
        for (; x < x1; ++x)
            w[x] = smoothPixel(s[x], d[x], g[x]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The loop of smoothBlendWith compiled for AVX2 around blend8Avx2 (the template's instances for
// the other versions must run on any processor).
__attribute__((target("avx2"))) void smoothBlendAvx2(QImage& work, const QImage& source,
                                                     const QImage& destination, const QImage& gray,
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
        int x = x0;
        for (; x + 8 <= x1; x += 8) {
            const std::uint64_t levels = load64(g + x);
            if (levels == kAllKept)
                continue;
            if (levels == 0) {
                std::memcpy(w + x, d + x, 8 * sizeof(std::uint32_t));
                continue;
            }
            blend8Avx2(w + x, s + x, d + x, g + x);
        }
        for (; x < x1; ++x)
            w[x] = smoothPixel(s[x], d[x], g[x]);
    }
}
#endif

const SimdVersions<SmoothBlendFunction> kSmoothBlendVersions = {
    .none = smoothBlendWith<blend8Reference>,
#if defined(__SSE2__)
    .sse2 = smoothBlendWith<blend8Sse2>,
#endif
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = smoothBlendAvx2,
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

#if defined(__SSE2__)
// Sixteen bytes at a time: the saturating subtraction stops at 0, and the bytes whose previous
// grey is 255 keep the current one.
void decayRowSse2(std::uint8_t* current, const std::uint8_t* previous, int count, std::uint8_t amount) {
    const __m128i by = _mm_set1_epi8(static_cast<char>(amount));
    const __m128i kept = _mm_set1_epi8(static_cast<char>(0xFF));
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + x));
        const __m128i old = _mm_cmpeq_epi8(p, kept);
        if (_mm_movemask_epi8(old) == 0xFFFF)
            continue;
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current + x));
        const __m128i aged = _mm_subs_epu8(p, by);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(current + x),
                         _mm_or_si128(_mm_and_si128(old, c), _mm_andnot_si128(old, aged)));
    }
    decayRowReference(current + x, previous + x, count - x, amount);
}
#endif

template <DecayRow Row>
void decayFromPreviousWith(QImage& current, const QImage& previous, const QRect& rect, int decay) {
    const QRect r = rect.intersected(current.rect()).intersected(previous.rect());
    if (r.isEmpty())
        return;
    const auto amount = static_cast<std::uint8_t>(std::clamp(decay, 0, 255));
    for (int y = r.y(); y < r.y() + r.height(); ++y)
        Row(current.scanLine(y) + r.x(), previous.constScanLine(y) + r.x(), r.width(), amount);
}

template <DecayRow Row> void decayGrayWith(QImage& gray, const QRect& rect, int decay) {
    const QRect r = rect.intersected(gray.rect());
    if (r.isEmpty() || decay <= 0)
        return;
    const auto amount = static_cast<std::uint8_t>(std::min(decay, 255));
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        std::uint8_t* g = gray.scanLine(y) + r.x();
        Row(g, g, r.width(), amount);
    }
}

const SimdVersions<DecayGrayFunction> kDecayGrayVersions = {
    .none = decayGrayWith<decayRowReference>,
#if defined(__SSE2__)
    .sse2 = decayGrayWith<decayRowSse2>,
#endif
};

const SimdVersions<DecayFromPreviousFunction> kDecayFromPreviousVersions = {
    .none = decayFromPreviousWith<decayRowReference>,
#if defined(__SSE2__)
    .sse2 = decayFromPreviousWith<decayRowSse2>,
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
