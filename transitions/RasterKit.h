#pragma once

// The raster code every effect draws with; an effect includes this header and has all of it.
// Effects never use QPainter: these rules are written down so that every frame is exact and can
// be checked pixel by pixel.
//
// Pictures are QImage in Format_RGB32 with the top byte 0xFF, grey masks are Format_Grayscale8,
// 1-bit masks are BitMask. Rectangles are QRect with x() and y() the first column and row and
// x() + width(), y() + height() the first column and row outside; never use QRect::right() or
// QRect::bottom() here (they are inclusive). Everything clips to the target's bounds, so callers
// may pass shapes that reach outside it.
//
// The kit's parts, each a header and source pair in namespace lvraster:
//   RasterTypes    rectangles by their edges, opaque colours, 1-bit masks, clipping regions and
//                  the picture formats the copies and stretches take
//   RasterShapes   inks, spans, lines, polygons, ellipses and the rows of an ellipse
//   RasterCopy     copies and scrolls of pictures and grey masks
//   RasterStretch  nearest-neighbour stretches; the AVX2 version of its row is in
//                  RasterStretchAvx2.cpp, compiled for AVX2 on its own

#include "transitions/RasterCopy.h"
#include "transitions/RasterShapes.h"
#include "transitions/RasterStretch.h"
#include "transitions/RasterTypes.h"
