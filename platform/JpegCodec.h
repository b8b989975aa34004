#pragma once

// JPEG decoding with libjpeg-turbo, straight into a Format_RGB32 image, and JPEG encoding of
// the pictures the program writes.
//
// Thread safety: every call has its own decompressor or compressor; calls may run in any thread
// at once. Decoding failures (corrupt or truncated data, a size beyond the picture limits) come
// back as a Failed result with libjpeg's message; nothing is thrown and no partial picture is
// returned.

#include "platform/PictureDecoding.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a JPEG held in bytes. When atLeast is valid, the decoder scales the picture down in
// the DCT domain by the largest factor n/8 (n = 1..8) that keeps both sides at least
// atLeast's, which skips most of the inverse transform and colour conversion; otherwise the
// picture comes at full size.
DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast = {});

// The size a JPEG's header gives, read without decoding; an empty size when bytes hold no JPEG
// header that can be read.
QSize jpegPictureSize(const QByteArray& bytes);

// The scale numerator (over 8) decodeJpeg uses for a picture of size full that must stay at
// least atLeast on both sides: 8 means full size.
int jpegScaleNumerator(QSize full, QSize atLeast);

// The quality pictures are written with unless a caller asks for another: the usual default
// of JPEG writers, a good picture at about a tenth of the raw size.
inline constexpr int kDefaultJpegQuality = 90;

// Encodes picture (any format; transparent parts are laid over white, as toOpaqueRgb32 does) as a
// baseline JPEG file with 4:2:0 chroma subsampling at quality 1..100 (clamped). Returns the
// file's bytes, or an empty array with error set (when given) for a null picture or a libjpeg
// failure.
QByteArray encodeJpeg(const QImage& picture, int quality = kDefaultJpegQuality, QString* error = nullptr);
