#pragma once

#include "transitions/RasterTypes.h"
#include "transitions/SimdLevel.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// Nearest-neighbour stretches of pictures (see RasterKit.h for the kit's rules), for RGB32
// pictures and grey masks, source and target of one kind. The RGB32 row has a reference version
// here and an AVX2 version in RasterStretchAvx2.cpp.
namespace lvraster {

// Nearest-neighbour stretch of `from` of src onto `to` of dst: target pixel i of a row (or column)
// takes source pixel stretchIndex(i, from length, to length). Target pixels whose source pixel lies
// outside src are left alone.
void stretchRect(QImage& dst, const QRect& to, const QImage& src, const QRect& from, const Clip& clip = {});
// floor((2i + 1) * sourceLength / (2 * targetLength)) in 64-bit integers.
int stretchIndex(int i, int sourceLength, int targetLength);

// One row of an RGB32 stretch: target[i] := sourceRow[columns[i]] for i < count, every column
// inside 0 .. sourceWidth - 1 and never decreasing from one i to the next. The versions (see
// SimdLevel.h; reference and AVX2 are written) give the same pixels; stretchRect runs the one of
// the process's level.
using StretchRowFunction = void (*)(std::uint32_t* target, const std::uint32_t* sourceRow, const int* columns,
                                    int count, int sourceWidth);
StretchRowFunction stretchRowVersion(SimdLevel level);
// The levels a version of the stretch row is written for.
std::vector<SimdLevel> stretchRowLevels();

} // namespace lvraster
