#pragma once

// JPEG decoding with libjpeg-turbo, straight into a Format_RGB32 image: scaled down in the DCT
// domain where the caller needs less than the whole size, from bytes held whole or from a file
// read as the decoder goes.
//
// Orientation: cameras store a picture as the sensor saw it and say in the Exif data (APP1,
// tag 0x0112) how to turn or mirror it to be seen upright, as every picture viewer shows it.
// Decoding honours that tag: sizes and pixels are those of the upright picture.
//
// Thread safety: every call has its own decompressor; calls may run in any thread at once.
// Decoding failures (corrupt or truncated data, a size beyond the picture limits) come back as a
// Failed result with libjpeg's message; nothing is thrown and no partial picture is returned.

#include "platform/JpegMemoryBudget.h"
#include "platform/PictureDecoding.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

class QIODevice;

// What a decode may do besides decoding the whole picture at its own size.
struct JpegDecodeOptions {
    // When valid, the decoder scales the picture down in the DCT domain by the largest factor
    // n/8 (n = 1..8) that keeps both sides of part (the whole upright picture when part is
    // empty) at least atLeast's, which skips most of the inverse transform and colour
    // conversion; otherwise the picture comes at full size.
    QSize atLeast;
    // The part of the upright picture, in its own pixels, that the caller keeps (a crop); the
    // picture still comes whole. Only the part inside the picture counts; a part that misses it
    // counts as the whole picture.
    QRect part;
    // When given, the coefficient arrays come from this budget and go back to the system when
    // the decode ends; otherwise they come from blocks kept for the next picture (LargeBuffer.h).
    TJpegMemoryBudget* budget = nullptr;
};

// Decodes a JPEG held in bytes, turned upright by its Exif orientation, at full size or scaled
// down as atLeast asks (see JpegDecodeOptions).
DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast = {});
DecodedPicture decodeJpeg(const QByteArray& bytes, const JpegDecodeOptions& options);

// The same, read from device (a file, as a rule) from its current position as the decoder goes,
// a piece at a time, so that the file's bytes are never held whole: at most maxBytes bytes are
// read, and a file that ends before the picture does fails as truncated. A read error fails
// with the device's message.
DecodedPicture decodeJpeg(QIODevice& device, const JpegDecodeOptions& options, qint64 maxBytes);

// The size at least which a picture of size full must stay for its part (an empty part: the
// whole picture; only the part inside the picture counts) to stay at least atLeast on both
// sides: atLeast scaled by full over part, rounded up. An invalid size when atLeast is not valid.
QSize jpegLeastWholeSize(QSize full, QRect part, QSize atLeast);

// The size of the upright picture a JPEG's header gives, read without decoding; an empty size
// when bytes hold no JPEG header that can be read.
QSize jpegPictureSize(const QByteArray& bytes);

// The Exif orientation (1..8: 1 upright, 2 mirrored left to right, 3 turned half round,
// 4 mirrored top to bottom, 5 mirrored along the main diagonal, 6 to be turned a quarter
// clockwise, 7 mirrored along the other diagonal, 8 to be turned a quarter counter-clockwise)
// of the Exif data in an APP1 segment's payload (starting "Exif\0\0"); 1 when the payload holds
// no Exif data, no orientation, or one outside 1..8.
int exifOrientation(const QByteArray& app1);

// The picture turned and mirrored upright for an Exif orientation (1..8); other values leave
// it as it is. A null image when the memory for the turned copy cannot be had.
QImage orientedUpright(const QImage& picture, int orientation);

// The scale numerator (over 8) decodeJpeg uses for a picture of size full that must stay at
// least atLeast on both sides: 8 means full size.
int jpegScaleNumerator(QSize full, QSize atLeast);
