#pragma once

// Picture decoding for the loader: which format a file holds, and the decoder for it.
//
// Decoders, chosen per format (never per file extension):
//   JPEG                                 libjpeg-turbo (JpegCodec), with DCT scaling on request
//   PNG, GIF, BMP/DIB/RLE, TIFF, ICO,
//   PBM/PGM/PPM                          Qt's image readers
//   WMF, PCX, SGI, PCD, PSD, FAX, CUT,
//   Targa                                ImageMagick with the coder named by us (MagickCodec)
//   Autodesk PIC/CEL, RLA/RPF, PSP,
//   Dr. Halo PAL                         our own decoders (OwnDecoders)
//
// Every result is within the picture limits of PictureDecoding.h: an opaque Format_RGB32 image,
// or Format_ARGB32_Premultiplied for a picture with transparent parts (PNG, GIF, ICO, TIFF and
// BMP alpha or transparent colours through Qt; Targa, PSD and the other ImageMagick kinds
// through their matte). Our own decoders lay transparency over white.
// Thread safety: all functions may be called from any thread at once.

#include "platform/PictureDecoding.h"

#include <QSize>

enum class PictureFormat {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Bmp, // also DIB and RLE: Windows bitmaps, run-length coded or not
    Tiff,
    Ico,
    Pnm, // PBM, PGM, PPM
    Wmf,
    Pcx,
    Sgi,
    Pcd,
    Psd,
    Psp,
    // Formats without a signature: found only when the picture kind names them.
    Fax,
    Cut,
    Targa,
    AutodeskCel,
    Rla,
    HaloPalette,
};

// The format whose signature starts the bytes, or Unknown. Formats without a signature are
// never returned.
PictureFormat detectPictureFormat(const QByteArray& bytes);

// True for the formats that detectPictureFormat cannot find.
bool hasNoSignature(PictureFormat format);

// Decodes bytes as the given format. NotRecognised only for formats without a signature whose
// header does not fit; a format with a signature fails with its decoder's message instead.
// atLeast is passed to the JPEG decoder (see decodeJpeg) and ignored by the others.
DecodedPicture decodePictureAs(const QByteArray& bytes, PictureFormat format, QSize atLeast = {});

// Content first: the format with the matching signature decodes the bytes. When none matches,
// withoutSignature (a format the picture kind names, or Unknown) gets them if its header fits.
DecodedPicture decodePicture(const QByteArray& bytes, PictureFormat withoutSignature = PictureFormat::Unknown,
                             QSize atLeast = {});
