#pragma once

// JPEG decoding with libjpeg-turbo, straight into a Format_RGB32 image.
//
// Thread safety: every call has its own decompressor; calls may run in any thread at once.
// Failures (corrupt or truncated data, a size beyond the picture limits) come back as a Failed
// result with libjpeg's message; nothing is thrown and no partial picture is returned.

#include "platform/PictureDecoding.h"

#include <QSize>

// Decodes a JPEG held in bytes. When atLeast is valid, the decoder scales the picture down in
// the DCT domain by the largest factor n/8 (n = 1..8) that keeps both sides at least
// atLeast's, which skips most of the inverse transform and colour conversion; otherwise the
// picture comes at full size.
DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast = {});

// The scale numerator (over 8) decodeJpeg uses for a picture of size full that must stay at
// least atLeast on both sides: 8 means full size.
int jpegScaleNumerator(QSize full, QSize atLeast);
