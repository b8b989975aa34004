// Encoding pictures as JPEG files with libjpeg-turbo, re-encoding files at another quality, and
// reading back the quality a file was written with.

#include "platform/JpegEncode.h"

#include "platform/JpegCoefficients.h"
#include "platform/JpegDecode.h"
#include "platform/JpegLibrary.h"
#include "platform/PictureDecoding.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

struct EncodeJob {
    const QImage* picture; // Format_RGB32
    int quality;
    unsigned char* output; // malloc'ed by libjpeg's memory destination
    unsigned long outputSize;
};

// As runDecode: the locals between setjmp and the last libjpeg call are trivially destructible.
bool runEncode(EncodeJob& job, jpeg_compress_struct& cinfo, lvjpeg::ErrorManager& err) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.output, &job.outputSize);
    cinfo.image_width = static_cast<JDIMENSION>(job.picture->width());
    cinfo.image_height = static_cast<JDIMENSION>(job.picture->height());
    // Format_RGB32 lies in memory as B, G, R, X.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg does not write through the row pointer.
        JSAMPROW row =
            const_cast<JSAMPROW>(job.picture->constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Re-encoding without the whole picture: rows go from the decoder to the encoder a stripe at a
// time, in the file's own colour space (YCbCr or grey), so nothing is converted to RGB and back
// and the stripe stays in the cache.
struct RecodeJob {
    const QByteArray* bytes;
    int quality;
    unsigned char* output; // malloc'ed by libjpeg's memory destination
    unsigned long outputSize;
    QString sizeError;
    bool needsWholePicture = false; // turned by its Exif data, or in a colour space kept as RGB
    std::vector<JSAMPLE> stripe;
    lvjpeg::CoefficientMemory coefficients;
};

constexpr int kStripeRows = 16;

// As runDecode: the locals between setjmp and the last libjpeg call are trivially destructible.
// Both structures share one error manager, so an error in either lands here.
bool runRecode(RecodeJob& job, jpeg_decompress_struct& in, jpeg_compress_struct& out,
               lvjpeg::ErrorManager& err) {
    jpeg_progress_mgr progress{};
    JSAMPROW rows[kStripeRows];
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&in);
    lvjpeg::useCoefficientMemory(in, job.coefficients);
    in.mem->max_memory_to_use = lvjpeg::kMaxDecoderMemory;
    progress.progress_monitor = lvjpeg::onProgress;
    in.progress = &progress;
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(job.bytes->constData()),
                 static_cast<unsigned long>(job.bytes->size()));
    jpeg_save_markers(&in, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&in, TRUE);
    if (auto tooBig = checkPictureSize(in.image_width, in.image_height)) {
        job.sizeError = *tooBig;
        return false;
    }
    const bool grey = in.jpeg_color_space == JCS_GRAYSCALE;
    if (lvjpeg::savedOrientation(in) != 1 || (!grey && in.jpeg_color_space != JCS_YCbCr)) {
        job.needsWholePicture = true;
        return true;
    }
    in.out_color_space = in.jpeg_color_space;
    jpeg_start_decompress(&in);
    jpeg_create_compress(&out);
    jpeg_mem_dest(&out, &job.output, &job.outputSize);
    out.image_width = in.output_width;
    out.image_height = in.output_height;
    out.input_components = in.output_components;
    out.in_color_space = in.out_color_space;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, job.quality, TRUE);
    jpeg_start_compress(&out, TRUE);
    const std::size_t rowBytes =
        std::size_t{in.output_width} * static_cast<std::size_t>(in.output_components);
    job.stripe.resize(rowBytes * kStripeRows);
    for (int i = 0; i < kStripeRows; ++i)
        rows[i] = job.stripe.data() + rowBytes * static_cast<std::size_t>(i);
    while (in.output_scanline < in.output_height) {
        const JDIMENSION read = jpeg_read_scanlines(&in, rows, kStripeRows);
        if (read == 0)
            break;
        jpeg_write_scanlines(&out, rows, read);
    }
    jpeg_finish_decompress(&in);
    jpeg_finish_compress(&out);
    return true;
}

} // namespace

QByteArray encodeJpeg(const QImage& picture, int quality, QString* error) {
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("JPEG error: no picture to write");
        return {};
    }
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : toOpaqueRgb32(picture);
    jpeg_compress_struct cinfo{};
    lvjpeg::ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = lvjpeg::onError;
    EncodeJob job{&rgb, std::clamp(quality, 1, 100), nullptr, 0};
    const bool ok = runEncode(job, cinfo, err);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes;
    if (ok && job.output)
        bytes = QByteArray(reinterpret_cast<const char*>(job.output), static_cast<qsizetype>(job.outputSize));
    std::free(job.output);
    if (!ok && error)
        *error = QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(err.message));
    return bytes;
}

QByteArray recodeJpeg(const QByteArray& bytes, int quality, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    if (!lvjpeg::hasJpegStart(bytes))
        return fail(QStringLiteral("JPEG error: not a JPEG file"));
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    lvjpeg::ErrorManager err{};
    in.err = jpeg_std_error(&err.base);
    out.err = in.err;
    err.base.error_exit = lvjpeg::onError;
    err.base.emit_message = lvjpeg::onMessage;
    RecodeJob job{&bytes, std::clamp(quality, 1, 100), nullptr, 0, {}, false, {}, {}};
    const bool ok = runRecode(job, in, out, err);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    QByteArray result;
    if (ok && !job.needsWholePicture && !err.truncated && job.output)
        result =
            QByteArray(reinterpret_cast<const char*>(job.output), static_cast<qsizetype>(job.outputSize));
    std::free(job.output);
    if (!job.sizeError.isEmpty())
        return fail(job.sizeError);
    if (!ok || err.truncated)
        return fail(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(err.message)));
    if (!job.needsWholePicture)
        return result;
    // Turned by its Exif data, or kept as RGB or CMYK: through the whole picture.
    const DecodedPicture decoded = decodeJpeg(bytes);
    if (!decoded.isLoaded())
        return fail(decoded.error);
    return encodeJpeg(decoded.image, quality, error);
}

int jpegQuality(const QByteArray& bytes) {
    if (!lvjpeg::hasJpegStart(bytes))
        return 0;
    jpeg_decompress_struct cinfo{};
    lvjpeg::ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = lvjpeg::onError;
    err.base.emit_message = lvjpeg::onMessage;
    std::array<unsigned, DCTSIZE2> table{};
    bool found = false;
    if (lvjpeg::runReadHeader(bytes, cinfo, err) && cinfo.quant_tbl_ptrs[0]) {
        std::copy_n(cinfo.quant_tbl_ptrs[0]->quantval, DCTSIZE2, table.begin());
        found = true;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!found)
        return 0;
    // libjpeg's standard luminance table (natural order, as quantval holds it) and its scaling
    // by quality, limited to 1..255 as baseline files need.
    static constexpr unsigned kStandard[DCTSIZE2] = {
        16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
        69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    // From the top, so that of qualities giving one table the highest is taken.
    for (int quality = 100; quality >= 1; --quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long distance = 0;
        for (int i = 0; i < DCTSIZE2; ++i) {
            const long value = std::clamp((kStandard[i] * scale + 50) / 100, 1L, 255L);
            distance += std::labs(value - static_cast<long>(table[static_cast<std::size_t>(i)]));
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}
