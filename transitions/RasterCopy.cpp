/*
 * Copies and scrolls rectangles of pixels within or between pictures by moving whole rows of
 * bytes. copyRect and scrollRect first trim the area to both pictures, then pass each remaining
 * rectangle to copyRows. copyRows copies rows with memmove, and when source and target share
 * memory and the shift goes downward, it walks from the bottom row up.
 */
#include "transitions/RasterCopy.h"

#include <cstring>

namespace lvraster {

namespace {

void copyRows(QImage& dst, const QRect& part, const QImage& src, QPoint shift, int bpp) {
    // part is in dst coordinates; the source pixel of (x, y) is (x - shift.x, y - shift.y).
    const std::size_t bytes = static_cast<std::size_t>(part.width()) * bpp;
    // With one picture and shift.y of 1, copying top down would overwrite row 1 from row 0 before
    // row 1 was read for row 2.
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
    // Same picture and no shift: every row would copy onto itself.
    if (&dst == &src && shift.isNull())
        return;
    clip.rects(target, [&](const QRect& part) { copyRows(dst, part, src, shift, bpp); });
}

void scrollRect(QImage& image, const QRect& area, int dx, int dy) {
    const int bpp = bytesPerPixel(image);
    const QRect a = area.intersected(image.rect());
    if (a.isEmpty() || (dx == 0 && dy == 0))
        return;
    // Keeps only the part where moved pixels land inside the area: for an area 10 wide and dx of
    // 3, target columns 3..9 come from 0..6.
    const QRect target = a.translated(dx, dy).intersected(a);
    if (target.isEmpty())
        return;
    copyRows(image, target, image, QPoint(dx, dy), bpp);
}

} // namespace lvraster
