// The AVX2 version of the bitmap mask's smoothing blend. Compiled with -mavx2 on its own and run
// only where the processor reports AVX2 (transitions/CMakeLists.txt says how the vector files are
// kept apart).

#include "transitions/teBmpMskSimd.h"

#include <immintrin.h>

#if !defined(__AVX2__)
#error "teBmpMskAvx2.cpp is compiled with -mavx2 (transitions/CMakeLists.txt)"
#endif

namespace lvmask {

namespace {

// Four pixels: s * (256 - w) + d * w shifted down by 8 in 16-bit lanes, `w` holding each pixel's
// weight in its four channels' lanes.
inline __m256i mixFour(const std::uint32_t* s, const std::uint32_t* d, __m256i w) {
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i sw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const __m256i dw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sw, _mm256_sub_epi16(full, w)), _mm256_mullo_epi16(dw, w)), 8);
}

// Eight pixels: s * (256 - w) + d * w shifted down by 8 in 16-bit lanes, four pixels a register.
// `weights` holds the eight pixels' weights (0 .. 256), which a byte shuffle spreads over their
// channels.
inline void mixGroup(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d, __m128i weights) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i both = _mm256_broadcastsi128_si256(weights);
    const __m256i firstFour = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, //
                                               4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i lastFour = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, //
                                              12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i low = mixFour(s, d, _mm256_shuffle_epi8(both, firstFour));
    const __m256i high = mixFour(s + 4, d + 4, _mm256_shuffle_epi8(both, lastFour));
    // The pack works within 128-bit halves: pixels 0 1 4 5 2 3 6 7, put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(packed, alpha));
}

} // namespace

int maskBlendGroupsAvx2(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                        const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i offset = _mm_set1_epi16(static_cast<short>(frame.step - 255));
    const __m128i previousOffset = _mm_set1_epi16(static_cast<short>(frame.previousStep - 255));
    const __m128i limit = _mm_set1_epi16(static_cast<short>(frame.fadeWidth));
    const __m128i count = _mm_cvtsi32_si128(frame.shift);
    for (; x + 8 <= end; x += 8) {
        const __m128i m = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + x)));
        const __m128i w = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(m, offset), zero), limit);
        const __m128i before = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(m, previousOffset), zero), limit);
        // Eight pixels whose weights the frame leaves as they were already show their blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(w, before)) == 0xFFFF)
            continue;
        mixGroup(out + x, s + x, d + x, _mm_sll_epi16(w, count));
    }
    return x;
}

} // namespace lvmask
