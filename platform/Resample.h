#pragma once

// Our own picture resampler: separable filters with fixed-point weights, so a given picture,
// size and filter always give the same pixels on every machine.
//
// Each output pixel i of a row of length dst taken from src source pixels is centred on the
// source position c = (i + 0.5) * src / dst - 0.5. The filter's weight for source pixel j is
// f((j - c) * s), where s = min(1, dst / src) widens the filter when shrinking; weights of
// pixels outside the picture are dropped and the rest normalised to 1 (in 16.16 fixed point,
// their sum exact). Red, green and blue are filtered; the result is opaque Format_RGB32.

#include <QImage>

enum class ResampleFilter {
    Box,      // f(t) = 1 for -0.5 <= t < 0.5: nearest pixel when enlarging, averaging when shrinking
    Triangle, // f(t) = max(0, 1 - |t|): linear interpolation, a tent average when shrinking
    Hermite,  // f(t) = 2|t|^3 - 3|t|^2 + 1 for |t| < 1: a smooth cubic of radius 1, no ringing
};

// The picture resampled to width x height (both at least 1). A null or empty picture gives a
// null image.
QImage resamplePicture(const QImage& picture, int width, int height, ResampleFilter filter);
