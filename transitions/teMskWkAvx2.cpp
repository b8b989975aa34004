// The AVX2 versions of the masked effects' pixel routines. Compiled with -mavx2 on its own and run
// only where the processor reports AVX2 (transitions/CMakeLists.txt says how the vector files are
// kept apart).

#include "transitions/teMskWkSimd.h"

#include <immintrin.h>

#if !defined(__AVX2__)
#error "teMskWkAvx2.cpp is compiled with -mavx2 (transitions/CMakeLists.txt)"
#endif

namespace lvmask {

namespace {

// Four pixels: keep * (256 - w) + take * w shifted down by 8 in 16-bit lanes, `w` holding each
// pixel's weight in its four channels' lanes.
inline __m256i mixFour(const std::uint32_t* keep, const std::uint32_t* take, __m256i w) {
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i k = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
    const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(take)));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(k, _mm256_sub_epi16(full, w)), _mm256_mullo_epi16(t, w)), 8);
}

// Eight pixels as smoothPixel: the weights m + 1 (0 for m = 0) spread over their pixels' channels
// by a byte shuffle, four pixels a register.
inline void blend8(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d, const std::uint8_t* g) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)));
    const __m128i weight = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, zero)); // m + 1, or 0 for m = 0
    const __m256i both = _mm256_broadcastsi128_si256(weight);
    const __m256i firstFour = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, //
                                               4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i lastFour = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, //
                                              12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i low = mixFour(d, s, _mm256_shuffle_epi8(both, firstFour));
    const __m256i high = mixFour(d + 4, s + 4, _mm256_shuffle_epi8(both, lastFour));
    // The pack works within 128-bit halves: pixels 0 1 4 5 2 3 6 7, put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_or_si256(packed, alpha));
}

// Eight grey bytes as one number (the compiler's builtin: this file includes no library header).
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// A byte of 0xFF is passed over, any other picks its eight pixels by a blend (a pixel kept is
// written back as it was).
int maskedCopyBytesAvx2(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x, int x1) {
    const __m256i lanes = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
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
    return x;
}

int smoothBlendGroupsAvx2(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                          const std::uint8_t* g, int x, int x1) {
    for (; x + 8 <= x1; x += 8) {
        const std::uint64_t levels = load64(g + x);
        if (levels == ~std::uint64_t{0})
            continue;
        if (levels == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + x),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x)));
            continue;
        }
        blend8(w + x, s + x, d + x, g + x);
    }
    return x;
}

} // namespace lvmask
