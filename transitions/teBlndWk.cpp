#include "transitions/teBlndWk.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define LUMENVALE_X86 1
#include <immintrin.h>
#endif

namespace {

void blendReference(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                    std::size_t count, int level) {
    for (std::size_t i = 0; i < count; ++i)
        work[i] = blendPixel(source[i], destination[i], level);
}

#ifdef LUMENVALE_X86

// A frame too big to stay in the cache is written with streaming stores, which do not read the
// target's old bytes first: three frames of traffic instead of four. Measured on full-HD frames
// that is about 20 % faster; on smaller pictures, which the caller reads back from the cache at
// once, plain stores are faster.
constexpr std::size_t kStreamingBytes = std::size_t{4} << 20;

bool worthStreaming(std::size_t count) {
    return count * sizeof(std::uint32_t) >= kStreamingBytes;
}

// Mixes single pixels until work + i lies on an `alignment`-byte boundary (or count is reached).
std::size_t mixUntilAligned(std::uint32_t* work, const std::uint32_t* destination,
                            const std::uint32_t* source, std::size_t count, int level,
                            std::uintptr_t alignment) {
    std::size_t i = 0;
    while (i < count && reinterpret_cast<std::uintptr_t>(work + i) % alignment != 0) {
        work[i] = blendPixel(source[i], destination[i], level);
        ++i;
    }
    return i;
}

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

void blendSse2(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
               std::size_t count, int level) {
    const __m128i levels = _mm_set1_epi16(static_cast<short>(level));
    const bool stream = worthStreaming(count);
    std::size_t i = stream ? mixUntilAligned(work, destination, source, count, level, 16) : 0;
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
    blendReference(work + i, destination + i, source + i, count - i, level);
}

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

// Compiled for AVX2 on its own; called only when the processor reports AVX2, so the rest of the
// library runs on any x86-64 processor. Unpacking and packing both work within 128-bit halves,
// so each byte comes back to its own place.
template <bool FromDestination>
__attribute__((target("avx2"))) inline __m256i mix8(__m256i s, __m256i d, __m256i weights, __m128i shift) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i low = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(s, d), weights), shift);
    const __m256i high = _mm256_sra_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(s, d), weights), shift);
    return _mm256_or_si256(_mm256_add_epi8(FromDestination ? d : s, _mm256_packs_epi16(low, high)), opaque);
}

template <bool Stream> __attribute__((target("avx2"))) inline void store8(std::uint32_t* at, __m256i pixels) {
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(at), pixels);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
}

__attribute__((target("avx2"))) inline __m256i load8(const std::uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Mixes from pixel i on, sixteen a round (the two groups' multiplications overlap), then eight;
// returns where it stopped.
template <bool Stream, bool FromDestination>
__attribute__((target("avx2"))) std::size_t mixRunAvx2(std::uint32_t* work, const std::uint32_t* destination,
                                                       const std::uint32_t* source, std::size_t i,
                                                       std::size_t count, const MultiplyAdd& m) {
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

__attribute__((target("avx2"))) void blendAvx2(std::uint32_t* work, const std::uint32_t* destination,
                                               const std::uint32_t* source, std::size_t count, int level) {
    const MultiplyAdd m = multiplyAddFor(level);
    const bool stream = worthStreaming(count);
    std::size_t i = stream ? mixUntilAligned(work, destination, source, count, level, 32) : 0;
    if (stream) {
        i = m.fromDestination ? mixRunAvx2<true, true>(work, destination, source, i, count, m)
                              : mixRunAvx2<true, false>(work, destination, source, i, count, m);
        _mm_sfence();
    } else {
        i = m.fromDestination ? mixRunAvx2<false, true>(work, destination, source, i, count, m)
                              : mixRunAvx2<false, false>(work, destination, source, i, count, m);
    }
    blendReference(work + i, destination + i, source + i, count - i, level);
}

#endif

bool sameRgb32Size(const QImage& a, const QImage& b) {
    return a.format() == QImage::Format_RGB32 && b.format() == QImage::Format_RGB32 && a.size() == b.size();
}

// The SSE2 and AVX2 versions are compiled on every x86 build; AVX2 runs only where the processor
// has it.
const SimdVersions<BlendKernelFunction> kBlendVersions = {
    .none = blendReference,
#ifdef LUMENVALE_X86
    .sse2 = blendSse2,
    .avx2 = blendAvx2,
#endif
};

} // namespace

BlendKernelFunction blendPixelsVersion(SimdLevel level) {
    return kBlendVersions.exactly(level);
}

std::vector<SimdLevel> blendPixelsLevels() {
    return kBlendVersions.written();
}

void blendPixels(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                 std::size_t count, int level) {
    static const BlendKernelFunction kernel = kBlendVersions.upTo(activeSimdLevel());
    kernel(work, destination, source, count, level);
}

bool BlendBitmaps(QImage& Work, const QImage& Destination, const QImage& Source, int Level) {
    if (!sameRgb32Size(Destination, Source) || !sameRgb32Size(Work, Source))
        return false;
    const int level = std::clamp(Level, 0, 255);
    const auto width = static_cast<std::size_t>(Work.width());
    const auto rowBytes = static_cast<qsizetype>(width * sizeof(std::uint32_t));
    const bool contiguous = Work.bytesPerLine() == rowBytes && Destination.bytesPerLine() == rowBytes &&
                            Source.bytesPerLine() == rowBytes;
    // Rows without padding are one run of pixels, which lets the kernel see the whole frame.
    const int runs = contiguous ? 1 : Work.height();
    const std::size_t runLength = contiguous ? width * static_cast<std::size_t>(Work.height()) : width;
    for (int y = 0; y < runs; ++y)
        blendPixels(reinterpret_cast<std::uint32_t*>(Work.scanLine(y)),
                    reinterpret_cast<const std::uint32_t*>(Destination.constScanLine(y)),
                    reinterpret_cast<const std::uint32_t*>(Source.constScanLine(y)), runLength, level);
    return true;
}

int DitherPattern::blackCount() const {
    return std::popcount(bits_);
}

void DitherPattern::drawLine(int fromX, int fromY, int toX, int toY) {
    const int dx = toX - fromX;
    const int dy = toY - fromY;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // Offset along the minor axis after i of `steps` cells, nearest to the exact line; an exact
    // half stays toward the start.
    const auto nearest = [steps](int i, int delta) {
        const int magnitude = std::abs(delta) * i;
        int offset = magnitude / steps;
        if (2 * (magnitude % steps) > steps)
            ++offset;
        return delta < 0 ? -offset : offset;
    };
    for (int i = 0; i < steps; ++i) {
        if (std::abs(dx) >= std::abs(dy))
            setBlack(fromX + (dx < 0 ? -i : i), fromY + nearest(i, dy));
        else
            setBlack(fromX + nearest(i, dx), fromY + (dy < 0 ? -i : i));
    }
}

const std::array<DitherCell, 64> DitherOrder = {{
    {4, 4}, {0, 0}, {4, 0}, {0, 4}, {6, 6}, {2, 2}, {6, 2}, {2, 6}, {6, 4}, {2, 0}, {6, 0}, {2, 4}, {4, 6},
    {0, 2}, {4, 2}, {0, 6}, {5, 7}, {1, 3}, {5, 3}, {1, 7}, {7, 5}, {3, 1}, {7, 1}, {3, 5}, {7, 7}, {3, 3},
    {7, 3}, {3, 7}, {5, 5}, {1, 1}, {5, 1}, {1, 5}, {5, 4}, {1, 0}, {5, 0}, {1, 4}, {7, 6}, {3, 2}, {7, 2},
    {3, 6}, {7, 4}, {3, 0}, {7, 0}, {3, 4}, {5, 6}, {1, 2}, {5, 2}, {1, 6}, {6, 7}, {2, 3}, {6, 3}, {2, 7},
    {4, 5}, {0, 1}, {4, 1}, {0, 5}, {4, 7}, {0, 3}, {4, 3}, {0, 7}, {6, 5}, {2, 1}, {6, 1}, {2, 5},
}};

void SetDitherPixel(DitherPattern& Pattern, int Step) {
    if (Step < 1 || Step > static_cast<int>(DitherOrder.size()))
        return;
    const DitherCell cell = DitherOrder[static_cast<std::size_t>(Step - 1)];
    Pattern.setBlack(cell.x, cell.y);
}

bool copyThroughPattern(QImage& target, const QImage& source, const DitherPattern& pattern) {
    if (!sameRgb32Size(target, source))
        return false;
    const int width = target.width();
    for (int y = 0; y < target.height(); ++y) {
        const std::uint8_t cells = pattern.rowBits(y % DitherPattern::kSize);
        if (cells == 0)
            continue;
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        if (cells == 0xFF) {
            std::memcpy(out, in, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            continue;
        }
        // Column x takes the cell of x mod 8: one strided pass per black cell of the row.
        for (int cell = 0; cell < DitherPattern::kSize; ++cell)
            if (cells >> cell & 1u)
                for (int x = cell; x < width; x += DitherPattern::kSize)
                    out[x] = in[x];
    }
    return true;
}
