#include "showfile/BitmapFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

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

// Stored rows into opaque pixels, a whole row at a time: the fixed strides let the compiler
// turn each loop into vector code (a show of thousands of slides has millions of these pixels).
// A 24-bit row is blue, green, red for each pixel.
void convertRow24(const unsigned char* src, QRgb* dst, int width) {
    // A pixel's three bytes and the next pixel's first, read as one little-endian word; the last
    // pixel is read byte by byte, as nothing of the row may follow it.
    int x = 0;
    for (; x + 1 < width; ++x)
        dst[x] = 0xFF000000u | (qFromLittleEndian<std::uint32_t>(src + 3 * x) & 0x00FFFFFFu);
    for (; x < width; ++x) {
        const unsigned char* p = src + 3 * x;
        dst[x] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
}

// A 32-bit row is blue, green, red and an unused byte: a little-endian word per pixel.
void convertRow32(const unsigned char* src, QRgb* dst, int width) {
    for (int x = 0; x < width; ++x)
        dst[x] = 0xFF000000u | qFromLittleEndian<std::uint32_t>(src + 4 * x);
}

// Opaque pixels into a stored 24-bit row (blue, green, red), a whole row at a time: each pixel
// is stored as one little-endian word whose fourth byte the next pixel overwrites; the last
// pixel is stored byte by byte, as nothing of the row may follow it.
void storeRow24(const QRgb* src, unsigned char* dst, int width) {
    int x = 0;
    for (; x + 1 < width; ++x)
        qToLittleEndian<std::uint32_t>(src[x], dst + 3 * x);
    for (; x < width; ++x) {
        dst[3 * x] = static_cast<unsigned char>(qBlue(src[x]));
        dst[3 * x + 1] = static_cast<unsigned char>(qGreen(src[x]));
        dst[3 * x + 2] = static_cast<unsigned char>(qRed(src[x]));
    }
}

// A 24-bit row's length, padded to four bytes.
qsizetype rowBytes24(int width) {
    return (qsizetype(width) * 3 + 3) / 4 * 4;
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
    const qsizetype rowBytes = (qsizetype(width) * bits + 31) / 32 * 4;
    const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.constData()) + h.u32(10);
    const auto convertRow = bits == 24 ? convertRow24 : convertRow32;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const unsigned char* src = pixels + (storedHeight > 0 ? height - 1 - y : y) * rowBytes;
        convertRow(src, reinterpret_cast<QRgb*>(image.scanLine(y)), width);
    }
    return image;
}

} // namespace

qsizetype BitmapFileSize(const QImage& picture) {
    if (picture.isNull())
        return 0;
    return kFileHeaderSize + kInfoHeaderSize + rowBytes24(picture.width()) * picture.height();
}

void WriteBitmapFileTo(const QImage& picture, char* destination) {
    if (picture.isNull())
        return;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const qsizetype rowBytes = rowBytes24(w);
    const qsizetype size = BitmapFileSize(image);
    char* p = destination;
    std::memset(p, 0, kFileHeaderSize + kInfoHeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<std::uint32_t>(size));
    put32(p + 10, kFileHeaderSize + kInfoHeaderSize);
    char* info = p + kFileHeaderSize;
    put32(info, kInfoHeaderSize);
    put32(info + 4, static_cast<std::uint32_t>(w));
    put32(info + 8, static_cast<std::uint32_t>(h)); // positive: bottom-up rows
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, static_cast<std::uint32_t>(rowBytes * h));
    auto* pixels = reinterpret_cast<unsigned char*>(info + kInfoHeaderSize);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = pixels + static_cast<qsizetype>(y) * rowBytes;
        storeRow24(reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - y)), row, w);
        std::memset(row + 3 * qsizetype(w), 0, rowBytes - 3 * qsizetype(w));
    }
}

QByteArray WriteBitmapFile(const QImage& picture) {
    QByteArray out(BitmapFileSize(picture), Qt::Uninitialized);
    WriteBitmapFileTo(picture, out.data());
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
