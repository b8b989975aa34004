#pragma once

#include "transitions/RasterTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

// Copies and scrolls of pictures (see RasterKit.h for the kit's rules), for RGB32 pictures and grey
// masks, source and target of one kind.
namespace lvraster {

// Copies `from` of src to `to` of dst. src and dst may be the same picture (overlaps are safe).
void copyRect(QImage& dst, QPoint to, const QImage& src, const QRect& from, const Clip& clip = {});
// Moves the pixels inside `area` by (dx, dy); what moves out of `area` is lost and the part no
// pixel moved into keeps its old pixels.
void scrollRect(QImage& image, const QRect& area, int dx, int dy);

} // namespace lvraster
