#include "platform/MagickCodec.h"

#include <Magick++.h>
#include <magick/policy.h>

#include <mutex>

namespace {

const char* coderName(MagickCoder coder) {
    switch (coder) {
    case MagickCoder::Pcx:
        return "PCX";
    case MagickCoder::Cut:
        return "CUT";
    case MagickCoder::Sgi:
        return "SGI";
    case MagickCoder::Pcd:
        return "PCD";
    case MagickCoder::Psd:
        return "PSD";
    case MagickCoder::Fax:
        return "FAX";
    case MagickCoder::Wmf:
        return "WMF";
    case MagickCoder::Targa:
        return "TGA";
    }
    return "";
}

// Only the coders we name may run; nothing may read other files, run delegates or fetch URLs.
constexpr const char* kPolicy = R"(<policymap>
  <policy domain="coder" rights="none" pattern="*" />
  <policy domain="coder" rights="read" pattern="{PCX,CUT,SGI,PCD,PSD,FAX,WMF,TGA}" />
  <policy domain="delegate" rights="none" pattern="*" />
  <policy domain="path" rights="none" pattern="@*" />
</policymap>)";

void setUpMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
        MagickCore::SetMagickSecurityPolicy(kPolicy, exception);
        MagickCore::DestroyExceptionInfo(exception);
        Magick::ResourceLimits::width(kMaxPictureSide);
        Magick::ResourceLimits::height(kMaxPictureSide);
        Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPicturePixels));
        // The pixel cache holds four 16-bit samples a pixel: twice the budget's 4 bytes.
        Magick::ResourceLimits::memory(static_cast<MagickCore::MagickSizeType>(2 * kMaxPictureBytes));
        Magick::ResourceLimits::map(static_cast<MagickCore::MagickSizeType>(2 * kMaxPictureBytes));
        Magick::ResourceLimits::disk(0);
    });
}

QString magickMessage(const std::exception& e) {
    // Magick++ messages read "<program>: <reason> `<name>' @ <source location>": keep the reason.
    QString text = QString::fromLocal8Bit(e.what());
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    if (colon >= 0)
        text.remove(0, colon + 2);
    const qsizetype at = text.indexOf(QLatin1String(" @ "));
    if (at >= 0)
        text.truncate(at);
    const qsizetype name = text.indexOf(QLatin1String(" `"));
    if (name >= 0)
        text.truncate(name);
    return text.trimmed();
}

} // namespace

DecodedPicture decodeWithMagick(const QByteArray& bytes, MagickCoder coder) {
    setUpMagick();
    const char* name = coderName(coder);
    try {
        const Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
        Magick::Image image;
        image.quiet(true);
        // The header first: a claimed size beyond the limits is refused before any pixel
        // memory is taken.
        image.magick(name);
        image.ping(blob);
        if (auto tooBig = checkPictureSize(static_cast<std::int64_t>(image.columns()),
                                           static_cast<std::int64_t>(image.rows())))
            return DecodedPicture::failed(*tooBig);
        Magick::Image full;
        try {
            full.read(blob, Magick::Geometry(), name);
        } catch (const Magick::WarningCorruptImage& warning) {
            // ImageMagick reports a file that ends early as a warning and keeps the part it
            // read; a picture with missing data is an error here.
            return DecodedPicture::failed(magickMessage(warning));
        } catch (const Magick::Warning&) {
            // Other warnings (unknown tags, odd but readable headers) leave a good picture.
        }
        if (!full.isValid() || full.columns() == 0 || full.rows() == 0)
            return DecodedPicture::failed(QStringLiteral("The picture could not be read"));
        if (coder == MagickCoder::Targa)
            full.autoOrient(); // bottom-up Targa files are otherwise read upside down
        const int width = static_cast<int>(full.columns());
        const int height = static_cast<int>(full.rows());
        if (auto tooBig = checkPictureSize(width, height))
            return DecodedPicture::failed(*tooBig);
        QImage rgba(width, height, QImage::Format_ARGB32);
        if (rgba.isNull())
            return DecodedPicture::failed(
                QStringLiteral("Not enough memory for a %1 x %2 picture").arg(width).arg(height));
        // Format_ARGB32 is B, G, R, A in memory on the little-endian machines we build for.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        const bool hasAlpha = full.matte();
        for (int y = 0; y < height; ++y) {
            full.write(0, y, static_cast<size_t>(width), 1, "BGRA", Magick::CharPixel, rgba.scanLine(y));
            // Some coders leave the alpha of pictures without one undefined: such pictures
            // are opaque.
            if (!hasAlpha) {
                auto* line = reinterpret_cast<QRgb*>(rgba.scanLine(y));
                for (int x = 0; x < width; ++x)
                    line[x] |= 0xFF000000u;
            }
        }
        return DecodedPicture::loaded(keepingTransparency(rgba));
    } catch (const std::exception& e) {
        return DecodedPicture::failed(magickMessage(e));
    }
}
