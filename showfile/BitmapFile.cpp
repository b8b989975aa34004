#include "showfile/BitmapFile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

void put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The first bytes of an image, zero-padded: every header field this file reads lies in them, so
// reading a field never depends on how long the image is.
class THeaderBytes {
public:
    explicit THeaderBytes(const QByteArray& bytes) {
        std::memcpy(b_.data(), bytes.constData(), std::min<std::size_t>(b_.size(), bytes.size()));
    }
    std::uint32_t u32(int at) const {
        return static_cast<std::uint32_t>(b_[at]) | (static_cast<std::uint32_t>(b_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(b_[at + 3]) << 24);
    }
    std::uint16_t u16(int at) const { return static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8)); }

private:
    std::array<unsigned char, 64> b_{};
};

// The header facts that decide how many bytes the pixels take; the reason when they cannot be
// right.
QString checkHeaders(const QByteArray& bytes) {
    const THeaderBytes h(bytes);
    if (bytes.size() < kFileHeaderSize + 12 || h.u16(0) != 0x4D42) // "BM"
        return QStringLiteral("not a bitmap file image");
    const std::uint32_t pixelOffset = h.u32(10);
    const std::uint32_t infoSize = h.u32(14);
    if (infoSize < 12 || infoSize > 124 ||
        kFileHeaderSize + infoSize > static_cast<std::uint32_t>(bytes.size()))
        return QStringLiteral("a damaged bitmap header");

    std::int64_t width, height;
    int bits;
    std::uint32_t compression = 0;
    if (infoSize == 12) { // the old core header: 16-bit sizes
        width = h.u16(18);
        height = static_cast<std::int16_t>(h.u16(20));
        bits = h.u16(24);
    } else {
        if (infoSize < 16)
            return QStringLiteral("a damaged bitmap header");
        width = static_cast<std::int32_t>(h.u32(18));
        height = static_cast<std::int32_t>(h.u32(22));
        bits = infoSize >= 16 ? h.u16(28) : 0;
        compression = infoSize >= 20 ? h.u32(30) : 0;
    }
    height = std::llabs(height);
    if (width < 1 || height < 1 || width > kMaxBitmapFileSide || height > kMaxBitmapFileSide)
        return QStringLiteral("a bitmap of %1 x %2 pixels").arg(width).arg(height);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QStringLiteral("a bitmap of %1 bits per pixel").arg(bits);
    if (pixelOffset > static_cast<std::uint32_t>(bytes.size()))
        return QStringLiteral("bitmap pixels outside the image");
    // Uncompressed pixels must all be there; compressed ones are bounded by the picture size.
    if (compression == 0 || compression == 3) {
        const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
        if (pixelOffset + rowBytes * height > bytes.size())
            return QStringLiteral("a bitmap cut short");
    } else if (compression != 1 && compression != 2) {
        return QStringLiteral("a bitmap compressed in a way show files do not use");
    }
    return {};
}

// The common case, and the one this program writes: an uncompressed 24- or 32-bit image with a
// 40-byte (or larger) info header, already checked to hold all its rows. Decoded directly,
// without a reader object per thumbnail.
QImage readTrueColour(const QByteArray& bytes) {
    const THeaderBytes h(bytes);
    const std::uint32_t infoSize = h.u32(14);
    if (infoSize < kInfoHeaderSize || h.u32(30) != 0)
        return {};
    const int bits = h.u16(28);
    if (bits != 24 && bits != 32)
        return {};
    const int width = static_cast<std::int32_t>(h.u32(18));
    const int storedHeight = static_cast<std::int32_t>(h.u32(22));
    const int height = std::abs(storedHeight);
    const int step = bits / 8;
    const qsizetype rowBytes = (qsizetype(width) * bits + 31) / 32 * 4;
    const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.constData()) + h.u32(10);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const unsigned char* src = pixels + (storedHeight > 0 ? height - 1 - y : y) * rowBytes;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += step)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

} // namespace

QByteArray WriteBitmapFile(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const int pixelBytes = rowBytes * h;
    QByteArray out(kFileHeaderSize + kInfoHeaderSize + pixelBytes, '\0');
    char* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<std::uint32_t>(out.size()));
    put32(p + 10, kFileHeaderSize + kInfoHeaderSize);
    char* info = p + kFileHeaderSize;
    put32(info, kInfoHeaderSize);
    put32(info + 4, static_cast<std::uint32_t>(w));
    put32(info + 8, static_cast<std::uint32_t>(h)); // positive: bottom-up rows
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, static_cast<std::uint32_t>(pixelBytes));
    char* pixels = info + kInfoHeaderSize;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - y));
        char* row = pixels + static_cast<qsizetype>(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<char>(qBlue(src[x]));
            row[3 * x + 1] = static_cast<char>(qGreen(src[x]));
            row[3 * x + 2] = static_cast<char>(qRed(src[x]));
        }
    }
    return out;
}

QImage ReadBitmapFile(const QByteArray& bytes, QString& error) {
    error = checkHeaders(bytes);
    if (!error.isEmpty())
        return {};
    if (QImage image = readTrueColour(bytes); !image.isNull())
        return image;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        error = QStringLiteral("a bitmap that cannot be decoded");
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}
