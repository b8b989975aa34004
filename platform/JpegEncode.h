#pragma once

// JPEG encoding with libjpeg-turbo of the pictures the program writes, re-encoding of JPEG files
// at another quality, and the quality a file was written with.
//
// Thread safety: every call has its own compressor and decompressor; calls may run in any thread
// at once. Failures come back as an empty array with libjpeg's message; nothing is thrown.

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes the picture a JPEG file shows again at quality 1..100 (clamped), as encodeJpeg would
// encode the decoded picture, and returns the new file's bytes; an empty array with error set
// (when given) for what decodeJpeg or encodeJpeg refuses. A picture stored upright in YCbCr or
// grey (nearly every file) goes from the decoder to the encoder a few rows at a time, in its own
// colour space: no whole picture is held and no conversion to RGB and back is made, and a grey
// picture stays grey. Others (turned by their Exif orientation, RGB, CMYK) go through the whole
// upright picture. The Exif and other extra data of the file are not kept.
QByteArray recodeJpeg(const QByteArray& bytes, int quality, QString* error = nullptr);

// The quality (1..100) a JPEG file was written with, read back from its quantisation tables:
// the quality whose scaled standard luminance table lies nearest to the file's own table (the
// file states no quality; writers that follow libjpeg's scaling give their quality back
// exactly, others the nearest). 0 when bytes hold no JPEG header with a luminance table.
int jpegQuality(const QByteArray& bytes);

// The quality pictures are written with unless a caller asks for another: the usual default
// of JPEG writers, a good picture at about a tenth of the raw size.
inline constexpr int kDefaultJpegQuality = 90;

// Encodes picture (any format; transparent parts are laid over white, as toOpaqueRgb32 does) as a
// baseline JPEG file with 4:2:0 chroma subsampling at quality 1..100 (clamped). Returns the
// file's bytes, or an empty array with error set (when given) for a null picture or a libjpeg
// failure.
QByteArray encodeJpeg(const QImage& picture, int quality = kDefaultJpegQuality, QString* error = nullptr);
