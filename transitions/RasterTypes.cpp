/*
 * Implements the 1-bit mask's storage and bit edits, the clip's construction and row search, and
 * the check that maps a picture format to the 1 or 4 bytes per pixel the raster operations accept.
 */
#include "transitions/RasterTypes.h"

#include <cstring>
#include <stdexcept>

namespace lvraster {

// ---- BitMask ------------------------------------------------------------------------------------

BitMask::BitMask(int width, int height, bool value) {
    reset(width, height, value);
}

// Negative sizes become 0, and every byte of every row is set, padding included. Example: width 33
// gives a stride of 8 bytes, so a 33 x 2 mask holds 16 bytes.
void BitMask::reset(int width, int height, bool value) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    stride_ = strideFor(width_);
    bits_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), value ? 0xFF : 0x00);
}

void BitMask::setBit(int x, int y, bool value) {
    std::uint8_t& byte = row(y)[x >> 3];
    // Example: x = 10 writes byte 1 with mask 0x20. No bounds are checked.
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

void BitMask::setSpan(int y, int x0, int x1, bool value) {
    if (x0 >= x1)
        return;
    std::uint8_t* r = row(y);
    const int firstByte = x0 >> 3;
    const int lastByte = (x1 - 1) >> 3;
    // Bits x0 .. x1 - 1 inside one byte, bit 7 the leftmost pixel.
    auto bitsOf = [](int from, int to) { // from, to: 0..8 within a byte, to exclusive
        // Example: bitsOf(3, 8) is 0x1F and bitsOf(0, 5) is 0xF8, so the span 3 .. 12 sets the low
        // five bits of byte 0 and the high five bits of byte 1.
        return static_cast<std::uint8_t>((0xFF >> from) & ~(0xFF >> to));
    };
    auto apply = [value](std::uint8_t& byte, std::uint8_t mask) {
        byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
    };
    if (firstByte == lastByte) {
        apply(r[firstByte], bitsOf(x0 & 7, ((x1 - 1) & 7) + 1));
        return;
    }
    apply(r[firstByte], bitsOf(x0 & 7, 8));
    // Whole bytes strictly between the two edge bytes are written in one memset.
    if (lastByte - firstByte > 1)
        std::memset(r + firstByte + 1, value ? 0xFF : 0x00,
                    static_cast<std::size_t>(lastByte - firstByte - 1));
    apply(r[lastByte], bitsOf(0, ((x1 - 1) & 7) + 1));
}

void BitMask::fill(bool value) {
    std::fill(bits_.begin(), bits_.end(), value ? 0xFF : 0x00);
}

void BitMask::invert() {
    // Padding bits flip as well.
    for (std::uint8_t& b : bits_)
        b = static_cast<std::uint8_t>(~b);
}

// ---- Clip ---------------------------------------------------------------------------------------

Clip::Clip(const QRect& rect) : Clip(QRegion(rect.normalized())) {}

// An empty region still sets clipped_, so it lets nothing through.
Clip::Clip(const QRegion& region)
    : region_(region), single_(region.rectCount() == 1), rect_(region.boundingRect()), clipped_(true) {}

// Returns the first rectangle whose bottom edge lies below y; spans then walks on while rectangles
// start at or above y.
const QRect* Clip::firstRectAtOrBelow(int y) const {
    // QRegion keeps its rectangles in bands sorted from top to bottom, so the bands' bottoms rise.
    return std::partition_point(region_.begin(), region_.end(),
                                [y](const QRect& r) { return r.top() + r.height() <= y; });
}

// ---- Picture formats ----------------------------------------------------------------------------

int bytesPerPixel(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return 4;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
        return 1;
    default:
        throw std::invalid_argument("raster operations take RGB32 pictures or 8-bit masks");
    }
}

int sameBytesPerPixel(const QImage& dst, const QImage& src) {
    const int bpp = bytesPerPixel(dst);
    // The dst format is checked first, so an unsupported format throws before any depth mismatch
    // is reported.
    if (bytesPerPixel(src) != bpp)
        throw std::invalid_argument("raster operation between pictures of different depths");
    return bpp;
}

} // namespace lvraster
