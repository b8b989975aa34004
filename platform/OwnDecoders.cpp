#include "platform/OwnDecoders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QString truncatedText(const char* format) {
    return QStringLiteral("The %1 file is truncated or corrupt").arg(QLatin1String(format));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Autodesk Animator PIC and CEL (Animator 1). Little-endian; one header, one palette, pixels:
//
//   offset  size   field
//   0       2      magic 0x9119
//   2       2      width
//   4       2      height
//   6       2      x position (ignored)
//   8       2      y position (ignored)
//   10      1      bits per pixel: 8
//   11      1      compression: 0 (none)
//   12      4      size of the pixel data (ignored; width x height is used)
//   16      16     reserved
//   32      768    palette: 256 x (red, green, blue), VGA levels 0..63
//   800     w x h  one palette index a pixel, rows top to bottom
//
// A level v in 0..63 becomes (v << 2) | (v >> 4), so 63 is 255; levels above 63 are clamped.
// ---------------------------------------------------------------------------------------------
DecodedPicture decodeAutodeskCel(const QByteArray& bytes) {
    ByteReader r(bytes);
    const std::uint16_t magic = r.u16le();
    const int width = r.u16le();
    const int height = r.u16le();
    r.skip(4);
    const int bitsPerPixel = r.u8();
    const int compression = r.u8();
    r.skip(4 + 16);
    if (r.failed() || magic != 0x9119 || bitsPerPixel != 8 || compression != 0)
        return DecodedPicture::notRecognised();
    if (auto bad = checkPictureSize(width, height))
        return DecodedPicture::failed(*bad);
    const std::uint8_t* palette = r.bytes(768);
    const std::uint8_t* pixels = r.bytes(std::int64_t{width} * height);
    if (!palette || !pixels)
        return DecodedPicture::failed(truncatedText("Animator"));
    QRgb colours[256];
    for (int i = 0; i < 256; ++i) {
        auto level = [&](int c) {
            const int v = std::min<int>(palette[3 * i + c], 63);
            return v << 2 | v >> 4;
        };
        colours[i] = qRgb(level(0), level(1), level(2));
    }
    QImage image = newOpaquePicture(width, height);
    if (image.isNull())
        return DecodedPicture::failed(QStringLiteral("Not enough memory for the picture"));
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* in = pixels + std::int64_t{y} * width;
        for (int x = 0; x < width; ++x)
            out[x] = colours[in[x]];
    }
    return DecodedPicture::loaded(std::move(image));
}

// ---------------------------------------------------------------------------------------------
// Wavefront RLA and RPF (RPF is 3ds max's RLA with extra render channels; the same layout).
// Big-endian. A 740-byte header, a table of scan-line offsets, then the scan lines:
//
//   offset  size  field
//   0       8     window: left, right, bottom, top (int16 each)
//   8       8     active window: left, right, bottom, top; the picture is this rectangle,
//                 width = right - left + 1, height = top - bottom + 1
//   16      2     frame
//   18      2     storage type: 0 = 8-bit integers
//   20      2     colour channels (0 means 3)
//   22      2     matte channels
//   24      2     auxiliary channels
//   26      2     revision: 0xFFFE in files that fill in "bits per channel"
//   28      ...   texts (gamma, primaries, job, name, description, program, machine, user,
//                 date, aspect, channel names), field, time, filter
//   658     2     bits per channel (when revision is 0xFFFE)
//   660     ...   matte and auxiliary types, reserved, next-image offset
//   740     4 x h offset of each scan line from the start of the file, bottom line first
//
// A scan line holds each colour channel (red, green, blue; one channel is grey), then each
// matte channel, each as a 16-bit byte count followed by that many run-length coded bytes:
// a count byte n >= 0 repeats the next byte n + 1 times, n < 0 copies the next -n bytes.
// Auxiliary channels follow and are not read. Colours are premultiplied by the matte, so a
// picture with a matte is laid over white as colour + (255 - matte).
// ---------------------------------------------------------------------------------------------
namespace {

constexpr int kRlaHeaderSize = 740;

// Decodes one run-length coded channel of a scan line into out (exactly width bytes).
bool decodeRlaChannel(ByteReader& r, std::uint8_t* out, int width) {
    const int length = r.u16be();
    const std::uint8_t* in = r.bytes(length);
    if (!in)
        return false;
    int i = 0, x = 0;
    while (x < width) {
        if (i >= length)
            return false;
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            if (i >= length || x + n + 1 > width)
                return false;
            std::memset(out + x, in[i++], static_cast<size_t>(n + 1));
            x += n + 1;
        } else {
            if (i - n > length || x - n > width)
                return false;
            std::memcpy(out + x, in + i, static_cast<size_t>(-n));
            i -= n;
            x -= n;
        }
    }
    return true;
}

} // namespace

DecodedPicture decodeRla(const QByteArray& bytes) {
    ByteReader r(bytes);
    r.skip(8);
    const int left = r.i16be();
    const int right = r.i16be();
    const int bottom = r.i16be();
    const int top = r.i16be();
    r.skip(2);
    const int storageType = r.i16be();
    int colourChannels = r.i16be();
    const int matteChannels = r.i16be();
    r.skip(2);
    const std::uint16_t revision = r.u16be();
    r.seek(658);
    const int bitsPerChannel = r.i16be();
    if (r.failed() || bytes.size() < kRlaHeaderSize)
        return DecodedPicture::notRecognised();
    if (colourChannels == 0)
        colourChannels = 3;
    const int width = right - left + 1;
    const int height = top - bottom + 1;
    const bool plausible = width > 0 && height > 0 && storageType >= 0 && storageType <= 4 &&
                           colourChannels >= 1 && colourChannels <= 64 && matteChannels >= 0 &&
                           matteChannels <= 64;
    if (!plausible)
        return DecodedPicture::notRecognised();
    if (auto bad = checkPictureSize(width, height))
        return DecodedPicture::failed(*bad);
    if (storageType != 0 || (revision == 0xFFFE && bitsPerChannel != 8 && bitsPerChannel != 0))
        return DecodedPicture::failed(QStringLiteral("Only RLA files with 8 bits a channel are supported"));
    if (colourChannels != 1 && colourChannels < 3)
        return DecodedPicture::failed(
            QStringLiteral("The RLA file has %1 colour channels").arg(colourChannels));
    // The offset table must lie in the file before it is allocated.
    if (kRlaHeaderSize + 4 * std::int64_t{height} > bytes.size())
        return DecodedPicture::failed(truncatedText("RLA"));
    r.seek(kRlaHeaderSize);
    std::vector<std::uint32_t> offsets(static_cast<size_t>(height));
    for (auto& offset : offsets)
        offset = r.u32be();
    if (r.failed())
        return DecodedPicture::failed(truncatedText("RLA"));
    QImage image = newOpaquePicture(width, height);
    if (image.isNull())
        return DecodedPicture::failed(QStringLiteral("Not enough memory for the picture"));
    const bool grey = colourChannels == 1;
    const int planes = (grey ? 1 : 3) + (matteChannels > 0 ? 1 : 0);
    std::vector<std::uint8_t> line(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        ByteReader s(bytes, offsets[static_cast<size_t>(height - 1 - y)]);
        // Colour channels beyond red, green and blue are read past; the first matte is used.
        const int channels = colourChannels + std::min(matteChannels, 1);
        for (int c = 0, plane = 0; c < channels; ++c) {
            const bool wanted = c < (grey ? 1 : 3) || c == colourChannels;
            std::vector<std::uint8_t> scratch;
            std::uint8_t* out = nullptr;
            if (wanted) {
                out = line.data() + static_cast<size_t>(plane++) * width;
            } else {
                scratch.resize(static_cast<size_t>(width));
                out = scratch.data();
            }
            if (s.failed() || !decodeRlaChannel(s, out, width))
                return DecodedPicture::failed(truncatedText("RLA"));
        }
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* red = line.data();
        const std::uint8_t* green = grey ? red : red + width;
        const std::uint8_t* blue = grey ? red : red + 2 * width;
        const std::uint8_t* matte =
            planes == (grey ? 2 : 4) ? line.data() + static_cast<size_t>(planes - 1) * width : nullptr;
        for (int x = 0; x < width; ++x) {
            const int under = matte ? 255 - matte[x] : 0;
            dst[x] = qRgb(std::min(255, red[x] + under), std::min(255, green[x] + under),
                          std::min(255, blue[x] + under));
        }
    }
    return DecodedPicture::loaded(std::move(image));
}

// ---------------------------------------------------------------------------------------------
// Paint Shop Pro (file format versions 3 to 6; Paint Shop Pro 5 to 8). Little-endian.
//
// File header: "Paint Shop Pro Image File\n\x1a" padded with zeros to 32 bytes, then the major
// and minor version (uint16 each). Then blocks to the end of the file. A block header is
// "~BK\0", a uint16 block id and the length of the block's data (uint32); version 3 writes
// the length twice (initial and total data length; the second counts).
//
// Blocks read here (others are skipped by their length):
//   0 general image attributes: [v4+: uint32 chunk size] int32 width, int32 height,
//     double resolution, uint8 metric, uint16 compression (0 none, 1 RLE, 2 LZ77),
//     uint16 bit depth, uint16 planes, uint32 colours, uint8 greyscale, ...
//   2 colour palette: [v4+: uint32 chunk size] uint32 count, then count x (blue, green, red,
//     reserved), the chunk padded to its size.
//   3 layer bank: layer blocks (id 4), bottom layer first. A layer block:
//     [v4+: uint32 chunk size, uint16 name length, name] [v3: 256-byte name]
//     uint8 type, image rectangle and saved rectangle (int32 left, top, right, bottom each),
//     uint8 opacity, uint8 blend mode, uint8 flags (bit 0 visible), ... the chunk padded to its
//     size (v3: 115 bytes of layer information in all);
//     bitmap chunk: [v4+: uint32 chunk size] uint16 bitmaps, uint16 channels;
//     then that many channel blocks (id 5): [v4+: uint32 chunk size] uint32 compressed length,
//     uint32 uncompressed length, uint16 bitmap type (0 colour, 1 transparency mask),
//     uint16 channel type (0 single channel, 1 red, 2 green, 3 blue), then the data.
//   The layer's pixels are the saved rectangle, placed at image rectangle's corner plus the
//   saved rectangle's corner. Channel data holds one byte a pixel, rows top to bottom; stored
//   without compression each row may be padded to 4 bytes (the uncompressed length tells).
//   RLE: a count byte n > 128 repeats the next byte n - 128 times, else n bytes are copied.
//   LZ77: a zlib stream.
//
// The picture is the visible raster layers (types 0 and 1 in version 3, 1 and 2 later) laid
// over white bottom to top with their opacity and transparency mask; every blend mode is drawn
// as "normal". 24-bit and 8-bit (palette or greyscale) pictures are read; 1-, 4- and 48-bit
// ones give an error.
// ---------------------------------------------------------------------------------------------
namespace {

constexpr char kPspSignature[] = "Paint Shop Pro Image File\n\x1a";

struct PspBlock {
    int id = -1;
    std::int64_t start = 0; // first byte of the block's data
    std::int64_t end = 0;
};

struct PspRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return std::int64_t{right} - left; }
    std::int64_t height() const { return std::int64_t{bottom} - top; }
};

class PspReader {
public:
    explicit PspReader(const QByteArray& bytes) : bytes_(bytes) {}
    DecodedPicture decode();

private:
    bool readBlockHeader(ByteReader& r, std::int64_t limit, PspBlock& block) const;
    bool readAttributes(const PspBlock& block);
    bool readPalette(const PspBlock& block);
    bool readLayerBank(const PspBlock& block);
    bool readLayer(const PspBlock& block);
    bool readChannel(ByteReader& r, std::int64_t limit, int width, int rows, std::vector<std::uint8_t>& data,
                     int& bitmapType, int& channelType);
    bool unpack(const std::uint8_t* in, std::int64_t inLength, std::int64_t outLength,
                std::vector<std::uint8_t>& out) const;
    void drawLayer(const PspRect& where, int opacity, const std::vector<std::uint8_t>* planes[4]);

    const QByteArray& bytes_;
    int major_ = 0;
    int width_ = 0, height_ = 0, compression_ = 0, bitDepth_ = 0;
    bool greyscale_ = false;
    bool haveAttributes_ = false;
    std::vector<QRgb> palette_;
    QImage image_;
    QString error_;
};

bool PspReader::readBlockHeader(ByteReader& r, std::int64_t limit, PspBlock& block) const {
    const std::uint8_t* magic = r.bytes(4);
    if (!magic || std::memcmp(magic, "~BK\0", 4) != 0)
        return false;
    block.id = r.u16le();
    if (major_ == 3)
        r.skip(4);
    const std::uint32_t length = r.u32le();
    block.start = r.pos();
    block.end = block.start + length;
    return !r.failed() && block.end <= limit;
}

bool PspReader::readAttributes(const PspBlock& block) {
    ByteReader r(bytes_, block.start);
    if (major_ >= 4)
        r.skip(4);
    width_ = r.i32le();
    height_ = r.i32le();
    r.skip(8 + 1);
    compression_ = r.u16le();
    bitDepth_ = r.u16le();
    r.skip(2 + 4);
    greyscale_ = r.u8() != 0;
    if (r.failed() || r.pos() > block.end) {
        error_ = truncatedText("Paint Shop Pro");
        return false;
    }
    if (auto bad = checkPictureSize(width_, height_)) {
        error_ = *bad;
        return false;
    }
    if (bitDepth_ != 24 && bitDepth_ != 8) {
        error_ =
            QStringLiteral("Paint Shop Pro pictures of %1 bits a pixel are not supported").arg(bitDepth_);
        return false;
    }
    if (compression_ > 2) {
        error_ = QStringLiteral("Unknown compression %1 in a Paint Shop Pro file").arg(compression_);
        return false;
    }
    image_ = newOpaquePicture(width_, height_);
    if (image_.isNull()) {
        error_ = QStringLiteral("Not enough memory for the picture");
        return false;
    }
    haveAttributes_ = true;
    return true;
}

bool PspReader::readPalette(const PspBlock& block) {
    ByteReader r(bytes_, block.start);
    std::int64_t entries = block.start;
    if (major_ >= 4) {
        const std::uint32_t chunk = r.u32le();
        entries += chunk;
    }
    const std::uint32_t count = r.u32le();
    if (major_ < 4)
        entries = r.pos();
    if (r.failed() || count > 256 || !r.seek(entries) || entries + 4 * std::int64_t{count} > block.end) {
        error_ = truncatedText("Paint Shop Pro");
        return false;
    }
    palette_.assign(256, qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < count; ++i) {
        const int b = r.u8(), g = r.u8(), red = r.u8();
        r.skip(1);
        palette_[i] = qRgb(red, g, b);
    }
    return true;
}

bool PspReader::unpack(const std::uint8_t* in, std::int64_t inLength, std::int64_t outLength,
                       std::vector<std::uint8_t>& out) const {
    // The most each compression can expand its input: nothing (stored), 127 bytes for every two
    // (run-length), 1032 to one (zlib). A channel claiming more is refused before it is allocated.
    const std::int64_t mostOut = compression_ == 0   ? inLength
                                 : compression_ == 1 ? inLength * 64
                                                     : inLength * 1032 + 64;
    if (outLength > mostOut)
        return false;
    out.assign(static_cast<size_t>(outLength), 0);
    switch (compression_) {
    case 0:
        if (inLength < outLength)
            return false;
        std::memcpy(out.data(), in, static_cast<size_t>(outLength));
        return true;
    case 1: {
        std::int64_t i = 0, o = 0;
        while (o < outLength) {
            if (i >= inLength)
                return false;
            int n = in[i++];
            if (n > 128) {
                n -= 128;
                if (i >= inLength || o + n > outLength)
                    return false;
                std::memset(out.data() + o, in[i++], static_cast<size_t>(n));
            } else {
                if (i + n > inLength || o + n > outLength)
                    return false;
                std::memcpy(out.data() + o, in + i, static_cast<size_t>(n));
                i += n;
            }
            o += n;
        }
        return true;
    }
    default: {
        uLongf produced = static_cast<uLongf>(outLength);
        const int rc = uncompress(out.data(), &produced, in, static_cast<uLong>(inLength));
        return rc == Z_OK && static_cast<std::int64_t>(produced) == outLength;
    }
    }
}

bool PspReader::readChannel(ByteReader& r, std::int64_t limit, int width, int rows,
                            std::vector<std::uint8_t>& data, int& bitmapType, int& channelType) {
    PspBlock block;
    if (!readBlockHeader(r, limit, block) || block.id != 5)
        return false;
    ByteReader c(bytes_, block.start);
    std::int64_t dataStart = 0;
    if (major_ >= 4) {
        const std::uint32_t chunk = c.u32le();
        dataStart = block.start + chunk;
    }
    const std::uint32_t compressed = c.u32le();
    const std::uint32_t uncompressed = c.u32le();
    bitmapType = c.u16le();
    channelType = c.u16le();
    if (major_ < 4)
        dataStart = c.pos();
    if (c.failed() || !c.seek(dataStart) || dataStart + compressed > block.end)
        return false;
    const std::uint8_t* in = c.bytes(compressed);
    r.seek(block.end);
    const std::int64_t pixels = std::int64_t{width} * rows;
    const int padded = (width + 3) & ~3;
    // Uncompressed rows may be padded to 4 bytes; the stored length says which layout it is.
    const bool isPadded =
        compression_ == 0 && padded != width && std::int64_t{uncompressed} == std::int64_t{padded} * rows;
    std::vector<std::uint8_t> raw;
    if (!in || !unpack(in, compressed, isPadded ? std::int64_t{padded} * rows : pixels, raw))
        return false;
    if (isPadded) {
        data.resize(static_cast<size_t>(pixels));
        for (std::int64_t y = 0; y < rows; ++y)
            std::memcpy(data.data() + y * width, raw.data() + y * padded, static_cast<size_t>(width));
    } else {
        data = std::move(raw);
    }
    return true;
}

void PspReader::drawLayer(const PspRect& where, int opacity, const std::vector<std::uint8_t>* planes[4]) {
    const int w = static_cast<int>(where.width());
    const int h = static_cast<int>(where.height());
    for (int y = 0; y < h; ++y) {
        const int ty = where.top + y;
        if (ty < 0 || ty >= height_)
            continue;
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(ty));
        for (int x = 0; x < w; ++x) {
            const int tx = where.left + x;
            if (tx < 0 || tx >= width_)
                continue;
            const size_t i = static_cast<size_t>(y) * w + x;
            QRgb colour;
            if (bitDepth_ == 24) {
                colour = qRgb((*planes[0])[i], (*planes[1])[i], (*planes[2])[i]);
            } else {
                const int v = (*planes[0])[i];
                colour = !greyscale_ && !palette_.empty() ? palette_[static_cast<size_t>(v)] : qRgb(v, v, v);
            }
            int alpha = opacity;
            if (planes[3])
                alpha = alpha * (*planes[3])[i] / 255;
            const QRgb under = out[tx];
            auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
            out[tx] = qRgb(mix(qRed(colour), qRed(under)), mix(qGreen(colour), qGreen(under)),
                           mix(qBlue(colour), qBlue(under)));
        }
    }
}

bool PspReader::readLayer(const PspBlock& block) {
    ByteReader r(bytes_, block.start);
    std::int64_t infoEnd = 0;
    if (major_ >= 4) {
        const std::uint32_t chunk = r.u32le();
        infoEnd = block.start + chunk;
        r.skip(r.u16le());
    } else {
        r.skip(256);
        infoEnd = r.pos() + 115;
    }
    const int type = r.u8();
    PspRect image, saved;
    for (PspRect* rect : {&image, &saved}) {
        rect->left = r.i32le();
        rect->top = r.i32le();
        rect->right = r.i32le();
        rect->bottom = r.i32le();
    }
    const int opacity = r.u8();
    r.skip(1);
    const bool visible = (r.u8() & 1) != 0;
    if (r.failed() || !r.seek(infoEnd))
        return false;
    int channels = 0;
    if (major_ >= 4) {
        const std::int64_t start = r.pos();
        const std::uint32_t chunk = r.u32le();
        r.skip(2);
        channels = r.u16le();
        r.seek(start + chunk);
    } else {
        r.skip(2);
        channels = r.u16le();
    }
    if (r.failed() || r.pos() > block.end)
        return false;
    const bool raster = major_ == 3 ? (type == 0 || type == 1) : (type == 1 || type == 2);
    // The sums are taken in 64 bits: a damaged file's corners can be anywhere in 32 bits.
    const std::int64_t left = std::int64_t{image.left} + saved.left,
                       top = std::int64_t{image.top} + saved.top;
    const std::int64_t right = std::int64_t{image.left} + saved.right;
    const std::int64_t bottom = std::int64_t{image.top} + saved.bottom;
    if (!raster || !visible || right <= left || bottom <= top || left >= width_ || top >= height_ ||
        right <= 0 || bottom <= 0)
        return true; // nothing to draw; the channels are skipped with the block
    if (checkPictureSize(right - left, bottom - top))
        return false;
    // The layer overlaps the picture and is within the budget, so its corners fit in 32 bits.
    const PspRect where{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    const std::int64_t pixels = where.width() * where.height();
    std::vector<std::uint8_t> data[4];
    for (int i = 0; i < channels; ++i) {
        std::vector<std::uint8_t> channel;
        int bitmapType = 0, channelType = 0;
        if (!readChannel(r, block.end, static_cast<int>(where.width()), static_cast<int>(where.height()),
                         channel, bitmapType, channelType))
            return false;
        if (bitmapType == 0 && channelType >= 0 && channelType <= 3)
            data[channelType == 0 ? 0 : channelType - 1] = std::move(channel);
        else if (bitmapType == 1)
            data[3] = std::move(channel);
    }
    const std::vector<std::uint8_t>* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    const int colourPlanes = bitDepth_ == 24 ? 3 : 1;
    for (int i = 0; i < colourPlanes; ++i) {
        if (static_cast<std::int64_t>(data[i].size()) != pixels)
            return false;
        planes[i] = &data[i];
    }
    if (static_cast<std::int64_t>(data[3].size()) == pixels)
        planes[3] = &data[3];
    drawLayer(where, opacity, planes);
    return true;
}

bool PspReader::readLayerBank(const PspBlock& bank) {
    ByteReader r(bytes_, bank.start);
    while (r.pos() < bank.end) {
        PspBlock layer;
        if (!readBlockHeader(r, bank.end, layer))
            return false;
        if (layer.id == 4 && !readLayer(layer))
            return false;
        r.seek(layer.end);
    }
    return true;
}

DecodedPicture PspReader::decode() {
    if (bytes_.size() < 36 || std::memcmp(bytes_.constData(), kPspSignature, sizeof kPspSignature - 1) != 0)
        return DecodedPicture::notRecognised();
    ByteReader r(bytes_, 32);
    major_ = r.u16le();
    r.skip(2);
    if (major_ < 3 || major_ > 6)
        return DecodedPicture::failed(
            QStringLiteral("Paint Shop Pro file format version %1 is not supported").arg(major_));
    bool sawLayers = false;
    while (r.pos() < bytes_.size()) {
        PspBlock block;
        if (!readBlockHeader(r, bytes_.size(), block))
            return DecodedPicture::failed(truncatedText("Paint Shop Pro"));
        bool ok = true;
        if (block.id == 0)
            ok = readAttributes(block);
        else if (block.id == 2)
            ok = readPalette(block);
        else if (block.id == 3 && haveAttributes_) {
            ok = readLayerBank(block);
            sawLayers = true;
        }
        if (!ok)
            return DecodedPicture::failed(error_.isEmpty() ? truncatedText("Paint Shop Pro") : error_);
        r.seek(block.end);
    }
    if (!haveAttributes_ || !sawLayers)
        return DecodedPicture::failed(truncatedText("Paint Shop Pro"));
    return DecodedPicture::loaded(std::move(image_));
}

} // namespace

DecodedPicture decodePsp(const QByteArray& bytes) {
    return PspReader(bytes).decode();
}

// ---------------------------------------------------------------------------------------------
// Dr. Halo PAL: the palette file of Dr. Halo's CUT pictures. Little-endian:
//
//   offset  size  field
//   0       2     "AH"
//   2       2     version
//   4       2     size
//   6       1     file type
//   7       1     subtype
//   8       2     board id
//   10      2     graphics mode
//   12      2     largest colour index (colours = index + 1, at most 256)
//   14      6     largest red, green and blue level (each at least 1)
//   20      20    identification text
//   40      ...   per colour: red, green, blue levels (uint16 each); the file is made of
//                 512-byte blocks and a colour never crosses into the next block
//
// A palette has no pixels: its picture is its colours as swatches (kSwatchSide pixels square,
// kSwatchesPerRow to a row, in palette order), each level scaled as level x 255 / largest.
// ---------------------------------------------------------------------------------------------
DecodedPicture decodeHaloPalette(const QByteArray& bytes) {
    ByteReader r(bytes);
    const std::uint8_t* id = r.bytes(2);
    r.skip(10);
    const int largestIndex = r.u16le();
    const int maxRed = r.u16le(), maxGreen = r.u16le(), maxBlue = r.u16le();
    r.skip(20);
    if (r.failed() || std::memcmp(id, "AH", 2) != 0 || largestIndex > 255 || maxRed < 1 || maxGreen < 1 ||
        maxBlue < 1)
        return DecodedPicture::notRecognised();
    const int count = largestIndex + 1;
    std::vector<QRgb> colours;
    for (int i = 0; i < count; ++i) {
        if (r.pos() % 512 + 6 > 512)
            r.seek((r.pos() / 512 + 1) * 512);
        const int red = r.u16le(), green = r.u16le(), blue = r.u16le();
        if (r.failed())
            return DecodedPicture::failed(truncatedText("palette"));
        if (red > maxRed || green > maxGreen || blue > maxBlue)
            return DecodedPicture::failed(QStringLiteral("Colour %1 of the palette is out of range").arg(i));
        colours.push_back(qRgb(red * 255 / maxRed, green * 255 / maxGreen, blue * 255 / maxBlue));
    }
    const int columns = std::min(count, kSwatchesPerRow);
    const int rows = (count + kSwatchesPerRow - 1) / kSwatchesPerRow;
    QImage image = newOpaquePicture(columns * kSwatchSide, rows * kSwatchSide);
    for (int i = 0; i < count; ++i) {
        const int left = i % kSwatchesPerRow * kSwatchSide;
        const int top = i / kSwatchesPerRow * kSwatchSide;
        for (int y = top; y < top + kSwatchSide; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + left, line + left + kSwatchSide, colours[static_cast<size_t>(i)]);
        }
    }
    return DecodedPicture::loaded(std::move(image));
}
