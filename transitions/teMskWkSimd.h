#pragma once

#include <cstdint>

// The vector versions of the masked effects' pixel routines (teMskWk.h has their contracts), each
// in a file of its own compiled for its instruction set: teMskWkSse2.cpp and teMskWkAvx2.cpp. This
// header declares functions only, so that the AVX2 file can include it (transitions/CMakeLists.txt).
//
// Each works along one row from x while a whole group is left before the end and returns where it
// stopped; teMskWk.cpp does the rest the reference's way.
namespace lvmask {

// The masked copy by whole mask bytes, x a multiple of 8: the pixels of `w` whose bit in `bits` is
// 0 take the pixel of `d`; a byte of 0xFF is passed over.
int maskedCopyBytesAvx2(std::uint32_t* w, const std::uint32_t* d, const std::uint8_t* bits, int x, int x1);

// The smoothing blend by groups of eight: eight greys of 255 are passed over, eight of 0 take the
// new pixels, any others mix as smoothPixel does.
int smoothBlendGroupsSse2(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                          const std::uint8_t* g, int x, int x1);
int smoothBlendGroupsAvx2(std::uint32_t* w, const std::uint32_t* s, const std::uint32_t* d,
                          const std::uint8_t* g, int x, int x1);

// The ageing of grey bytes 0 .. count - 1, sixteen at a time: wherever previous[i] is not 255,
// current[i] := max(previous[i] - amount, 0). current may be previous itself.
int decayBytesSse2(std::uint8_t* current, const std::uint8_t* previous, int count, std::uint8_t amount);

} // namespace lvmask
