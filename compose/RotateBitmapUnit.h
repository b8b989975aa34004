#pragma once

#include <QImage>

// The three turns of a slide's picture. Each returns a new image and leaves the source alone;
// a null source gives a null image. A source without an alpha channel gives an opaque
// Format_RGB32 image (only the colour of each pixel is copied); one with an alpha channel gives
// Format_ARGB32_Premultiplied, so a transparent picture stays transparent when turned.
// Coordinates are top-down: (0, 0) is the top-left pixel.

// A quarter turn clockwise: pixel (x, y) of the result is source pixel (y, height - 1 - x).
QImage RotateBitmap90(const QImage& source);
// A half turn: pixel (width - 1 - x, height - 1 - y) of the result is source pixel (x, y).
QImage RotateBitmap180(const QImage& source);
// A quarter turn counter-clockwise: pixel (x, y) of the result is source pixel (width - 1 - y, x).
QImage RotateBitmap270(const QImage& source);
