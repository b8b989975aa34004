#pragma once

#include "transitions/FrameMemory.h"
#include "transitions/SimdLevel.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The raster code every effect draws with. Effects never use QPainter: these rules are written
// down so that every frame is exact and can be checked pixel by pixel.
//
// Pictures are QImage in Format_RGB32 with the top byte 0xFF, grey masks are Format_Grayscale8,
// 1-bit masks are BitMask. Rectangles are QRect with x() and y() the first column and row and
// x() + width(), y() + height() the first column and row outside; never use QRect::right() or
// QRect::bottom() here (they are inclusive). Everything clips to the target's bounds, so callers
// may pass shapes that reach outside it.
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

// Where shapes are painted, and with what: a colour on an RGB32 picture, a grey level on a grey
// mask, or a bit value on a 1-bit mask. The target must outlive the ink.
class Ink {
public:
    static Ink color(QImage& rgb32, QRgb color); // the top byte is forced to 0xFF
    static Ink gray(QImage& gray8, std::uint8_t level);
    static Ink bits(BitMask& mask, bool value);

    QRect bounds() const { return bounds_; }
    // Paints x0 .. x1 - 1 of row y; the span must lie inside bounds().
    void span(int y, int x0, int x1) const;

private:
    friend class SpanWriter;
    enum class Kind { Rgb32, Gray8, Bits };
    Ink(Kind kind, QImage* image, BitMask* mask, std::uint32_t value, QRect bounds)
        : kind_(kind), image_(image), mask_(mask), value_(value), bounds_(bounds) {}

    Kind kind_;
    QImage* image_;
    BitMask* mask_;
    std::uint32_t value_;
    QRect bounds_;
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

// Paints many spans with one ink, inside the ink's bounds and the clip: the shapes below use it, and
// an effect that works out its own spans row by row. The target's rows are found once (shapes of
// thin rings paint thousands of spans of a pixel or two); the first span written detaches a
// picture that shares its pixels, as QImage::scanLine would. Lives while one shape is painted: the
// ink's target must not be copied or changed by other means meanwhile.
class SpanWriter {
public:
    explicit SpanWriter(const Ink& ink) : SpanWriter(ink, nullptr) {}
    SpanWriter(const Ink& ink, const Clip& clip) : SpanWriter(ink, clip.isUnclipped() ? nullptr : &clip) {}

    // Paints x0 .. x1 - 1 of row y (what lies inside the bounds and the clip).
    void operator()(int y, int x0, int x1) {
        if (y < top_ || y >= bottom_)
            return;
        x0 = std::max(x0, left_);
        x1 = std::min(x1, right_);
        if (x0 >= x1)
            return;
        if (!clip_)
            write(y, x0, x1);
        else
            clip_->spans(y, x0, x1, [&](int a, int c) { write(y, a, c); });
    }
    // Paints x0 .. x1 - 1 of row y less the hole h0 .. h1 - 1 (none when h0 >= h1): a ring's row.
    void around(int y, int x0, int x1, int h0, int h1) {
        if (h0 >= h1 || h1 <= x0 || h0 >= x1) {
            (*this)(y, x0, x1);
            return;
        }
        if (x0 < h0)
            (*this)(y, x0, h0);
        if (h1 < x1)
            (*this)(y, h1, x1);
    }

    // For shapes drawn pixel by pixel: true when what may be painted is one rectangle (the ink's
    // bounds, inside the clip when it is a rectangle), given in `area`; pixel() then paints
    // without looking at the clip.
    bool paintsRectangle(QRect& area) const;
    // Paints the pixel (x, y) of that area.
    void pixel(int x, int y);
    // Calls draw(plot) with a plot(x, y) that paints the pixel (x, y) of that area as pixel()
    // does, made for the ink's kind once instead of looked up for every pixel (lines across a
    // frame paint thousands).
    template <class Draw> void withPixels(Draw&& draw);

private:
    SpanWriter(const Ink& ink, const Clip* clip);
    void write(int y, int x0, int x1);
    std::uint8_t* rowBytes(int y);

    const Ink& ink_;
    const Clip* clip_;
    int left_, top_, right_, bottom_;
    std::uint8_t* first_ = nullptr;
    qsizetype stride_ = 0;
};

// Sets `count` 32-bit pixels from `pixels` on (none when count <= 0) to `value`.
void fillPixels(std::uint32_t* pixels, int count, std::uint32_t value);

// Shapes. Each paints with `ink`, inside the ink's bounds and the clip.
void fillRect(const Ink& ink, const QRect& rect, const Clip& clip = {});
void fillSpan(const Ink& ink, int y, int x0, int x1, const Clip& clip = {});
// The pixels from `from` toward `to`, without `to` itself: one pixel per column when the line is
// at least as wide as high, else one per row; the other coordinate is the nearest to the exact
// line, halves going toward `from`.
void drawLine(const Ink& ink, QPoint from, QPoint to, const Clip& clip = {});
// Each segment as drawLine: the last point is left out.
void drawPolyline(const Ink& ink, std::span<const QPoint> points, const Clip& clip = {});
// The closed polygon: every pixel whose centre lies inside it (even-odd rule), plus its outline
// drawn as lines from each point to the next and from the last back to the first.
void fillPolygon(const Ink& ink, std::span<const QPoint> points, const Clip& clip = {});
// The ellipse inscribed in `box`: every pixel of the box whose centre lies inside or on it.
void fillEllipse(const Ink& ink, const QRect& box, const Clip& clip = {});
// The pixels fillEllipse paints for `box` that it would not paint for `hole`.
void fillEllipseOutside(const Ink& ink, const QRect& box, const QRect& hole, const Clip& clip = {});

// The rows fillEllipse paints for `box`, one at a time, in any order (rows next to each other are
// found fastest).
class EllipseRows {
public:
    explicit EllipseRows(const QRect& box);
    // The pixels x0 .. x1 - 1 of row y inside the ellipse; false when there are none.
    bool row(int y, int& x0, int& x1);
    // Rows y0 .. y1 - 1 at once, as row() gives them one by one: spans[i] holds row y0 + i's
    // pixels, x0 >= x1 when there are none. A disc of a picture's size takes two thirds of the
    // time it takes row by row.
    void rows(int y0, int y1, std::pair<int, int>* spans);

private:
    QRect box_;
    bool narrow_;
    std::int64_t guess_ = -1; // the previous row's half width, where the search starts
};

// Picture operations, for RGB32 pictures and grey masks (source and target of one kind).
//
// Copies `from` of src to `to` of dst. src and dst may be the same picture (overlaps are safe).
void copyRect(QImage& dst, QPoint to, const QImage& src, const QRect& from, const Clip& clip = {});
// Moves the pixels inside `area` by (dx, dy); what moves out of `area` is lost and the part no
// pixel moved into keeps its old pixels.
void scrollRect(QImage& image, const QRect& area, int dx, int dy);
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
