// Decoding JPEG files with libjpeg-turbo: scaled in the DCT domain, from bytes or a file read as
// the decoder goes, turned upright by their Exif orientation.

#include "platform/JpegDecode.h"

#include "platform/JpegCoefficients.h"
#include "platform/JpegLibrary.h"
#include "platform/JpegScanSource.h"
#include "platform/LargeBuffer.h"

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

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

// Everything between setjmp and the last libjpeg call lives in this function, whose locals are
// all trivially destructible, so the longjmp of an error skips no destructor.
bool runDecode(DecodeJob& job, jpeg_decompress_struct& cinfo, lvjpeg::ErrorManager& err) {
    jpeg_progress_mgr progress{};
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    lvjpeg::useCoefficientMemory(cinfo, job.coefficients);
    cinfo.mem->max_memory_to_use = lvjpeg::kMaxDecoderMemory;
    progress.progress_monitor = lvjpeg::onProgress;
    cinfo.progress = &progress;
    lvjpeg::useScanSource(cinfo, *job.source);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    if (auto tooBig = checkPictureSize(cinfo.image_width, cinfo.image_height)) {
        job.sizeError = *tooBig;
        return false;
    }
    job.full = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    job.orientation = lvjpeg::savedOrientation(cinfo);
    // The caller's sizes are the upright picture's; the decoder scales the stored one.
    const bool swap = lvjpeg::swapsSides(job.orientation);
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

DecodedPicture decode(DecodeJob& job) {
    jpeg_decompress_struct cinfo{};
    lvjpeg::ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = lvjpeg::onError;
    err.base.emit_message = lvjpeg::onMessage;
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
    decoded.fullSize = lvjpeg::swapsSides(job.orientation) ? job.full.transposed() : job.full;
    return decoded;
}

} // namespace

DecodedPicture decodeJpeg(const QByteArray& bytes, QSize atLeast) {
    return decodeJpeg(bytes, JpegDecodeOptions{atLeast, {}, nullptr});
}

DecodedPicture decodeJpeg(const QByteArray& bytes, const JpegDecodeOptions& options) {
    if (!lvjpeg::hasJpegStart(bytes))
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
    if (!lvjpeg::hasJpegStart(bytes))
        return {};
    jpeg_decompress_struct cinfo{};
    lvjpeg::ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = lvjpeg::onError;
    err.base.emit_message = lvjpeg::onMessage;
    const bool ok = lvjpeg::runReadHeader(bytes, cinfo, err);
    QSize size;
    if (ok) {
        size = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
        if (lvjpeg::swapsSides(lvjpeg::savedOrientation(cinfo)))
            size.transpose();
    }
    jpeg_destroy_decompress(&cinfo);
    return size;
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
    const bool swap = lvjpeg::swapsSides(orientation);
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
