// The SSE2 versions of the masked effects' pixel routines. SSE2 is part of every x86-64
// processor, so this file needs no compiler option of its own.

#include "transitions/teMskWkSimd.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace lvmask {

namespace {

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

} // namespace

int smoothBlendGroupsSse2(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                          const std::uint8_t* g, int x, int x1) {
    for (; x + 8 <= x1; x += 8) {
        std::uint64_t levels;
        std::memcpy(&levels, g + x, sizeof levels);
        if (levels == ~std::uint64_t{0})
            continue;
        if (levels == 0) {
            std::memcpy(w + x, d + x, 8 * sizeof(std::uint32_t));
            continue;
        }
        blend8Sse2(w + x, s + x, d + x, g + x);
    }
    return x;
}

// The saturating subtraction stops at 0, and the bytes whose previous grey is 255 keep the
// current one.
int decayBytesSse2(std::uint8_t* current, const std::uint8_t* previous, int count, std::uint8_t amount) {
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
    return x;
}

} // namespace lvmask

#endif
