#pragma once

#include "transitions/RasterTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

// Shapes painted with an ink: spans, rectangles, lines, polygons and ellipses, and the rows of an
// ellipse for effects that work their spans out themselves (see RasterKit.h for the kit's rules).
namespace lvraster {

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

} // namespace lvraster
