#pragma once

// JPEG decoding and encoding with libjpeg-turbo: the header the rest of the program includes.
// Decoding (scaled in the DCT domain, from bytes or a file read as it goes, turned upright by the
// Exif orientation) is in JpegDecode.h, encoding and re-encoding at a quality in JpegEncode.h,
// and the working memory that decodes on several threads share in JpegMemoryBudget.h. Behind
// them, private to platform/: libjpeg's errors and header reads (JpegLibrary.h), the decoder's
// input (JpegScanSource.h) and its coefficient arrays (JpegCoefficients.h).

#include "platform/JpegDecode.h"
#include "platform/JpegEncode.h"
#include "platform/JpegMemoryBudget.h"
