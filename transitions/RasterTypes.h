#pragma once

#include "transitions/FrameMemory.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <vector>

// The types every part of the raster kit works with (RasterKit.h has the kit's rules): rectangles by
// their edges, opaque colours, 1-bit masks, clipping regions, and the picture formats the copies
// and stretches take.
namespace lvraster {

// A rectangle from its left, top, right and bottom edges (right and bottom outside it).
inline QRect ltrb(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

inline constexpr QRgb opaque(QRgb c) {
    return c | 0xFF000000u;
}

// A 1-bit mask: bit 7 of a byte is its leftmost pixel, rows are padded to 32 bits.
class BitMask {
public:
    BitMask() = default;
    BitMask(int width, int height, bool value);

    // Resizes and fills; the storage is kept when it is large enough.
    void reset(int width, int height, bool value);

    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes per row (a multiple of 4).
    int stride() const { return stride_; }
    QRect rect() const { return QRect(0, 0, width_, height_); }
    static int strideFor(int width) { return width > 0 ? (width + 31) / 32 * 4 : 0; }

    std::uint8_t* row(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * stride_; }

    bool bit(int x, int y) const { return (row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }
    void setBit(int x, int y, bool value);
    // Sets or clears the pixels x0 .. x1 - 1 of row y (no clipping).
    void setSpan(int y, int x0, int x1, bool value);

    void fill(bool value);
    void invert();

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t, RecycledAllocator<std::uint8_t>> bits_;
};

// A clipping region. The default clip lets everything through.
class Clip {
public:
    Clip() = default;
    explicit Clip(const QRect& rect);
    explicit Clip(const QRegion& region);

    bool isUnclipped() const { return !clipped_; }
    // True when the clip is one rectangle, given in `rect`.
    bool isRectangle(QRect& rect) const {
        if (single_)
            rect = rect_;
        return single_;
    }

    // Calls f(x0, x1) for each part of the span x0 .. x1 - 1 of row y inside the clip.
    template <class F> void spans(int y, int x0, int x1, F&& f) const {
        if (x0 >= x1)
            return;
        if (!clipped_) {
            f(x0, x1);
            return;
        }
        if (single_) { // a rectangle: no search through the region's bands
            if (y >= rect_.top() && y < rect_.top() + rect_.height()) {
                const int a = std::max(x0, rect_.left());
                const int b = std::min(x1, rect_.left() + rect_.width());
                if (a < b)
                    f(a, b);
            }
            return;
        }
        const QRect* first = firstRectAtOrBelow(y);
        for (const QRect* r = first; r != region_.end() && r->top() <= y; ++r) {
            const int a = std::max(x0, r->left());
            const int b = std::min(x1, r->left() + r->width());
            if (a < b)
                f(a, b);
        }
    }

    // Calls f(part) for each part of `rect` inside the clip.
    template <class F> void rects(const QRect& rect, F&& f) const {
        if (rect.isEmpty())
            return;
        if (!clipped_) {
            f(rect);
            return;
        }
        for (const QRect& r : region_) {
            const QRect part = r.intersected(rect);
            if (!part.isEmpty())
                f(part);
        }
    }

private:
    const QRect* firstRectAtOrBelow(int y) const;

    QRegion region_;
    bool single_ = false; // the region is the one rectangle rect_
    QRect rect_;
    bool clipped_ = false;
};

// Bytes per pixel of a picture the copies and stretches take: 4 for RGB32 (and ARGB32), 1 for grey
// and palette masks. Throws std::invalid_argument for any other format.
int bytesPerPixel(const QImage& image);
// The bytes per pixel of dst and src, which must be the same (std::invalid_argument otherwise).
int sameBytesPerPixel(const QImage& dst, const QImage& src);

} // namespace lvraster
