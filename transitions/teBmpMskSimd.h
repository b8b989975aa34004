#pragma once

#include <cstdint>

// The vector versions of the bitmap mask's pixel routines (teBmpMsk.h has their contracts), each
// in a file of its own compiled for its instruction set: teBmpMskSse2.cpp and teBmpMskAvx2.cpp.
// This header declares functions and plain structs only, so that the AVX2 file can include it
// (transitions/CMakeLists.txt).
//
// Each works along one row from x while a whole group is left before `end` and returns where it
// stopped; teBmpMsk.cpp does the rest the reference's way.
namespace lvmask {

// What one frame of the smoothing blend needs on every row. Steps are clamped to 0 .. 511, which
// leaves every weight as it is (a weight is 0 for any step up to 0 and the fade width for any
// from 511 on) and keeps every sum inside 16-bit lanes.
struct MaskBlendFrame {
    int step;
    int previousStep;
    int fadeWidth;
    int shift; // the weight times 2^shift runs over 0 .. 256
};

// The smoothing blend by groups of eight: a group whose weights are all as they were at the
// previous step keeps what the work picture shows; the others take s * (256 - w) + d * w shifted
// down by 8, w being each pixel's weight times 2^shift.
int maskBlendGroupsSse2(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                        const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame);
int maskBlendGroupsAvx2(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                        const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame);

// The copy through a range of greys by groups of sixteen: the pixels whose grey lies in
// low .. high take the pixel of `d`.
int rangeCopyGroupsSse2(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x, int end,
                        int low, int high);

} // namespace lvmask
