/*
 * Turns a picture by a quarter or half turn. Each public function passes turn the result's size
 * and a mapping from a result pixel to the source pixel it copies. turn converts the source to the
 * chosen 32-bit format at most once and then fills the result row by row.
 */
#include "compose/RotateBitmapUnit.h"

#include <cstdint>

namespace {

// The 32-bit format a turn works in: the source's transparency, if it has any, is kept.
QImage::Format turnFormat(const QImage& source) {
    return source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// The result is written row by row, reading the source along a column for the quarter turns.
template <typename SourceOf> QImage turn(const QImage& source, int width, int height, SourceOf sourceOf) {
    if (source.isNull())
        return {};
    const QImage::Format format = turnFormat(source);
    // A null conversion or a result that cannot be allocated gives a null image rather than a
    // partly filled one.
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    QImage result(width, height, format);
    if (src.isNull() || result.isNull())
        return {};
    // For Format_RGB32 the top byte of every copied pixel is forced to 0xFF, so the result is
    // opaque whatever that byte held in the source. Premultiplied pixels are copied unchanged.
    const std::uint32_t opaque = format == QImage::Format_RGB32 ? 0xFF000000u : 0;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QPoint from = sourceOf(x, y);
            const auto* row = reinterpret_cast<const std::uint32_t*>(src.constScanLine(from.y()));
            out[x] = row[from.x()] | opaque;
        }
    }
    return result;
}

} // namespace

QImage RotateBitmap90(const QImage& source) {
    const int oldHeight = source.height();
    // Example: a 4-wide, 3-high source gives a 3-wide, 4-high result whose pixel (0, 0) reads
    // source (0, 2), the bottom-left corner.
    return turn(source, source.height(), source.width(),
                [oldHeight](int x, int y) { return QPoint(y, oldHeight - 1 - x); });
}

QImage RotateBitmap180(const QImage& source) {
    const int w = source.width();
    const int h = source.height();
    return turn(source, w, h, [w, h](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
}

QImage RotateBitmap270(const QImage& source) {
    const int oldWidth = source.width();
    // With the same 4x3 source, result pixel (0, 0) reads source (3, 0), the top-right corner.
    return turn(source, source.height(), source.width(),
                [oldWidth](int x, int y) { return QPoint(oldWidth - 1 - y, x); });
}
