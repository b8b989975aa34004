// The AVX2 version of the cross-fade's pixel loop. Compiled with -mavx2 on its own and run only
// where the processor reports AVX2 (transitions/CMakeLists.txt says how the vector files are kept
// apart).

#include "transitions/teBlndWkSimd.h"

#include <immintrin.h>

#if !defined(__AVX2__)
#error "teBlndWkAvx2.cpp is compiled with -mavx2 (transitions/CMakeLists.txt)"
#endif

namespace {

// The AVX2 kernel reaches the same bytes with fewer instructions, by one multiply-add per pair of
// bytes. S + floor((D - S) L / 256) and D + floor((S - D) (256 - L) / 256) are the same number
// (the floor of one exact value), so the kernel starts from S for levels below 128 and from D
// above, and the weight is never above 127; at level 128 it takes half the difference,
// floor((D - S) 64 / 128). Either way the added term lies in -128..127, fits a signed byte, and
// is added to the starting byte with wrap-around.
struct MultiplyAdd {
    std::int8_t sourceWeight;
    std::int8_t destinationWeight;
    int shift;
    bool fromDestination;
};

MultiplyAdd multiplyAddFor(int level) {
    if (level < 128)
        return {static_cast<std::int8_t>(-level), static_cast<std::int8_t>(level), 8, false};
    if (level == 128)
        return {-64, 64, 7, false};
    const int weight = 256 - level;
    return {static_cast<std::int8_t>(weight), static_cast<std::int8_t>(-weight), 8, true};
}

// Unpacking and packing both work within 128-bit halves, so each byte comes back to its own place.
template <bool FromDestination> inline __m256i mix8(__m256i s, __m256i d, __m256i weights, __m128i shift) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i low = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(s, d), weights), shift);
    const __m256i high = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(s, d), weights), shift);
    return _mm256_or_si256(_mm256_add_epi8(FromDestination ? d : s, _mm256_packs_epi16(low, high)), opaque);
}

template <bool Stream> inline void store8(std::uint32_t* at, __m256i pixels) {
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(at), pixels);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
}

inline __m256i load8(const std::uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Mixes from pixel i on, sixteen a round (the two groups' multiplications overlap), then eight;
// returns where it stopped.
template <bool Stream, bool FromDestination>
std::size_t mixRun(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                   std::size_t i, std::size_t count, const MultiplyAdd& m) {
    // Per 16-bit lane: the low byte weighs the source byte, the high byte the destination byte.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(
        static_cast<std::uint8_t>(m.sourceWeight) | static_cast<std::uint8_t>(m.destinationWeight) << 8));
    const __m128i shift = _mm_cvtsi32_si128(m.shift);
    for (; i + 16 <= count; i += 16) {
        const __m256i s0 = load8(source + i), d0 = load8(destination + i);
        const __m256i s1 = load8(source + i + 8), d1 = load8(destination + i + 8);
        store8<Stream>(work + i, mix8<FromDestination>(s0, d0, weights, shift));
        store8<Stream>(work + i + 8, mix8<FromDestination>(s1, d1, weights, shift));
    }
    for (; i + 8 <= count; i += 8)
        store8<Stream>(work + i,
                       mix8<FromDestination>(load8(source + i), load8(destination + i), weights, shift));
    return i;
}

} // namespace

std::size_t blendRunAvx2(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                         std::size_t i, std::size_t count, int level, bool stream) {
    const MultiplyAdd m = multiplyAddFor(level);
    if (stream) {
        i = m.fromDestination ? mixRun<true, true>(work, destination, source, i, count, m)
                              : mixRun<true, false>(work, destination, source, i, count, m);
        _mm_sfence();
    } else {
        i = m.fromDestination ? mixRun<false, true>(work, destination, source, i, count, m)
                              : mixRun<false, false>(work, destination, source, i, count, m);
    }
    return i;
}
