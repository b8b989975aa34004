#include "transitions/teBlndWk.h"

#include "transitions/teBlndWkSimd.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define LUMENVALE_X86 1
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

// A vector version (teBlndWkSimd.h): its run mixes whole groups of pixels; the pixels before a
// streaming run's first aligned group and after its last group are mixed here.
using BlendRun = std::size_t (*)(std::uint32_t* work, const std::uint32_t* destination,
                                 const std::uint32_t* source, std::size_t i, std::size_t count, int level,
                                 bool stream);

template <BlendRun Run, std::uintptr_t Alignment>
void blendWith(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
               std::size_t count, int level) {
    const bool stream = worthStreaming(count);
    std::size_t i = stream ? mixUntilAligned(work, destination, source, count, level, Alignment) : 0;
    i = Run(work, destination, source, i, count, level, stream);
    blendReference(work + i, destination + i, source + i, count - i, level);
}

#endif

bool sameRgb32Size(const QImage& a, const QImage& b) {
    return a.format() == QImage::Format_RGB32 && b.format() == QImage::Format_RGB32 && a.size() == b.size();
}

// The SSE2 and AVX2 versions are compiled on every x86 build (teBlndWkSse2.cpp, teBlndWkAvx2.cpp);
// AVX2 runs only where the processor has it. A streaming run starts on a boundary of its stores.
const SimdVersions<BlendKernelFunction> kBlendVersions = {
    .none = blendReference,
#if defined(__SSE2__)
    .sse2 = blendWith<blendRunSse2, 16>,
#endif
#ifdef LUMENVALE_X86
    .avx2 = blendWith<blendRunAvx2, 32>,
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
