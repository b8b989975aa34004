// The SSE2 version of the cross-fade's pixel loop. SSE2 is part of every x86-64 processor, so this
// file needs no compiler option of its own.

#include "transitions/teBlndWkSimd.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// Four pixels the way blendChannel works, in 16-bit lanes: the even bytes of each lane masked
// out, the odd bytes shifted down, (D - S) multiplied by the level keeping the low 16 bits, shifted
// right logically by 8 (the odd bytes' results are masked in place instead), and the joined
// result added to S bytewise with wrap-around. The top byte is then forced to 0xFF.
inline __m128i mix4(__m128i s, __m128i d, __m128i levels) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i even = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(d, lowBytes), _mm_and_si128(s, lowBytes)), levels), 8);
    const __m128i odd = _mm_and_si128(
        _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(d, 8), _mm_srli_epi16(s, 8)), levels), highBytes);
    return _mm_or_si128(_mm_add_epi8(s, _mm_or_si128(even, odd)), opaque);
}

} // namespace

std::size_t blendRunSse2(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                         std::size_t i, std::size_t count, int level, bool stream) {
    const __m128i levels = _mm_set1_epi16(static_cast<short>(level));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        auto* out = reinterpret_cast<__m128i*>(work + i);
        if (stream)
            _mm_stream_si128(out, mix4(s, d, levels));
        else
            _mm_storeu_si128(out, mix4(s, d, levels));
    }
    if (stream)
        _mm_sfence();
    return i;
}

#endif
