/*
 * Implements the shared decoder pieces: the size check against the picture budget, the conversions
 * that give a decoder's image its Format_RGB32 or premultiplied form, and ByteReader's
 * bounds-checked reads. Decoders call checkPictureSize before allocating with newOpaquePicture.
 * isPictureSizeError recognises the check's over-budget text by its kTooLarge prefix. Every
 * fixed-width ByteReader read goes through bytes(), so a short buffer yields 0 and a failed flag
 * that stays set, never a read outside the buffer.
 */
#include "platform/PictureDecoding.h"

#include <QPainter>

#include <cstring>

namespace {

// Both checkPictureSize and isPictureSizeError use this text: the over-budget message starts with
// it. Rewording it, or moving it away from the front of the message, stops that message from being
// recognised.
const QString kTooLarge = QStringLiteral("The picture is too large");

} // namespace

std::optional<QString> checkPictureSize(std::int64_t width, std::int64_t height) {
    // A header claiming 0 x 10 gets the "no pixels" text, which isPictureSizeError does not match,
    // so it is reported as a plain failure rather than as over budget.
    if (width <= 0 || height <= 0)
        return QStringLiteral("The picture has no pixels (%1 x %2)").arg(width).arg(height);
    // Each side is checked first, so the product cannot overflow.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        return QStringLiteral("%1 (%2 x %3 pixels; at most %4 pixels on a side and %5 MB of pixels "
                              "are loaded)")
            .arg(kTooLarge)
            .arg(width)
            .arg(height)
            .arg(kMaxPictureSide)
            .arg(kMaxPictureBytes >> 20);
    return std::nullopt;
}

bool isPictureSizeError(const QString& error) {
    return error.startsWith(kTooLarge);
}

QImage newOpaquePicture(int width, int height) {
    // The fill writes 0xFFFFFFFF, opaque white, into every pixel. A null image from a failed
    // allocation is returned unfilled, so callers must check isNull.
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(0xFFFFFFFFu);
    return image;
}

QImage toOpaqueRgb32(const QImage& image) {
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Drawing the image onto the white picture composites it over white. A fully transparent pixel
    // ends up white, and a half-transparent one is blended halfway toward white.
    QImage result = newOpaquePicture(image.width(), image.height());
    if (result.isNull())
        return {};
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

namespace {

// Reads the scan lines as QRgb words, so the image must already be 32-bit ARGB. It stops at the
// first pixel whose alpha is below 255.
bool everyPixelOpaque(const QImage& premultiplied) {
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

QImage keepingTransparency(const QImage& image) {
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Converting first means the alpha scan and the returned image share one format, so a result
    // with transparency needs no second conversion.
    QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return {};
    if (everyPixelOpaque(premultiplied)) // an alpha channel that is never used
        return premultiplied.convertToFormat(QImage::Format_RGB32);
    return premultiplied;
}

bool ByteReader::seek(std::int64_t offset) {
    // A bad offset moves the reader to the end and marks it failed, so every later read also
    // fails. Seeking exactly to size_ is allowed and leaves nothing to read.
    if (offset < 0 || offset > size_) {
        failed_ = true;
        pos_ = size_;
        return false;
    }
    pos_ = offset;
    return true;
}

const std::uint8_t* ByteReader::bytes(std::int64_t count) {
    // Negative counts fail too, so a length from a header that has gone negative cannot move the
    // position backwards.
    if (count < 0 || count > remaining()) {
        failed_ = true;
        pos_ = size_;
        return nullptr;
    }
    const std::uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
}

std::uint8_t ByteReader::u8() {
    const std::uint8_t* p = bytes(1);
    return p ? p[0] : 0;
}

std::uint16_t ByteReader::u16le() {
    const std::uint8_t* p = bytes(2);
    // The value is assembled byte by byte, whatever the host's byte order: bytes 0x34 0x12 give
    // 0x1234.
    return p ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : 0;
}

std::uint32_t ByteReader::u32le() {
    const std::uint8_t* p = bytes(4);
    return p ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                std::uint32_t{p[3]} << 24)
             : 0;
}

std::uint16_t ByteReader::u16be() {
    const std::uint8_t* p = bytes(2);
    return p ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : 0;
}

std::uint32_t ByteReader::u32be() {
    const std::uint8_t* p = bytes(4);
    return p ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
                std::uint32_t{p[3]})
             : 0;
}

double ByteReader::f64le() {
    const std::uint8_t* p = bytes(8);
    if (!p)
        return 0.0;
    std::uint64_t bits = 0;
    // The pattern is built from p[7] down, so the last byte lands in the top bits. memcpy then
    // reinterprets the bits as a double.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
