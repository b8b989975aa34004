// Fuzzes the picture decoders behind the loader. The first byte picks the format the picture
// kind would name for content without a signature (none, or one of the kinds without one); the
// rest is the file, recognised by content as the loader does. Every input must load or fail
// with a message; what loads must lie within the picture budget and be an opaque Format_RGB32
// picture, or a Format_ARGB32_Premultiplied one that keeps its transparency (some pixel not
// opaque, no colour above its alpha).

#include "platform/ImageFormats.h"

#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::array kKindFormats = {
    PictureFormat::Unknown,     PictureFormat::Fax, PictureFormat::Cut,         PictureFormat::Targa,
    PictureFormat::AutodeskCel, PictureFormat::Rla, PictureFormat::HaloPalette, PictureFormat::Bmp,
    PictureFormat::Wmf,         PictureFormat::Ico, PictureFormat::Jpeg,
};

// A decoder's picture as the loader takes it: opaque RGB32, or premultiplied ARGB32 where some
// pixel is not opaque (an alpha channel that is never used comes back as RGB32).
bool keepsTheDecodersForm(const QImage& image) {
    if (image.format() == QImage::Format_RGB32)
        return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    bool someTransparency = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (qRed(line[x]) > alpha || qGreen(line[x]) > alpha || qBlue(line[x]) > alpha)
                return false;
            someTransparency = someTransparency || alpha != 255;
        }
    }
    return someTransparency;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's image plugins (TIFF) are found through the application object.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const PictureFormat byKind = kKindFormats[data[0] % kKindFormats.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    DecodedPicture decoded = decodePicture(bytes, byKind, data[0] & 0x80 ? QSize(64, 48) : QSize());
    // The kinds the loader decodes by extension fall back to their decoder (see LoadPictureUnit).
    if (decoded.outcome == DecodedPicture::Outcome::NotRecognised && !hasNoSignature(byKind))
        decoded = decodePictureAs(bytes, byKind);
    switch (decoded.outcome) {
    case DecodedPicture::Outcome::Loaded: {
        const QImage& image = decoded.image;
        if (image.isNull() || !keepsTheDecodersForm(image) || checkPictureSize(image.width(), image.height()))
            std::abort();
        break;
    }
    case DecodedPicture::Outcome::Failed:
        if (decoded.error.isEmpty() || !decoded.image.isNull())
            std::abort();
        break;
    case DecodedPicture::Outcome::NotRecognised:
        break;
    }
    return 0;
}
