#include "transitions/RasterKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lvraster {

// ---- BitMask ------------------------------------------------------------------------------------

BitMask::BitMask(int width, int height, bool value) {
    reset(width, height, value);
}

void BitMask::reset(int width, int height, bool value) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    stride_ = strideFor(width_);
    bits_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), value ? 0xFF : 0x00);
}

void BitMask::setBit(int x, int y, bool value) {
    std::uint8_t& byte = row(y)[x >> 3];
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
    if (lastByte - firstByte > 1)
        std::memset(r + firstByte + 1, value ? 0xFF : 0x00,
                    static_cast<std::size_t>(lastByte - firstByte - 1));
    apply(r[lastByte], bitsOf(0, ((x1 - 1) & 7) + 1));
}

void BitMask::fill(bool value) {
    std::fill(bits_.begin(), bits_.end(), value ? 0xFF : 0x00);
}

void BitMask::invert() {
    for (std::uint8_t& b : bits_)
        b = static_cast<std::uint8_t>(~b);
}

// ---- Ink ----------------------------------------------------------------------------------------

Ink Ink::color(QImage& rgb32, QRgb color) {
    if (rgb32.format() != QImage::Format_RGB32)
        throw std::invalid_argument("colour ink needs an RGB32 picture");
    return Ink(Kind::Rgb32, &rgb32, nullptr, opaque(color), rgb32.rect());
}

Ink Ink::gray(QImage& gray8, std::uint8_t level) {
    if (gray8.format() != QImage::Format_Grayscale8)
        throw std::invalid_argument("grey ink needs a Grayscale8 mask");
    return Ink(Kind::Gray8, &gray8, nullptr, level, gray8.rect());
}

Ink Ink::bits(BitMask& mask, bool value) {
    return Ink(Kind::Bits, nullptr, &mask, value ? 1u : 0u, mask.rect());
}

void Ink::span(int y, int x0, int x1) const {
    switch (kind_) {
    case Kind::Rgb32: {
        auto* row = reinterpret_cast<std::uint32_t*>(image_->scanLine(y));
        std::fill(row + x0, row + x1, value_);
        break;
    }
    case Kind::Gray8:
        std::memset(image_->scanLine(y) + x0, static_cast<int>(value_), static_cast<std::size_t>(x1 - x0));
        break;
    case Kind::Bits:
        mask_->setSpan(y, x0, x1, value_ != 0);
        break;
    }
}

// ---- Clip ---------------------------------------------------------------------------------------

Clip::Clip(const QRect& rect) : Clip(QRegion(rect.normalized())) {}

Clip::Clip(const QRegion& region)
    : region_(region), single_(region.rectCount() == 1), rect_(region.boundingRect()), clipped_(true) {}

const QRect* Clip::firstRectAtOrBelow(int y) const {
    // QRegion keeps its rectangles in bands sorted from top to bottom, so the bands' bottoms rise.
    return std::partition_point(region_.begin(), region_.end(),
                                [y](const QRect& r) { return r.top() + r.height() <= y; });
}

// ---- Shapes -------------------------------------------------------------------------------------

SpanWriter::SpanWriter(const Ink& ink, const Clip* clip)
    : ink_(ink), clip_(clip), left_(ink.bounds_.left()), top_(ink.bounds_.top()),
      right_(ink.bounds_.left() + ink.bounds_.width()), bottom_(ink.bounds_.top() + ink.bounds_.height()) {}

void fillPixels(std::uint32_t* pixels, int count, std::uint32_t value) {
    int i = 0;
#if defined(__SSE2__)
    // The compiler leaves a loop of unknown length unrolled pixel by pixel; a colour over a
    // whole row of a full-HD frame is 1920 stores that way. Four pixels a store instead, from the
    // first one on a 16-byte boundary.
    if (count >= 16) {
        while (i < count && reinterpret_cast<std::uintptr_t>(pixels + i) % 16 != 0)
            pixels[i++] = value;
        const __m128i four = _mm_set1_epi32(static_cast<int>(value));
        for (; i + 16 <= count; i += 16) {
            auto* at = reinterpret_cast<__m128i*>(pixels + i);
            _mm_store_si128(at, four);
            _mm_store_si128(at + 1, four);
            _mm_store_si128(at + 2, four);
            _mm_store_si128(at + 3, four);
        }
        for (; i + 4 <= count; i += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(pixels + i), four);
    }
#endif
    for (; i < count; ++i)
        pixels[i] = value;
}

void SpanWriter::write(int y, int x0, int x1) {
    switch (ink_.kind_) {
    case Ink::Kind::Rgb32:
        if (x0 < x1)
            fillPixels(reinterpret_cast<std::uint32_t*>(rowBytes(y)) + x0, x1 - x0, ink_.value_);
        break;
    case Ink::Kind::Gray8: {
        std::uint8_t* row = rowBytes(y);
        const auto level = static_cast<std::uint8_t>(ink_.value_);
        if (x1 - x0 <= 16) {
            for (int x = x0; x < x1; ++x)
                row[x] = level;
        } else {
            std::memset(row + x0, level, static_cast<std::size_t>(x1 - x0));
        }
        break;
    }
    case Ink::Kind::Bits:
        ink_.mask_->setSpan(y, x0, x1, ink_.value_ != 0);
        break;
    }
}

bool SpanWriter::paintsRectangle(QRect& area) const {
    QRect r = ltrb(left_, top_, right_, bottom_);
    if (clip_) {
        QRect inside;
        if (!clip_->isRectangle(inside))
            return false;
        r = r.intersected(inside);
    }
    area = r;
    return true;
}

void SpanWriter::pixel(int x, int y) {
    switch (ink_.kind_) {
    case Ink::Kind::Rgb32:
        reinterpret_cast<std::uint32_t*>(rowBytes(y))[x] = ink_.value_;
        break;
    case Ink::Kind::Gray8:
        rowBytes(y)[x] = static_cast<std::uint8_t>(ink_.value_);
        break;
    case Ink::Kind::Bits:
        ink_.mask_->setBit(x, y, ink_.value_ != 0);
        break;
    }
}

template <class Draw> void SpanWriter::withPixels(Draw&& draw) {
    switch (ink_.kind_) {
    case Ink::Kind::Rgb32: {
        std::uint8_t* const first = rowBytes(0);
        const qsizetype stride = stride_;
        const std::uint32_t value = ink_.value_;
        draw([first, stride, value](int x, int y) {
            reinterpret_cast<std::uint32_t*>(first + static_cast<qsizetype>(y) * stride)[x] = value;
        });
        break;
    }
    case Ink::Kind::Gray8: {
        std::uint8_t* const first = rowBytes(0);
        const qsizetype stride = stride_;
        const auto level = static_cast<std::uint8_t>(ink_.value_);
        draw([first, stride, level](int x, int y) { first[static_cast<qsizetype>(y) * stride + x] = level; });
        break;
    }
    case Ink::Kind::Bits: {
        BitMask* const mask = ink_.mask_;
        const bool value = ink_.value_ != 0;
        draw([mask, value](int x, int y) { mask->setBit(x, y, value); });
        break;
    }
    }
}

std::uint8_t* SpanWriter::rowBytes(int y) {
    if (!first_) {
        first_ = ink_.image_->bits();
        stride_ = ink_.image_->bytesPerLine();
    }
    return first_ + static_cast<qsizetype>(y) * stride_;
}

namespace {

void emitSpan(const Ink& ink, const Clip& clip, int y, int x0, int x1) {
    SpanWriter(ink, clip)(y, x0, x1);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { // b > 0
    return -floorDiv(-a, b);
}

// Collects horizontally adjacent pixels of one row into spans.
class SpanRun {
public:
    SpanRun(const Ink& ink, const Clip& clip) : write_(ink, clip) {}
    ~SpanRun() { flush(); }
    void add(int x, int y) {
        if (open_ && y == y_ && x == x1_) {
            ++x1_;
            return;
        }
        if (open_ && y == y_ && x == x0_ - 1) {
            --x0_;
            return;
        }
        flush();
        open_ = true;
        y_ = y;
        x0_ = x;
        x1_ = x + 1;
    }
    void flush() {
        if (open_)
            write_(y_, x0_, x1_);
        open_ = false;
    }

private:
    SpanWriter write_;
    bool open_ = false;
    int y_ = 0, x0_ = 0, x1_ = 0;
};

// Paints single pixels inside one rectangle: for lines, whose pixels are mostly spans of one or
// two, where a clip of one rectangle is a comparison a pixel.
template <class Plot> class PixelRun {
public:
    PixelRun(const Plot& plot, const QRect& area)
        : plot_(plot), left_(area.left()), top_(area.top()), right_(area.left() + area.width()),
          bottom_(area.top() + area.height()) {}
    void add(int x, int y) {
        if (x >= left_ && x < right_ && y >= top_ && y < bottom_)
            plot_(x, y);
    }

private:
    Plot plot_;
    int left_, top_, right_, bottom_;
};

template <class Run> void lineInto(Run& run, QPoint from, QPoint to) {
    const std::int64_t dx = to.x() - from.x();
    const std::int64_t dy = to.y() - from.y();
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    if (adx == 0 && ady == 0)
        return;
    // Along the major axis, pixel i has the minor coordinate round(i * minor / major) with halves
    // toward the start point: floor((2 i minor + major - 1) / (2 major)), kept as a quotient and a
    // remainder that grows by 2 minor a pixel (at most one carry, as minor <= major).
    const bool wide = adx >= ady;
    const std::int64_t major = wide ? adx : ady, minorLength = wide ? ady : adx;
    const std::int64_t denominator = 2 * major;
    std::int64_t remainder = major - 1;
    int minor = 0;
    for (std::int64_t i = 0; i < major; ++i) {
        if (wide)
            run.add(from.x() + static_cast<int>(i) * sx, from.y() + minor * sy);
        else
            run.add(from.x() + minor * sx, from.y() + static_cast<int>(i) * sy);
        remainder += 2 * minorLength;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++minor;
        }
    }
}

} // namespace

void fillSpan(const Ink& ink, int y, int x0, int x1, const Clip& clip) {
    emitSpan(ink, clip, y, x0, x1);
}

void fillRect(const Ink& ink, const QRect& rect, const Clip& clip) {
    const QRect r = rect.intersected(ink.bounds());
    SpanWriter write(ink, clip);
    for (int y = r.top(); y < r.top() + r.height(); ++y)
        write(y, r.left(), r.left() + r.width());
}

namespace {

// Draws lines with the cheaper of the two runs: pixel by pixel where the clip is at most one
// rectangle, else joined into spans for the clip.
template <class Draw> void withLineRun(const Ink& ink, const Clip& clip, Draw&& draw) {
    SpanWriter write(ink, clip);
    QRect area;
    if (write.paintsRectangle(area)) {
        if (area.isEmpty())
            return;
        write.withPixels([&](const auto& plot) {
            PixelRun run(plot, area);
            draw(run);
        });
    } else {
        SpanRun run(ink, clip);
        draw(run);
    }
}

} // namespace

void drawLine(const Ink& ink, QPoint from, QPoint to, const Clip& clip) {
    withLineRun(ink, clip, [&](auto& run) { lineInto(run, from, to); });
}

void drawPolyline(const Ink& ink, std::span<const QPoint> points, const Clip& clip) {
    withLineRun(ink, clip, [&](auto& run) {
        for (std::size_t i = 1; i < points.size(); ++i)
            lineInto(run, points[i - 1], points[i]);
    });
}

void fillPolygon(const Ink& ink, std::span<const QPoint> points, const Clip& clip) {
    const std::size_t n = points.size();
    if (n == 0)
        return;
    // Interior: a pixel stands for its top-left corner, the point lines pass through, so the fill
    // meets the outline without gaps. Scan each row y and pair the crossings (even-odd); an edge
    // counts from its upper end to just above its lower end.
    int yMin = points[0].y(), yMax = points[0].y();
    for (const QPoint& p : points) {
        yMin = std::min(yMin, p.y());
        yMax = std::max(yMax, p.y());
    }
    const QRect b = ink.bounds();
    yMin = std::max(yMin, b.top());
    yMax = std::min(yMax, b.top() + b.height());
    thread_local std::vector<std::int64_t> crossings;
    SpanWriter write(ink, clip);
    for (int y = yMin; y < yMax; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            QPoint lo = points[i];
            QPoint hi = points[(i + 1) % n];
            if (lo.y() == hi.y())
                continue;
            if (lo.y() > hi.y())
                std::swap(lo, hi);
            if (y < lo.y() || y >= hi.y())
                continue;
            // The crossing lies at x = lo.x + (y - lo.y)(hi.x - lo.x) / (hi.y - lo.y); the first
            // pixel at or right of it is the ceiling.
            const std::int64_t h = hi.y() - lo.y();
            const std::int64_t num = (static_cast<std::int64_t>(y) - lo.y()) * (hi.x() - lo.x()) +
                                     static_cast<std::int64_t>(lo.x()) * h;
            crossings.push_back(ceilDiv(num, h));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const auto x0 =
                static_cast<int>(std::clamp<std::int64_t>(crossings[k], INT32_MIN / 2, INT32_MAX / 2));
            const auto x1 =
                static_cast<int>(std::clamp<std::int64_t>(crossings[k + 1], INT32_MIN / 2, INT32_MAX / 2));
            write(y, x0, x1);
        }
    }
    // Outline: the pen runs once around the polygon.
    withLineRun(ink, clip, [&](auto& run) {
        for (std::size_t i = 0; i < n; ++i)
            lineInto(run, points[i], points[(i + 1) % n]);
    });
}

namespace {

// The pixels of row y inside the ellipse of `box` (a row of the box), x0 .. x1 - 1, computed in
// integers of type Wide, which must hold (A + 1)² · B² (A and B the box's width and height).
// False when the row holds none. `guess` is where the search for the span's half width starts
// (negative: from a square root) and comes back as that half width: rows next to each other
// differ little, so the search from the previous row's is short.
template <class Wide> bool ellipseRowIn(const QRect& box, int y, int& x0, int& x1, std::int64_t& guess) {
    // With X = 2x + 1 - (left + right) and Y = 2y + 1 - (top + bottom), the pixel's centre lies in
    // the ellipse when X²·B² + Y²·A² <= A²·B², A and B being the box's width and height.
    const Wide A = box.width();
    const Wide B = box.height();
    const Wide B2 = B * B;
    const std::int64_t sumX = 2 * static_cast<std::int64_t>(box.left()) + box.width();
    const std::int64_t sumY = 2 * static_cast<std::int64_t>(box.top()) + box.height();
    const int wantOdd = (box.width() % 2 == 0) ? 1 : 0; // X is odd exactly when the width is even
    const Wide Y = 2 * static_cast<std::int64_t>(y) + 1 - sumY;
    const Wide rhs = A * A * (B2 - Y * Y);
    if (rhs < 0)
        return false;
    auto fits = [&](Wide X) { return X * X * B2 <= rhs; };
    // The largest X that fits: the start is only a guess, the loops make it exact.
    Wide Xm = guess;
    if (Xm < 0) {
        using Real = std::conditional_t<sizeof(Wide) <= sizeof(double), double, long double>;
        Xm = static_cast<Wide>(std::sqrt(static_cast<Real>(rhs) / static_cast<Real>(B2)));
    }
    while (fits(Xm + 1))
        ++Xm;
    while (Xm >= 0 && !fits(Xm))
        --Xm;
    guess = static_cast<std::int64_t>(Xm);
    if (static_cast<int>(Xm & 1) != wantOdd)
        --Xm;
    if (Xm < 0)
        return false;
    x0 = static_cast<int>(static_cast<std::int64_t>((-Xm - 1 + sumX) / 2));
    x1 = static_cast<int>(static_cast<std::int64_t>((Xm - 1 + sumX) / 2)) + 1;
    return true;
}

} // namespace

EllipseRows::EllipseRows(const QRect& box)
    : box_(box), narrow_(static_cast<std::int64_t>(box.width() + 1) * box.height() <= 3'000'000'000) {}

bool EllipseRows::row(int y, int& x0, int& x1) {
    if (box_.width() <= 0 || y < box_.top() || y >= box_.top() + box_.height())
        return false;
    // Boxes of a picture's size fit 64-bit products, which are far cheaper than 128-bit ones; both
    // give the same pixels.
    return narrow_ ? ellipseRowIn<std::int64_t>(box_, y, x0, x1, guess_)
                   : ellipseRowIn<__int128>(box_, y, x0, x1, guess_);
}

void EllipseRows::rows(int y0, int y1, std::pair<int, int>* spans) {
    if (!narrow_ || box_.width() <= 0) {
        for (int y = y0; y < y1; ++y) {
            auto& [x0, x1] = spans[y - y0];
            if (!row(y, x0, x1))
                x0 = x1 = 0;
        }
        return;
    }
    // ellipseRowIn's search, with what stays the same from row to row worked out once.
    const std::int64_t A = box_.width(), B = box_.height();
    const std::int64_t A2 = A * A, B2 = B * B;
    const std::int64_t sumX = 2 * static_cast<std::int64_t>(box_.left()) + box_.width();
    const std::int64_t sumY = 2 * static_cast<std::int64_t>(box_.top()) + box_.height();
    const int wantOdd = (box_.width() % 2 == 0) ? 1 : 0;
    const int top = box_.top(), bottom = box_.top() + box_.height();
    for (int y = y0; y < y1; ++y) {
        auto& [x0, x1] = spans[y - y0];
        x0 = x1 = 0;
        if (y < top || y >= bottom)
            continue;
        const std::int64_t Y = 2 * static_cast<std::int64_t>(y) + 1 - sumY;
        const std::int64_t rhs = A2 * (B2 - Y * Y);
        if (rhs < 0)
            continue;
        std::int64_t Xm = guess_;
        if (Xm < 0)
            Xm = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(B2)));
        while ((Xm + 1) * (Xm + 1) * B2 <= rhs)
            ++Xm;
        while (Xm >= 0 && Xm * Xm * B2 > rhs)
            --Xm;
        guess_ = Xm;
        if (static_cast<int>(Xm & 1) != wantOdd)
            --Xm;
        if (Xm < 0)
            continue;
        x0 = static_cast<int>((-Xm - 1 + sumX) / 2);
        x1 = static_cast<int>((Xm - 1 + sumX) / 2) + 1;
    }
}

void fillEllipse(const Ink& ink, const QRect& box, const Clip& clip) {
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QRect b = ink.bounds();
    const int y0 = std::max(box.top(), b.top());
    const int y1 = std::min(box.top() + box.height(), b.top() + b.height());
    EllipseRows rows(box);
    SpanWriter write(ink, clip);
    int x0 = 0, x1 = 0;
    for (int y = y0; y < y1; ++y)
        if (rows.row(y, x0, x1))
            write(y, x0, x1);
}

void fillEllipseOutside(const Ink& ink, const QRect& box, const QRect& hole, const Clip& clip) {
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QRect b = ink.bounds();
    const int y0 = std::max(box.top(), b.top());
    const int y1 = std::min(box.top() + box.height(), b.top() + b.height());
    EllipseRows rows(box), holeRows(hole);
    SpanWriter write(ink, clip);
    int x0 = 0, x1 = 0, h0 = 0, h1 = 0;
    for (int y = y0; y < y1; ++y) {
        if (!rows.row(y, x0, x1))
            continue;
        if (hole.height() <= 0 || !holeRows.row(y, h0, h1))
            h0 = h1 = 0;
        write.around(y, x0, x1, h0, h1);
    }
}

// ---- Picture operations -------------------------------------------------------------------------

namespace {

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
    if (bytesPerPixel(src) != bpp)
        throw std::invalid_argument("raster operation between pictures of different depths");
    return bpp;
}

void copyRows(QImage& dst, const QRect& part, const QImage& src, QPoint shift, int bpp) {
    // part is in dst coordinates; the source pixel of (x, y) is (x - shift.x, y - shift.y).
    const std::size_t bytes = static_cast<std::size_t>(part.width()) * bpp;
    const bool bottomUp = (&dst == &src || dst.constBits() == src.constBits()) && shift.y() > 0;
    for (int k = 0; k < part.height(); ++k) {
        const int y = bottomUp ? part.top() + part.height() - 1 - k : part.top() + k;
        const uchar* s =
            src.constScanLine(y - shift.y()) + static_cast<std::size_t>(part.left() - shift.x()) * bpp;
        uchar* d = dst.scanLine(y) + static_cast<std::size_t>(part.left()) * bpp;
        if (d != s)
            std::memmove(d, s, bytes);
    }
}

} // namespace

void copyRect(QImage& dst, QPoint to, const QImage& src, const QRect& from, const Clip& clip) {
    const int bpp = sameBytesPerPixel(dst, src);
    const QPoint shift = to - from.topLeft();
    QRect target = from.intersected(src.rect()).translated(shift).intersected(dst.rect());
    if (target.isEmpty())
        return;
    if (&dst == &src && shift.isNull())
        return;
    clip.rects(target, [&](const QRect& part) { copyRows(dst, part, src, shift, bpp); });
}

void scrollRect(QImage& image, const QRect& area, int dx, int dy) {
    const int bpp = bytesPerPixel(image);
    const QRect a = area.intersected(image.rect());
    if (a.isEmpty() || (dx == 0 && dy == 0))
        return;
    const QRect target = a.translated(dx, dy).intersected(a);
    if (target.isEmpty())
        return;
    copyRows(image, target, image, QPoint(dx, dy), bpp);
}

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

#if defined(__x86_64__) || defined(__i386__)
// The eight source pixels of `offset` (each 0 .. 8 * Windows - 1) from Windows unaligned loads of
// eight pixels from `from`, picked apart by permutes and joined by the offsets' bits 3 and 4.
__attribute__((target("avx2"))) inline __m256i window(const std::uint32_t* from, int k, __m256i offset) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8 * k)),
                                       offset);
}

template <int Windows>
__attribute__((target("avx2"))) inline __m256i pickFrom(const std::uint32_t* from, __m256i offset) {
    if constexpr (Windows == 1)
        return window(from, 0, offset);
    const __m256i bit3 = _mm256_slli_epi32(offset, 28); // bit 3 moved to the sign bit
    const __m256i low = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(window(from, 0, offset)),
                                                             _mm256_castsi256_ps(window(from, 1, offset)),
                                                             _mm256_castsi256_ps(bit3)));
    if constexpr (Windows == 2) {
        return low;
    } else {
        const __m256i high = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(window(from, 2, offset)),
                             _mm256_castsi256_ps(window(from, 3, offset)), _mm256_castsi256_ps(bit3)));
        const __m256i bit4 = _mm256_slli_epi32(offset, 27);
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _mm256_castsi256_ps(bit4)));
    }
}

// Eight target pixels at a time. Where their source columns lie within 8, 16 or 32 pixels of the
// first one (any enlargement, any shrink to a quarter or more) they come from one, two or four
// unaligned loads picked apart by permutes. A wider spread, and the pixels near the source row's
// end (which the loads must not pass), are copied one by one: measured, the processor's gather
// instruction was slower than that.
__attribute__((target("avx2"))) void stretchRowAvx2(std::uint32_t* target, const std::uint32_t* sourceRow,
                                                    const int* columns, int count, int sourceWidth) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const int base = columns[i];
        const int spread = columns[i + 7] - base;
        const int windows = spread < 8 && base + 8 <= sourceWidth     ? 1
                            : spread < 16 && base + 16 <= sourceWidth ? 2
                            : spread < 32 && base + 32 <= sourceWidth ? 4
                                                                      : 0;
        if (windows == 0) {
            stretchRowReference(target + i, sourceRow, columns + i, 8, sourceWidth);
            continue;
        }
        const __m256i offset = _mm256_sub_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)), _mm256_set1_epi32(base));
        const __m256i pixels = windows == 1   ? pickFrom<1>(sourceRow + base, offset)
                               : windows == 2 ? pickFrom<2>(sourceRow + base, offset)
                                              : pickFrom<4>(sourceRow + base, offset);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), pixels);
    }
    stretchRowReference(target + i, sourceRow, columns + i, count - i, sourceWidth);
}
#endif

const SimdVersions<StretchRowFunction> kStretchRowVersions = {
    .none = stretchRowReference,
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = stretchRowAvx2,
#endif
};

// The range of target offsets [first, last) whose source offset lands in [lo, hi).
void validRange(int targetLength, int sourceLength, int sourceStart, int lo, int hi, int& first, int& last) {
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
