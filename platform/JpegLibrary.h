#pragma once

// libjpeg-turbo as the JPEG decoder and encoder use it: the error manager that turns the library's
// errors into a jump back with its message and a picture with missing data into an error, the
// limits a decode runs under, and the reads of a file's header both need.
//
// Every run of libjpeg calls that may fail lies between a setjmp on the error manager's jump and
// the last of those calls, in one function whose locals are all trivially destructible, so the
// longjmp of an error skips no destructor.
//
// Private to platform/: JpegDecode and JpegEncode. Any thread: each decompressor or compressor
// has an error manager of its own (a re-encode's two share one).

#include "platform/PictureDecoding.h"

#include <QByteArray>

#include <csetjmp>
#include <cstdio> // before jpeglib.h, which needs FILE

#include <jpeglib.h>

namespace lvjpeg {

// libjpeg's decompressor keeps whole-image coefficient buffers for progressive files (up to
// six bytes a pixel) and has no backing store: its working memory is held to the picture
// budget, beyond which the decompressor fails instead of allocating.
constexpr long kMaxDecoderMemory = static_cast<long>(kMaxPictureBytes);

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated; // the data ended or broke off before the last scan line
};

// The error manager's error_exit: keeps the library's message and jumps back.
void onError(j_common_ptr cinfo);
// Warnings: libjpeg fills a truncated picture with grey and calls that a warning. A picture
// with missing data is an error here; other warnings (stray bytes between markers, common in
// files from some cameras) are ignored.
void onMessage(j_common_ptr cinfo, int level);
// A decode's progress monitor: a file of more scans than real encoders write fails.
void onProgress(j_common_ptr cinfo);

// Whether bytes begin as a JPEG file does.
bool hasJpegStart(const QByteArray& bytes);
// Reads the header of the JPEG file in bytes, keeping its APP1 segments.
bool runReadHeader(const QByteArray& bytes, jpeg_decompress_struct& cinfo, ErrorManager& err);
// The orientation of the first Exif segment that jpeg_read_header kept (APP1 segments are kept
// whole, up to their 64 KiB).
int savedOrientation(const jpeg_decompress_struct& cinfo);
// Orientations 5 to 8 swap the picture's sides.
bool swapsSides(int orientation);

} // namespace lvjpeg
