#include "transitions/RasterShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lvraster {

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

} // namespace lvraster
