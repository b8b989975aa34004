// The SSE2 versions of the bitmap mask's pixel routines. SSE2 is part of every x86-64 processor,
// so this file needs no compiler option of its own.

#include "transitions/teBmpMskSimd.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace lvmask {

int maskBlendGroupsSse2(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                        const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i offset = _mm_set1_epi16(static_cast<short>(frame.step - 255));
    const __m128i previousOffset = _mm_set1_epi16(static_cast<short>(frame.previousStep - 255));
    const __m128i limit = _mm_set1_epi16(static_cast<short>(frame.fadeWidth));
    const __m128i full = _mm_set1_epi16(256);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i count = _mm_cvtsi32_si128(frame.shift);
    // Two pixels of 16-bit channels: s * (256 - w) + d * w, shifted down by 8 (no lane exceeds
    // 255 * 256).
    auto mix2 = [&](__m128i sp, __m128i dp, __m128i w) {
        const __m128i sum =
            _mm_add_epi16(_mm_mullo_epi16(sp, _mm_sub_epi16(full, w)), _mm_mullo_epi16(dp, w));
        return _mm_srli_epi16(sum, 8);
    };
    for (; x + 8 <= end; x += 8) {
        const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + x)), zero);
        __m128i w = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(m, offset), zero), limit);
        const __m128i before = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(m, previousOffset), zero), limit);
        // Eight pixels whose weights the frame leaves as they were already show their blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, before)) == 0xFFFF)
            continue;
        w = _mm_sll_epi16(w, count);
        const __m128i wLo = _mm_unpacklo_epi16(w, w), wHi = _mm_unpackhi_epi16(w, w);
        const __m128i weights[4] = {_mm_unpacklo_epi32(wLo, wLo), _mm_unpackhi_epi32(wLo, wLo),
                                    _mm_unpacklo_epi32(wHi, wHi), _mm_unpackhi_epi32(wHi, wHi)};
        for (int half = 0; half < 2; ++half) {
            const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 4 * half));
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 4 * half));
            const __m128i lo =
                mix2(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), weights[2 * half]);
            const __m128i hi =
                mix2(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), weights[2 * half + 1]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4 * half),
                             _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
        }
    }
    return x;
}

int rangeCopyGroupsSse2(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x, int end,
                        int low, int high) {
    // m lies in low .. high when m - low, wrapping around, is at most high - low.
    const __m128i base = _mm_set1_epi8(static_cast<char>(low));
    const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
    for (; x + 16 <= end; x += 16) {
        const __m128i m = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)), base);
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(m, span), span)));
        while (hits != 0) {
            const int i = __builtin_ctz(hits);
            out[x + i] = d[x + i];
            hits &= hits - 1;
        }
    }
    return x;
}

} // namespace lvmask

#endif
