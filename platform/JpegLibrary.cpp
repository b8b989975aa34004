// libjpeg's errors, warnings and header reads as the JPEG decoder and encoder take them.

#include "platform/JpegLibrary.h"

#include "platform/JpegDecode.h"

#include <cstring>

#include <jerror.h>

namespace lvjpeg {
namespace {

// A progressive file can hold any number of scans, each a full pass over the coefficients:
// thousands of tiny scans make a small file that takes minutes to decode. Real encoders write
// at most a few dozen.
constexpr int kMaxScans = 500;

bool isExifPayload(const jpeg_saved_marker_ptr marker) {
    return marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
           std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

} // namespace

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) {
        if (!err->truncated)
            (*cinfo->err->format_message)(cinfo, err->message);
        err->truncated = true;
    }
}

void onProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "JPEG file has more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

bool hasJpegStart(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

bool runReadHeader(const QByteArray& bytes, jpeg_decompress_struct& cinfo, ErrorManager& err) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    return true;
}

int savedOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (isExifPayload(m))
            return exifOrientation(QByteArray::fromRawData(reinterpret_cast<const char*>(m->data),
                                                           static_cast<qsizetype>(m->data_length)));
    return 1;
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace lvjpeg
