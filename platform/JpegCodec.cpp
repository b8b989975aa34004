#include "platform/JpegCodec.h"

#include "platform/JpegCoefficients.h"
#include "platform/JpegScanSource.h"
#include "platform/LargeBuffer.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <QIODevice>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// A progressive file can hold any number of scans, each a full pass over the coefficients:
// thousands of tiny scans make a small file that takes minutes to decode. Real encoders write
// at most a few dozen.
constexpr int kMaxScans = 500;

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

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings: libjpeg fills a truncated picture with grey and calls that a warning. A picture
// with missing data is an error here; other warnings (stray bytes between markers, common in
// files from some cameras) are ignored.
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

// Adobe writes CMYK JPEGs with inverted samples; others store them plainly.
QRgb cmykToRgb(const JSAMPLE* p, bool inverted) {
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

struct DecodeJob {
    lvjpeg::ScanSource* source = nullptr;
    JpegDecodeOptions options; // atLeast and part upright
    QSize full;                // as stored
    int orientation = 1;
    QImage image; // as stored
    QString sizeError;
    std::vector<JSAMPLE> cmykRow;
    lvjpeg::CoefficientMemory coefficients;
};

bool isExifPayload(const jpeg_saved_marker_ptr marker) {
    return marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
           std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

// The orientation of the first Exif segment that jpeg_read_header kept (APP1 segments are kept
// whole, up to their 64 KiB).
int savedOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (isExifPayload(m))
            return exifOrientation(QByteArray::fromRawData(reinterpret_cast<const char*>(m->data),
                                                           static_cast<qsizetype>(m->data_length)));
    return 1;
}

// Orientations 5 to 8 swap the picture's sides.
bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Everything between setjmp and the last libjpeg call lives in this function, whose locals are
// all trivially destructible, so the longjmp of an error skips no destructor.
bool runDecode(DecodeJob& job, jpeg_decompress_struct& cinfo, ErrorManager& err) {
    jpeg_progress_mgr progress{};
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    lvjpeg::useCoefficientMemory(cinfo, job.coefficients);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = onProgress;
    cinfo.progress = &progress;
    lvjpeg::useScanSource(cinfo, *job.source);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    if (auto tooBig = checkPictureSize(cinfo.image_width, cinfo.image_height)) {
        job.sizeError = *tooBig;
        return false;
    }
    job.full = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    job.orientation = savedOrientation(cinfo);
    // The caller's sizes are the upright picture's; the decoder scales the stored one.
    const bool swap = swapsSides(job.orientation);
    const QSize wholeAtLeast =
        jpegLeastWholeSize(swap ? job.full.transposed() : job.full, job.options.part, job.options.atLeast);
    const QSize storedAtLeast = swap ? wholeAtLeast.transposed() : wholeAtLeast;
    cinfo.scale_num = static_cast<unsigned>(jpegScaleNumerator(job.full, storedAtLeast));
    cinfo.scale_denom = 8;
    // Guessed coefficients would make the pixels depend on the scans there are (ScanSource); a
    // complete file has none to guess.
    cinfo.do_block_smoothing = FALSE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg-turbo writes B, G, R and 0xFF: the memory layout of Format_RGB32.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    lvjpeg::leaveOutUnusedScans(cinfo, *job.source);
    jpeg_start_decompress(&cinfo);
    // Decoded straight into the picture the caller keeps.
    job.image = newLargeImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                              QImage::Format_RGB32);
    if (job.image.isNull()) {
        job.sizeError = QStringLiteral("Not enough memory for a %1 x %2 picture")
                            .arg(cinfo.output_width)
                            .arg(cinfo.output_height);
        jpeg_abort_decompress(&cinfo);
        return false;
    }
    if (cmyk)
        job.cmykRow.resize(std::size_t{cinfo.output_width} * 4);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (cmyk) {
            JSAMPROW row = job.cmykRow.data();
            jpeg_read_scanlines(&cinfo, &row, 1);
            auto* out = reinterpret_cast<QRgb*>(job.image.scanLine(y));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
                out[x] = cmykToRgb(row + 4 * x, inverted);
        } else {
            JSAMPROW row = job.image.scanLine(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// As runDecode, up to the header.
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

bool hasJpegStart(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

struct EncodeJob {
    const QImage* picture; // Format_RGB32
    int quality;
    unsigned char* output; // malloc'ed by libjpeg's memory destination
    unsigned long outputSize;
};

// As runDecode: the locals between setjmp and the last libjpeg call are trivially destructible.
bool runEncode(EncodeJob& job, jpeg_compress_struct& cinfo, ErrorManager& err) {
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
bool runRecode(RecodeJob& job, jpeg_decompress_struct& in, jpeg_compress_struct& out, ErrorManager& err) {
    jpeg_progress_mgr progress{};
    JSAMPROW rows[kStripeRows];
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&in);
    lvjpeg::useCoefficientMemory(in, job.coefficients);
    in.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = onProgress;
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
    if (savedOrientation(in) != 1 || (!grey && in.jpeg_color_space != JCS_YCbCr)) {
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
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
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
    if (!hasJpegStart(bytes))
        return fail(QStringLiteral("JPEG error: not a JPEG file"));
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    ErrorManager err{};
    in.err = jpeg_std_error(&err.base);
    out.err = in.err;
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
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
    if (!hasJpegStart(bytes))
        return 0;
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
    std::array<unsigned, DCTSIZE2> table{};
    bool found = false;
    if (runReadHeader(bytes, cinfo, err) && cinfo.quant_tbl_ptrs[0]) {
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

int jpegScaleNumerator(QSize full, QSize atLeast) {
    if (!atLeast.isValid() || atLeast.isEmpty())
        return 8;
    for (int n = 1; n < 8; ++n) {
        // libjpeg rounds the scaled size up.
        const qint64 w = (qint64{full.width()} * n + 7) / 8;
        const qint64 h = (qint64{full.height()} * n + 7) / 8;
        if (w >= atLeast.width() && h >= atLeast.height())
            return n;
    }
    return 8;
}

QSize jpegPictureSize(const QByteArray& bytes) {
    if (!hasJpegStart(bytes))
        return {};
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
    const bool ok = runReadHeader(bytes, cinfo, err);
    QSize size;
    if (ok) {
        size = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
        if (swapsSides(savedOrientation(cinfo)))
            size.transpose();
    }
    jpeg_destroy_decompress(&cinfo);
    return size;
}

namespace {

DecodedPicture decode(DecodeJob& job) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
    job.coefficients.budget = job.options.budget;
    const bool ok = runDecode(job, cinfo, err);
    jpeg_destroy_decompress(&cinfo);
    if (!job.sizeError.isEmpty())
        return DecodedPicture::failed(job.sizeError);
    if (!ok)
        return DecodedPicture::failed(
            QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(err.message)));
    if (err.truncated)
        return DecodedPicture::failed(
            QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(err.message)));
    QImage upright = orientedUpright(job.image, job.orientation);
    job.image = QImage(); // the stored picture's memory goes back before the result is used
    if (upright.isNull())
        return DecodedPicture::failed(QStringLiteral("Not enough memory to turn a %1 x %2 picture upright")
                                          .arg(job.full.width())
                                          .arg(job.full.height()));
    DecodedPicture decoded = DecodedPicture::loaded(std::move(upright));
    decoded.fullSize = swapsSides(job.orientation) ? job.full.transposed() : job.full;
    return decoded;
}

} // namespace

DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast) {
    return decodeJpeg(bytes, JpegDecodeOptions{atLeast, {}, nullptr});
}

DecodedPicture decodeJpeg(const QByteArray& bytes, const JpegDecodeOptions& options) {
    if (!hasJpegStart(bytes))
        return DecodedPicture::failed(QStringLiteral("JPEG error: not a JPEG file"));
    lvjpeg::ScanSource source;
    source.bytes = &bytes;
    DecodeJob job;
    job.source = &source;
    job.options = options;
    return decode(job);
}

DecodedPicture decodeJpeg(QIODevice& device, const JpegDecodeOptions& options, qint64 maxBytes) {
    char start[2] = {};
    if (device.peek(start, 2) != 2 || static_cast<unsigned char>(start[0]) != 0xFF ||
        static_cast<unsigned char>(start[1]) != 0xD8)
        return DecodedPicture::failed(QStringLiteral("JPEG error: not a JPEG file"));
    lvjpeg::ScanSource source;
    source.device = &device;
    source.left = std::max<qint64>(maxBytes, 0);
    source.raw.resize(lvjpeg::kSourcePieceBytes);
    DecodeJob job;
    job.source = &source;
    job.options = options;
    DecodedPicture decoded = decode(job);
    if (source.readFailed)
        return DecodedPicture::failed(
            QStringLiteral("The file could not be read: %1").arg(device.errorString()));
    return decoded;
}

QSize jpegLeastWholeSize(QSize full, QRect part, QSize atLeast) {
    if (!atLeast.isValid() || atLeast.isEmpty())
        return {};
    const QRect inside = part.intersected(QRect(QPoint(0, 0), full));
    if (inside.isEmpty())
        return atLeast;
    const auto scaled = [](int least, int whole, int kept) {
        return static_cast<int>(std::min<qint64>((qint64{least} * whole + kept - 1) / kept, whole));
    };
    return QSize(scaled(atLeast.width(), full.width(), inside.width()),
                 scaled(atLeast.height(), full.height(), inside.height()));
}

int exifOrientation(const QByteArray& app1) {
    if (!app1.startsWith(QByteArray("Exif\0\0", 6)))
        return 1;
    // The Exif data is a TIFF file: a byte-order mark, 42, the offset of the first directory
    // (offsets count from the mark), then that directory's 12-byte entries: tag, type, count
    // and the value itself when it fits in four bytes.
    ByteReader r(app1, 6);
    const std::uint16_t mark = r.u16le();
    const bool little = mark == 0x4949; // "II"
    if (!little && mark != 0x4D4D)      // "MM"
        return 1;
    auto u16 = [&] { return little ? r.u16le() : r.u16be(); };
    auto u32 = [&] { return little ? r.u32le() : r.u32be(); };
    if (u16() != 42)
        return 1;
    const std::uint32_t directory = u32();
    if (r.failed() || !r.seek(6 + std::int64_t{directory}))
        return 1;
    constexpr std::uint16_t kOrientationTag = 0x0112;
    constexpr std::uint16_t kShortType = 3;
    const int entries = u16();
    for (int i = 0; i < entries && !r.failed(); ++i) {
        const std::uint16_t tag = u16(), type = u16();
        const std::uint32_t count = u32();
        const std::uint16_t value = u16();
        r.skip(2);
        if (!r.failed() && tag == kOrientationTag)
            return type == kShortType && count >= 1 && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

QImage orientedUpright(const QImage& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.isNull())
        return picture;
    const QImage source = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    const bool swap = swapsSides(orientation);
    QImage result = newLargeImage(swap ? h : w, swap ? w : h, source.format());
    if (result.isNull())
        return {};
    // Where pixel (x, y) of the upright picture lies in the stored one.
    auto from = [&](int x, int y) -> QPoint {
        switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        default: // 8
            return {w - 1 - y, x};
        }
    };
    // In tiles, so that the columns a quarter turn reads stay in the cache.
    constexpr int kTile = 64;
    const auto* bits = reinterpret_cast<const QRgb*>(source.constBits());
    const qsizetype stride = source.bytesPerLine() / 4;
    for (int ty = 0; ty < result.height(); ty += kTile)
        for (int tx = 0; tx < result.width(); tx += kTile)
            for (int y = ty; y < std::min(ty + kTile, result.height()); ++y) {
                auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
                for (int x = tx; x < std::min(tx + kTile, result.width()); ++x) {
                    const QPoint p = from(x, y);
                    out[x] = bits[p.y() * stride + p.x()];
                }
            }
    return result;
}
