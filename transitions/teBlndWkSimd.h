#pragma once

#include <cstddef>
#include <cstdint>

// The vector versions of the cross-fade's pixel loop (teBlndWk.h has its contract), each in a file
// of its own compiled for its instruction set: teBlndWkSse2.cpp and teBlndWkAvx2.cpp. This header
// declares functions only, so that the AVX2 file can include it (transitions/CMakeLists.txt).
//
// Each mixes pixels i, i + 1, ... of work from destination and source at level while a whole group
// of pixels (4 for SSE2, 8 for AVX2) is left before count, and returns where it stopped; with
// `stream`, work + i lies on a boundary of the group's bytes and the pixels are written with
// streaming stores. teBlndWk.cpp mixes the pixels before and after.
std::size_t blendRunSse2(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                         std::size_t i, std::size_t count, int level, bool stream);
std::size_t blendRunAvx2(std::uint32_t* work, const std::uint32_t* destination, const std::uint32_t* source,
                         std::size_t i, std::size_t count, int level, bool stream);
