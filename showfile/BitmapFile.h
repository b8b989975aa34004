#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Windows bitmap file images, as show files carry their thumbnails: a 14-byte file header, an
// info header, then the pixels.

// The largest side a stored thumbnail may have. Thumbnails are 60 to 120 pixels square; the
// limit keeps a damaged header from asking for a huge picture.
inline constexpr int kMaxBitmapFileSide = 1024;

// A 24-bit bottom-up bitmap file image of picture (a 40-byte info header, rows padded to four
// bytes, resolution fields 0). A null picture gives an empty array.
QByteArray WriteBitmapFile(const QImage& picture);

// The length of that image (0 for a null picture), and the image written into that many bytes
// at destination, for a writer that makes room for it in place.
qsizetype BitmapFileSize(const QImage& picture);
void WriteBitmapFileTo(const QImage& picture, char* destination);

// The picture of a bitmap file image as an opaque Format_RGB32 image. The headers are checked
// against the bytes before any decoding: a damaged or oversized image gives a null image and
// the reason in error.
QImage ReadBitmapFile(const QByteArray& bytes, QString& error);
