#pragma once

// Decoders of our own for the picture kinds no library on the system reads. Each takes the
// whole file in memory, checks every length and offset against it, and enforces the picture
// limits of PictureDecoding.h before it allocates pixels. The formats are written down beside
// each decoder in OwnDecoders.cpp.
//
// Each decoder first checks whether the bytes look like its format (NotRecognised when not;
// these formats have weak or no signatures), then decodes (Failed with a reason when the data
// is corrupt or truncated).

#include "platform/PictureDecoding.h"

// Autodesk Animator PIC and CEL (the 0x9119 format of Animator 1).
DecodedPicture decodeAutodeskCel(const QByteArray& bytes);

// Wavefront RLA and its 3ds max extension RPF, 8 bits a channel.
DecodedPicture decodeRla(const QByteArray& bytes);

// Paint Shop Pro images (file format versions 3 to 6 of the block format).
DecodedPicture decodePsp(const QByteArray& bytes);

// Dr. Halo PAL palettes, drawn as a grid of colour swatches.
DecodedPicture decodeHaloPalette(const QByteArray& bytes);

// The swatch grid a palette is drawn as: 16 swatches of 16 x 16 pixels in a row, as many rows
// as the colours need.
inline constexpr int kSwatchSide = 16;
inline constexpr int kSwatchesPerRow = 16;
