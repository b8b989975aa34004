/*
 * Stretches a rectangle of one picture onto a rectangle of another by nearest neighbour.
 * stretchRect works out which target rows and columns map inside the source and fills a per-thread
 * table of source columns. It then hands each clip part to stretchPart, which handles each row in
 * one of four ways: it repeats the previous target row, copies a row of equal width, gathers
 * 4-byte pixels through the row version taken from the SIMD table, or gathers 1-byte pixels in a
 * plain loop.
 */
#include "transitions/RasterStretch.h"

#include "transitions/RasterStretchSimd.h"

#include <cstring>
#include <stdexcept>

namespace lvraster {

// Takes the source pixel under the centre of target pixel i. Example: 3 source and 6 target pixels
// give 0,0,1,1,2,2, while 10 source and 4 target give 1,3,6,8. The 64-bit product keeps
// (2i+1)*sourceLength from overflowing int.
int stretchIndex(int i, int sourceLength, int targetLength) {
    return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * sourceLength /
                            (2 * static_cast<std::int64_t>(targetLength)));
}

namespace {

void stretchRowReference(std::uint32_t* target, const std::uint32_t* sourceRow, const int* columns, int count,
                         int /*sourceWidth*/) {
    for (int i = 0; i < count; ++i)
        target[i] = sourceRow[columns[i]];
}

const SimdVersions<StretchRowFunction> kStretchRowVersions = {
    .none = stretchRowReference,
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = stretchRowAvx2,
#endif
};

// The range of target offsets [first, last) whose source offset lands in [lo, hi).
void validRange(int targetLength, int sourceLength, int sourceStart, int lo, int hi, int& first, int& last) {
    // Both scans move inward one offset at a time, and since stretchIndex never decreases with i
    // they stop at the valid edges. Example: sourceStart -2, 4 source, 8 target and lo 0 give
    // source offsets -2,-2,-1,-1,0,0,1,1, so first becomes 4.
    first = 0;
    last = targetLength;
    while (first < last && sourceStart + stretchIndex(first, sourceLength, targetLength) < lo)
        ++first;
    while (last > first && sourceStart + stretchIndex(last - 1, sourceLength, targetLength) >= hi)
        --last;
}

template <class Pixel>
void stretchPart(QImage& dst, const QRect& to, const QImage& src, const QRect& from, const QRect& part,
                 const std::vector<int>& xs) {
    // xs[i] is the source column of target column to.left() + i.
    int previousSourceRow = -1;
    int previousTargetRow = -1;
    for (int y = part.top(); y < part.top() + part.height(); ++y) {
        const int sy = from.top() + stretchIndex(y - to.top(), from.height(), to.height());
        auto* d = reinterpret_cast<Pixel*>(dst.scanLine(y));
        // Consecutive target rows with the same source row, as in an enlargement, copy the row
        // already written instead of gathering again.
        if (sy == previousSourceRow) {
            const auto* prev = reinterpret_cast<const Pixel*>(dst.constScanLine(previousTargetRow));
            std::memcpy(d + part.left(), prev + part.left(),
                        static_cast<std::size_t>(part.width()) * sizeof(Pixel));
        } else if (from.width() == to.width()) {
            // Rows of the same width are copied as they are (the rule maps column i to i).
            const auto* s = reinterpret_cast<const Pixel*>(src.constScanLine(sy));
            std::memcpy(d + part.left(), s + part.left() - to.left() + from.left(),
                        static_cast<std::size_t>(part.width()) * sizeof(Pixel));
        } else if constexpr (sizeof(Pixel) == 4) {
            // As a function-local static, the version is looked up once per process, at the first
            // 4-byte stretch that changes width.
            static const StretchRowFunction gatherRow = kStretchRowVersions.upTo(activeSimdLevel());
            gatherRow(d + part.left(), reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy)),
                      xs.data() + (part.left() - to.left()), part.width(), src.width());
        } else {
            const auto* s = reinterpret_cast<const Pixel*>(src.constScanLine(sy));
            for (int x = part.left(); x < part.left() + part.width(); ++x)
                d[x] = s[xs[static_cast<std::size_t>(x - to.left())]];
        }
        previousSourceRow = sy;
        previousTargetRow = y;
    }
}

} // namespace

StretchRowFunction stretchRowVersion(SimdLevel level) {
    return kStretchRowVersions.exactly(level);
}

std::vector<SimdLevel> stretchRowLevels() {
    return kStretchRowVersions.written();
}

void stretchRect(QImage& dst, const QRect& to, const QImage& src, const QRect& from, const Clip& clip) {
    const int bpp = sameBytesPerPixel(dst, src);
    if (to.isEmpty() || from.isEmpty())
        return;
    if (&dst == &src || dst.constBits() == src.constBits())
        throw std::invalid_argument("stretching a picture onto itself");
    // Target columns and rows whose source pixel lies inside src.
    int c0, c1, r0, r1;
    validRange(to.width(), from.width(), from.left(), 0, src.width(), c0, c1);
    validRange(to.height(), from.height(), from.top(), 0, src.height(), r0, r1);
    const QRect valid = QRect(to.left() + c0, to.top() + r0, c1 - c0, r1 - r0).intersected(dst.rect());
    if (valid.isEmpty())
        return;
    // The column table is reused per thread. Only entries c0 .. c1 - 1 are filled, which covers
    // every part because valid lies within those columns.
    thread_local std::vector<int> xs;
    xs.resize(static_cast<std::size_t>(to.width()));
    for (int i = c0; i < c1; ++i)
        xs[static_cast<std::size_t>(i)] = from.left() + stretchIndex(i, from.width(), to.width());
    clip.rects(valid, [&](const QRect& part) {
        if (bpp == 4)
            stretchPart<std::uint32_t>(dst, to, src, from, part, xs);
        else
            stretchPart<std::uint8_t>(dst, to, src, from, part, xs);
    });
}

} // namespace lvraster
