#pragma once

// The picture kinds read through ImageMagick (Magick++). We always name the coder ourselves:
// ImageMagick never sees a file name or extension and never guesses a format, and a security
// policy of our own lets it run only the coders below (its "RGB", "PAL" and "RLE" coders are
// other formats than ours of those names).
//
// Thread safety: ImageMagick is set up once, on the first call; calls may then run in any
// thread. Limits: ImageMagick's resource limits are set to the picture budget of
// PictureDecoding.h, with no disk cache, and every claimed size is checked from the header
// (ImageMagick's ping) before the pixels are read.

#include "platform/PictureDecoding.h"

enum class MagickCoder {
    Pcx,   // ZSoft Paintbrush (PCX, PCC)
    Cut,   // Dr. Halo CUT
    Sgi,   // Silicon Graphics (SGI, BW, RGB)
    Pcd,   // Kodak Photo CD
    Psd,   // Photoshop (PSD, PDD)
    Fax,   // raw Group 3 fax
    Wmf,   // Windows metafile
    Targa, // Truevision Targa (TGA, VST, ICB, VDA, WIN)
};

// Decodes bytes with the named coder. A coder that rejects the bytes gives Failed with
// ImageMagick's reason.
DecodedPicture decodeWithMagick(const QByteArray& bytes, MagickCoder coder);
