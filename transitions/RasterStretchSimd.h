#pragma once

#include <cstdint>

// The vector versions of the stretch row (RasterStretch.h has its contract), each in a file of its
// own compiled for its instruction set: RasterStretch.cpp puts them in its table of versions. This
// header declares functions only, so that the vector files can include it (transitions/CMakeLists.txt).
namespace lvraster {

// RasterStretchAvx2.cpp.
void stretchRowAvx2(std::uint32_t* target, const std::uint32_t* sourceRow, const int* columns, int count,
                    int sourceWidth);

} // namespace lvraster
