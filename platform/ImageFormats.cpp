/*
 * Works out a picture's format from its bytes and sends them to the JPEG codec, Qt's readers,
 * ImageMagick or the local decoders. decodePicture tries signature detection first and falls back
 * to a caller-named format only when that format has no signature. decodePictureAs first checks
 * the size the header claims against the picture budget. For GIF, BMP, SGI and PSD it then walks
 * the file's own structure before decoding. Cut, Targa and Fax reach ImageMagick only when a
 * plausibility test passes; otherwise they report notRecognised instead of an error.
 */
#include "platform/ImageFormats.h"

#include "platform/JpegCodec.h"
#include "platform/MagickCodec.h"
#include "platform/OwnDecoders.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// True only when length bytes at offset at equal magic; a shorter input is false and is never read
// past its end. PCD looks at offset 2048, so a file under 2055 bytes never matches it.
bool startsWith(const QByteArray& bytes, const char* magic, int length, int at = 0) {
    return bytes.size() >= at + length &&
           std::memcmp(bytes.constData() + at, magic, static_cast<size_t>(length)) == 0;
}

// Bytes past the end read as 0, so the header tests below can look at fields of a short file
// without a size check and simply fail.
std::uint8_t byteAt(const QByteArray& bytes, int i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

bool isPnm(const QByteArray& b) {
    // A 'P', a digit 1 to 6, then whitespace or '#': "P6\n" matches, while "P7\n" and "P6x" do
    // not.
    if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '6')
        return false;
    const char c = b[2];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

bool isIco(const QByteArray& b) {
    ByteReader r(b);
    const int reserved = r.u16le(), type = r.u16le(), count = r.u16le();
    // Three more bytes are skipped to reach the byte at offset 9, which must also be 0. Any failed
    // read, as in a file under 10 bytes, refuses.
    r.skip(3);
    const int entryReserved = r.u8();
    return !r.failed() && reserved == 0 && type == 1 && count >= 1 && entryReserved == 0;
}

bool isPcx(const QByteArray& b) {
    const int version = byteAt(b, 1), encoding = byteAt(b, 2), bits = byteAt(b, 3);
    // At least 128 bytes, version 0 or 2 to 5, encoding 1 and one of four bit depths; byteAt keeps
    // the field reads harmless on shorter data.
    return b.size() >= 128 && byteAt(b, 0) == 0x0A && (version <= 5 && version != 1) && encoding == 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

bool isSgi(const QByteArray& b) {
    const int storage = byteAt(b, 2), bytesPerChannel = byteAt(b, 3);
    // Storage 0 or 1 and one or two bytes per channel; sgiHasAllItsData sizes the pixel data from
    // these same fields.
    return b.size() >= 512 && byteAt(b, 0) == 0x01 && byteAt(b, 1) == 0xDA && storage <= 1 &&
           (bytesPerChannel == 1 || bytesPerChannel == 2);
}

bool isWmf(const QByteArray& b) {
    return startsWith(b, "\xD7\xCD\xC6\x9A", 4) || startsWith(b, "\x01\x00\x09\x00\x00\x03", 6) ||
           startsWith(b, "\x02\x00\x09\x00\x00\x03", 6);
}

// Targa has no signature; its 18-byte header must at least be self-consistent.
bool looksLikeTarga(const QByteArray& b) {
    ByteReader r(b);
    r.skip(1);
    const int colourMapType = r.u8(), imageType = r.u8();
    r.skip(2);
    const int mapLength = r.u16le(), mapDepth = r.u8();
    r.skip(4);
    const int width = r.u16le(), height = r.u16le(), depth = r.u8();
    // A failed read (under 18 bytes), a colour map type above 1 or a zero side refuses at once.
    if (r.failed() || colourMapType > 1 || width == 0 || height == 0)
        return false;
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const bool mapped = imageType == 1 || imageType == 9;
    // The mapped image types 1 and 9 also need a colour map with at least one entry of 15, 16, 24
    // or 32 bits.
    const bool mapOk = !mapped || (colourMapType == 1 && mapLength > 0 &&
                                   (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32));
    return knownType && knownDepth && mapOk;
}

// Dr. Halo CUT: width, height and a reserved zero word, then run-length coded lines.
bool looksLikeCut(const QByteArray& b) {
    ByteReader r(b);
    const int width = r.u16le(), height = r.u16le(), reserved = r.u16le();
    // The file must also be longer than 8 bytes.
    return !r.failed() && width > 0 && height > 0 && reserved == 0 && b.size() > 8;
}

// Qt's BMP and GIF readers draw whatever part of a truncated file they find and report
// success. These checks refuse a file that ends before the data its header promises.
bool bmpHasAllItsData(const QByteArray& b) {
    ByteReader r(b, 10);
    const std::int64_t offset = r.u32le();
    const std::uint32_t headerSize = r.u32le();
    std::int64_t width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    // A 12-byte header holds 16-bit width and height; any other header size is read as signed
    // 32-bit sides plus compression and image size fields.
    if (headerSize == 12) {
        width = r.u16le();
        height = r.u16le();
        r.skip(2);
        bits = r.u16le();
    } else {
        width = r.i32le();
        height = r.i32le();
        r.skip(2);
        bits = r.u16le();
        compression = r.u32le();
        imageSize = r.u32le();
    }
    if (r.failed())
        return false;
    if (checkPictureSize(std::abs(width), std::abs(height)))
        return true; // the size check refuses it with its own message
    std::int64_t needed = offset;
    // For these compression values each row is padded to 4 bytes: width 10 at 24 bits gives (240 +
    // 31) / 32 * 4 = 32 bytes, so 5 rows need offset + 160. For other values the header's own
    // image size is added.
    if (compression == 0 || compression == 3 || compression == 6)
        needed += (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    else
        needed += imageSize;
    return needed <= b.size();
}

bool skipSubBlocks(ByteReader& r) {
    // Reads length-prefixed blocks until a zero length; false when the data ends first, including
    // partway through a block.
    for (;;) {
        const int length = r.u8();
        if (r.failed())
            return false;
        if (length == 0)
            return true;
        if (!r.skip(length))
            return false;
    }
}

// True when the first image of a GIF (the one Qt reads) is complete.
bool gifHasItsFirstImage(const QByteArray& b) {
    ByteReader r(b, 10);
    const int flags = r.u8();
    r.skip(2);
    // The colour table holds 3 << (n + 1) bytes for the low three flag bits n: n = 7 gives 768
    // bytes.
    if (flags & 0x80)
        r.skip(3 << ((flags & 7) + 1));
    while (!r.failed()) {
        const int tag = r.u8();
        // A 0x21 block skips its label byte and its sub-blocks. At 0x2C the position, size, flags,
        // optional local table and code-size byte are skipped, and then the image's sub-blocks
        // must end within the data. Any other tag before the first image refuses.
        if (tag == 0x21) {
            r.skip(1);
            if (!skipSubBlocks(r))
                return false;
        } else if (tag == 0x2C) {
            r.skip(8);
            const int imageFlags = r.u8();
            if (imageFlags & 0x80)
                r.skip(3 << ((imageFlags & 7) + 1));
            r.skip(1); // LZW code size
            return skipSubBlocks(r);
        } else {
            return false;
        }
    }
    return false;
}

// ImageMagick's SGI and PSD coders also keep what they read of a truncated file and report
// nothing; these checks follow the files' own tables to the end of their pixel data.
bool sgiHasAllItsData(const QByteArray& b) {
    ByteReader r(b, 2);
    const int storage = r.u8(), bytesPerChannel = r.u8();
    r.skip(2);
    // At least one channel, so a zero channel count still yields rows to check.
    const std::int64_t width = r.u16be(), height = r.u16be(), channels = std::max<int>(1, r.u16be());
    if (r.failed())
        return false;
    const std::int64_t rows = height * channels;
    // Uncompressed: 100 x 50 with 3 channels of 1 byte needs 512 + 150 * 100 = 15,512 bytes.
    if (storage == 0)
        return 512 + rows * width * bytesPerChannel <= b.size();
    // Run-length coded: two tables of one 32-bit start and one 32-bit length a row, which must
    // both lie in the file before anything is allocated for them.
    if (512 + rows * 8 > b.size())
        return false;
    ByteReader starts(b, 512);
    ByteReader lengths(b, 512 + rows * 4);
    // The starts and lengths readers advance in step, so row i pairs the i-th start with the i-th
    // length.
    for (std::int64_t row = 0; row < rows; ++row)
        if (std::int64_t{starts.u32be()} + lengths.u32be() > b.size())
            return false;
    return !starts.failed() && !lengths.failed();
}

bool psdHasAllItsData(const QByteArray& b) {
    ByteReader r(b, 4);
    const int version = r.u16be();
    r.skip(6);
    const std::int64_t channels = r.u16be(), height = r.u32be(), width = r.u32be(), depth = r.u16be();
    r.skip(2);
    // Each section is a 32-bit length followed by that many bytes; after the three, the reader
    // stands at the compression field.
    for (int section = 0; section < 3; ++section) // colour mode data, resources, layers
        r.skip(r.u32be());
    const int compression = r.u16be();
    if (r.failed() || version != 1)
        return false;
    if (checkPictureSize(width, height))
        return true; // the size check refuses it with its own message
    const std::int64_t rows = height * channels;
    if (compression == 0)
        return r.remaining() >= rows * ((width * depth + 7) / 8);
    if (compression != 1)
        return true; // zip-compressed data: the coder checks it
    // Packed data starts with a table of one 16-bit length a row; the lengths' sum must fit in
    // what remains after the table.
    std::int64_t packed = 0;
    for (std::int64_t i = 0; i < rows && !r.failed(); ++i)
        packed += r.u16be();
    return !r.failed() && r.remaining() >= packed;
}

// The sizes the headers of these formats claim, checked against the picture budget before any
// decoder runs; nothing when the format's header is too short to claim one.
std::optional<QString> claimedSizeError(const QByteArray& b, PictureFormat format) {
    // decodePictureAs runs this for every format before any truncation check or decoder, so an
    // oversized claim fails first.
    switch (format) {
    case PictureFormat::Gif: {
        // The logical screen, then the first image (Qt allocates the larger of the two).
        ByteReader r(b, 6);
        const int screenWidth = r.u16le(), screenHeight = r.u16le();
        if (r.failed())
            return std::nullopt;
        if (screenWidth > 0 && screenHeight > 0)
            if (auto bad = checkPictureSize(screenWidth, screenHeight))
                return bad;
        const int flags = r.u8();
        r.skip(2);
        if (flags & 0x80)
            r.skip(3 << ((flags & 7) + 1));
        while (!r.failed()) {
            const int tag = r.u8();
            if (tag == 0x21) {
                r.skip(1);
                if (!skipSubBlocks(r))
                    return std::nullopt;
            } else if (tag == 0x2C) {
                const int left = r.u16le(), top = r.u16le(), width = r.u16le(), height = r.u16le();
                if (r.failed() || width == 0 || height == 0)
                    return std::nullopt;
                // A screen of 100 x 100 with an image at left 90 and width 50 is checked as 140 x
                // 100.
                return checkPictureSize(std::max(screenWidth, left + width),
                                        std::max(screenHeight, top + height));
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    case PictureFormat::Bmp: {
        if (!b.startsWith("BM"))
            return std::nullopt;
        ByteReader r(b, 14);
        const std::uint32_t headerSize = r.u32le();
        std::int64_t width = 0, height = 0;
        if (headerSize == 12) {
            width = r.u16le();
            height = r.u16le();
        } else {
            // Negative sides are taken as their absolute values.
            width = std::abs(std::int64_t{r.i32le()});
            height = std::abs(std::int64_t{r.i32le()});
        }
        return r.failed() ? std::nullopt : checkPictureSize(width, height);
    }
    case PictureFormat::Pcx: {
        ByteReader r(b, 4);
        const int left = r.u16le(), top = r.u16le(), right = r.u16le(), bottom = r.u16le();
        // PCX bounds are inclusive: left 0 and right 639 give a width of 640.
        return r.failed() ? std::nullopt : checkPictureSize(right - left + 1, bottom - top + 1);
    }
    case PictureFormat::Cut: {
        // Only a plausible header is sized, so an implausible CUT goes on to ifPlausible and
        // reports notRecognised rather than a size failure.
        if (!looksLikeCut(b))
            return std::nullopt;
        ByteReader r(b);
        const int width = r.u16le(), height = r.u16le();
        return checkPictureSize(width, height);
    }
    case PictureFormat::Sgi: {
        ByteReader r(b, 6);
        const int width = r.u16be(), height = r.u16be();
        return r.failed() ? std::nullopt : checkPictureSize(width, height);
    }
    case PictureFormat::Psd: {
        ByteReader r(b, 14);
        const std::int64_t height = r.u32be(), width = r.u32be();
        return r.failed() ? std::nullopt : checkPictureSize(width, height);
    }
    default:
        return std::nullopt;
    }
}

void setUpQtReaders() {
    static std::once_flag once;
    // call_once lets concurrent first decodes set the limit exactly once. setAllocationLimit takes
    // megabytes, hence the shift by 20.
    std::call_once(once, [] {
        // Qt's readers refuse to allocate an image beyond the picture budget.
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
    });
}

DecodedPicture decodeWithQt(const QByteArray& bytes, const char* format) {
    setUpQtReaders();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The caller's format is read even if the content looks like another one, and no orientation
    // is applied.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    // The claimed size is checked only when the reader reports one; the decoded size is checked
    // again after reading.
    const QSize claimed = reader.size();
    if (claimed.isValid())
        if (auto bad = checkPictureSize(claimed.width(), claimed.height()))
            return DecodedPicture::failed(*bad);
    QImage image;
    if (!reader.read(&image)) {
        const QString reason = reader.errorString();
        return DecodedPicture::failed(QStringLiteral("The %1 picture could not be read: %2")
                                          .arg(QString::fromLatin1(format).toUpper(), reason));
    }
    if (auto bad = checkPictureSize(image.width(), image.height()))
        return DecodedPicture::failed(*bad);
    return DecodedPicture::loaded(keepingTransparency(image));
}

DecodedPicture ifPlausible(bool plausible, const QByteArray& bytes, MagickCoder coder) {
    // An implausible header means the bytes are not this format, so the result is notRecognised
    // rather than a failure.
    return plausible ? decodeWithMagick(bytes, coder) : DecodedPicture::notRecognised();
}

} // namespace

PictureFormat detectPictureFormat(const QByteArray& b) {
    // Fixed signatures are tested first and the looser header tests from isSgi on come last, so a
    // file with a fixed signature is never taken for those formats. "BM" with fewer than 26 bytes
    // falls through.
    if (startsWith(b, "\xFF\xD8\xFF", 3))
        return PictureFormat::Jpeg;
    if (startsWith(b, "\x89PNG\r\n\x1A\n", 8))
        return PictureFormat::Png;
    if (startsWith(b, "GIF87a", 6) || startsWith(b, "GIF89a", 6))
        return PictureFormat::Gif;
    if (startsWith(b, "BM", 2) && b.size() >= 26)
        return PictureFormat::Bmp;
    if (startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4))
        return PictureFormat::Tiff;
    if (startsWith(b, "8BPS", 4))
        return PictureFormat::Psd;
    if (startsWith(b, "Paint Shop Pro Image File\n\x1a", 27))
        return PictureFormat::Psp;
    if (startsWith(b, "PCD_IPI", 7, 2048))
        return PictureFormat::Pcd;
    if (isWmf(b))
        return PictureFormat::Wmf;
    if (isSgi(b))
        return PictureFormat::Sgi;
    if (isPcx(b))
        return PictureFormat::Pcx;
    if (isPnm(b))
        return PictureFormat::Pnm;
    if (isIco(b))
        return PictureFormat::Ico;
    return PictureFormat::Unknown;
}

bool hasNoSignature(PictureFormat format) {
    // These six are the only formats decodePicture tries when detection finds nothing.
    switch (format) {
    case PictureFormat::Fax:
    case PictureFormat::Cut:
    case PictureFormat::Targa:
    case PictureFormat::AutodeskCel:
    case PictureFormat::Rla:
    case PictureFormat::HaloPalette:
        return true;
    default:
        return false;
    }
}

DecodedPicture decodePictureAs(const QByteArray& bytes, PictureFormat format, QSize atLeast) {
    if (auto bad = claimedSizeError(bytes, format))
        return DecodedPicture::failed(*bad);
    switch (format) {
    case PictureFormat::Unknown:
        return DecodedPicture::notRecognised();
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, atLeast);
    case PictureFormat::Png:
        return decodeWithQt(bytes, "png");
    case PictureFormat::Gif:
        // decodePictureAs may get any bytes for any format, so these structure checks run only on
        // data starting with the format's signature. Other data goes straight to Qt, which fails
        // with its own message.
        if (bytes.startsWith("GIF") && !gifHasItsFirstImage(bytes))
            return DecodedPicture::failed(QStringLiteral("The GIF file is truncated or corrupt"));
        return decodeWithQt(bytes, "gif");
    case PictureFormat::Bmp:
        if (bytes.startsWith("BM") && !bmpHasAllItsData(bytes))
            return DecodedPicture::failed(QStringLiteral("The bitmap file is truncated or corrupt"));
        return decodeWithQt(bytes, "bmp");
    case PictureFormat::Tiff:
        return decodeWithQt(bytes, "tiff");
    case PictureFormat::Ico:
        return decodeWithQt(bytes, "ico");
    case PictureFormat::Pnm:
        return decodeWithQt(bytes, "ppm");
    case PictureFormat::Wmf:
        return decodeWithMagick(bytes, MagickCoder::Wmf);
    case PictureFormat::Pcx:
        return decodeWithMagick(bytes, MagickCoder::Pcx);
    case PictureFormat::Sgi:
        // The SGI and PSD checks run on whatever bytes arrive; data that is too short fails their
        // reads and is refused.
        if (!sgiHasAllItsData(bytes))
            return DecodedPicture::failed(QStringLiteral("The SGI file is truncated or corrupt"));
        return decodeWithMagick(bytes, MagickCoder::Sgi);
    case PictureFormat::Pcd:
        return decodeWithMagick(bytes, MagickCoder::Pcd);
    case PictureFormat::Psd:
        if (!psdHasAllItsData(bytes))
            return DecodedPicture::failed(QStringLiteral("The Photoshop file is truncated or corrupt"));
        return decodeWithMagick(bytes, MagickCoder::Psd);
    case PictureFormat::Psp:
        return decodePsp(bytes);
    case PictureFormat::Fax:
        // Any non-empty data counts as a plausible fax.
        return ifPlausible(!bytes.isEmpty(), bytes, MagickCoder::Fax);
    case PictureFormat::Cut:
        return ifPlausible(looksLikeCut(bytes), bytes, MagickCoder::Cut);
    case PictureFormat::Targa:
        return ifPlausible(looksLikeTarga(bytes), bytes, MagickCoder::Targa);
    case PictureFormat::AutodeskCel:
        return decodeAutodeskCel(bytes);
    case PictureFormat::Rla:
        return decodeRla(bytes);
    case PictureFormat::HaloPalette:
        return decodeHaloPalette(bytes);
    }
    return DecodedPicture::notRecognised();
}

DecodedPicture decodePicture(const QByteArray& bytes, PictureFormat withoutSignature, QSize atLeast) {
    const PictureFormat found = detectPictureFormat(bytes);
    if (found != PictureFormat::Unknown)
        return decodePictureAs(bytes, found, atLeast);
    // A named format that has a signature is not tried here: bytes nobody recognises with
    // withoutSignature Png give notRecognised.
    if (hasNoSignature(withoutSignature))
        return decodePictureAs(bytes, withoutSignature, atLeast);
    return DecodedPicture::notRecognised();
}
