// The AVX2 version of the stretch row. Compiled with -mavx2 on its own and run only where the
// processor reports AVX2 (transitions/CMakeLists.txt says how the vector files are kept apart).

#include "transitions/RasterStretchSimd.h"

#include <immintrin.h>

#if !defined(__AVX2__)
#error "RasterStretchAvx2.cpp is compiled with -mavx2 (transitions/CMakeLists.txt)"
#endif

namespace lvraster {

namespace {

// The pixels the vector loop does not take, one by one as the reference does.
void pickOneByOne(std::uint32_t* target, const std::uint32_t* sourceRow, const int* columns, int count) {
    for (int i = 0; i < count; ++i)
        target[i] = sourceRow[columns[i]];
}

// The eight source pixels of `offset` (each 0 .. 8 * Windows - 1) from Windows unaligned loads of
// eight pixels from `from`, picked apart by permutes and joined by the offsets' bits 3 and 4.
inline __m256i window(const std::uint32_t* from, int k, __m256i offset) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8 * k)),
                                       offset);
}

template <int Windows> inline __m256i pickFrom(const std::uint32_t* from, __m256i offset) {
    if constexpr (Windows == 1)
        return window(from, 0, offset);
    const __m256i bit3 = _mm256_slli_epi32(offset, 28); // bit 3 moved to the sign bit
    const __m256i low = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(window(from, 0, offset)),
                                                             _mm256_castsi256_ps(window(from, 1, offset)),
                                                             _mm256_castsi256_ps(bit3)));
    if constexpr (Windows == 2) {
        return low;
    } else {
        const __m256i high = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(window(from, 2, offset)),
                             _mm256_castsi256_ps(window(from, 3, offset)), _mm256_castsi256_ps(bit3)));
        const __m256i bit4 = _mm256_slli_epi32(offset, 27);
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _mm256_castsi256_ps(bit4)));
    }
}

} // namespace

// Eight target pixels at a time. Where their source columns lie within 8, 16 or 32 pixels of the
// first one (any enlargement, any shrink to a quarter or more) they come from one, two or four
// unaligned loads picked apart by permutes. A wider spread, and the pixels near the source row's
// end (which the loads must not pass), are copied one by one: measured, the processor's gather
// instruction was slower than that.
void stretchRowAvx2(std::uint32_t* target, const std::uint32_t* sourceRow, const int* columns, int count,
                    int sourceWidth) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const int base = columns[i];
        const int spread = columns[i + 7] - base;
        const int windows = spread < 8 && base + 8 <= sourceWidth     ? 1
                            : spread < 16 && base + 16 <= sourceWidth ? 2
                            : spread < 32 && base + 32 <= sourceWidth ? 4
                                                                      : 0;
        if (windows == 0) {
            pickOneByOne(target + i, sourceRow, columns + i, 8);
            continue;
        }
        const __m256i offset = _mm256_sub_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)), _mm256_set1_epi32(base));
        const __m256i pixels = windows == 1   ? pickFrom<1>(sourceRow + base, offset)
                               : windows == 2 ? pickFrom<2>(sourceRow + base, offset)
                                              : pickFrom<4>(sourceRow + base, offset);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), pixels);
    }
    pickOneByOne(target + i, sourceRow, columns + i, count - i);
}

} // namespace lvraster
