#include "platform/ImageFormats.h"

#include "platform/JpegCodec.h"
#include "platform/MagickCodec.h"
#include "platform/OwnDecoders.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <mutex>

namespace {

bool startsWith(const QByteArray& bytes, const char* magic, int length, int at = 0) {
    return bytes.size() >= at + length &&
           std::memcmp(bytes.constData() + at, magic, static_cast<size_t>(length)) == 0;
}

std::uint8_t byteAt(const QByteArray& bytes, int i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

bool isPnm(const QByteArray& b) {
    if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '6')
        return false;
    const char c = b[2];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

bool isIco(const QByteArray& b) {
    ByteReader r(b);
    const int reserved = r.u16le(), type = r.u16le(), count = r.u16le();
    r.skip(3);
    const int entryReserved = r.u8();
    return !r.failed() && reserved == 0 && type == 1 && count >= 1 && entryReserved == 0;
}

bool isPcx(const QByteArray& b) {
    const int version = byteAt(b, 1), encoding = byteAt(b, 2), bits = byteAt(b, 3);
    return b.size() >= 128 && byteAt(b, 0) == 0x0A && (version <= 5 && version != 1) && encoding == 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

bool isSgi(const QByteArray& b) {
    const int storage = byteAt(b, 2), bytesPerChannel = byteAt(b, 3);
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
    if (r.failed() || colourMapType > 1 || width == 0 || height == 0)
        return false;
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const bool mapped = imageType == 1 || imageType == 9;
    const bool mapOk = !mapped || (colourMapType == 1 && mapLength > 0 &&
                                   (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32));
    return knownType && knownDepth && mapOk;
}

// Dr. Halo CUT: width, height and a reserved zero word, then run-length coded lines.
bool looksLikeCut(const QByteArray& b) {
    ByteReader r(b);
    const int width = r.u16le(), height = r.u16le(), reserved = r.u16le();
    return !r.failed() && width > 0 && height > 0 && reserved == 0 && b.size() > 8;
}

void setUpQtReaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's own limit (128 MB) is below ours; its reader checks against this one instead.
        QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
    });
}

DecodedPicture decodeWithQt(const QByteArray& bytes, const char* format) {
    setUpQtReaders();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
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
    return DecodedPicture::loaded(toOpaqueRgb32(image));
}

DecodedPicture ifPlausible(bool plausible, const QByteArray& bytes, MagickCoder coder) {
    return plausible ? decodeWithMagick(bytes, coder) : DecodedPicture::notRecognised();
}

} // namespace

PictureFormat detectPictureFormat(const QByteArray& b) {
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
    switch (format) {
    case PictureFormat::Unknown:
        return DecodedPicture::notRecognised();
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, atLeast);
    case PictureFormat::Png:
        return decodeWithQt(bytes, "png");
    case PictureFormat::Gif:
        return decodeWithQt(bytes, "gif");
    case PictureFormat::Bmp:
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
        return decodeWithMagick(bytes, MagickCoder::Sgi);
    case PictureFormat::Pcd:
        return decodeWithMagick(bytes, MagickCoder::Pcd);
    case PictureFormat::Psd:
        return decodeWithMagick(bytes, MagickCoder::Psd);
    case PictureFormat::Psp:
        return decodePsp(bytes);
    case PictureFormat::Fax:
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
    if (hasNoSignature(withoutSignature))
        return decodePictureAs(bytes, withoutSignature, atLeast);
    return DecodedPicture::notRecognised();
}
