// Fuzzes the picture decoders behind the loader. The first byte picks the format the picture
// kind would name for content without a signature (none, or one of the kinds without one); the
// rest is the file, recognised by content as the loader does. Every input must load or fail
// with a message; what loads must be an opaque picture within the picture budget.

#include "platform/ImageFormats.h"

#include <QGuiApplication>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::array kKindFormats = {
    PictureFormat::Unknown,     PictureFormat::Fax, PictureFormat::Cut,         PictureFormat::Targa,
    PictureFormat::AutodeskCel, PictureFormat::Rla, PictureFormat::HaloPalette, PictureFormat::Bmp,
    PictureFormat::Wmf,         PictureFormat::Ico, PictureFormat::Jpeg,
};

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
        if (image.isNull() || image.format() != QImage::Format_RGB32 ||
            checkPictureSize(image.width(), image.height()))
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
