#include "pictures/LoadPictureUnit.h"

#include "base/AsmTrunc.h"
#include "platform/ImageFormats.h"
#include "platform/JpegCodec.h"
#include "platform/LargeBuffer.h"
#include "platform/RegularFile.h"
#include "platform/Resample.h"
#include "platform/VideoClip.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

// What the loader does with a picture kind.
enum class KindUse {
    Decoded,   // decoded by content (and by the kind's format when the content has no signature)
    VideoClip, // the first frame of the clip is the picture
    Refused,   // a known picture extension the loader does not read (status 7)
    Program,   // never a picture
};

// One row per picture kind: its extension, what the loader does with it, the format to try when
// the content has no signature we know, and whether the kind falls back to that format's
// decoder even when its header does not fit (the kinds the class library loaded by
// extension: bmp, wmf, ico, jpg).
struct KindRow {
    const char* extension;
    KindUse use;
    PictureFormat format = PictureFormat::Unknown;
    bool byExtension = false;
};

constexpr KindUse Decoded = KindUse::Decoded;
constexpr KindUse Refused = KindUse::Refused;

// The picture kinds: a slide stores the row's index as its PictureKind, so the order is fixed.
constexpr std::array<KindRow, kPictureExtensionCount> kKinds = {{
    {"bmp", Decoded, PictureFormat::Bmp, true},
    {"wmf", Decoded, PictureFormat::Wmf, true},
    {"ico", Decoded, PictureFormat::Ico, true},
    {"jpg", Decoded, PictureFormat::Jpeg, true},
    {"jif", Refused},
    {"gif", Decoded},
    {"dib", Decoded},
    {"rle", Decoded},
    {"tga", Decoded, PictureFormat::Targa},
    {"pcx", Decoded},
    {"wpg", Refused},
    {"art", Refused},
    {"cur", Refused},
    {"cut", Decoded, PictureFormat::Cut},
    {"emf", Refused},
    {"gem", Refused},
    {"hrz", Refused},
    {"iff", Refused},
    {"img", Refused},
    {"lbm", Refused},
    {"mac", Refused},
    {"msp", Refused},
    {"pbm", Decoded},
    {"pgm", Decoded},
    {"pic", Decoded, PictureFormat::AutodeskCel},
    {"png", Decoded},
    {"pnm", Refused},
    {"ppm", Decoded},
    {"ras", Refused},
    {"tif", Decoded},
    {"avi", KindUse::VideoClip},
    {"mov", Refused},
    {"ani", Refused},
    {"fax", Decoded, PictureFormat::Fax},
    {"bw", Decoded},
    {"rgb", Decoded},
    {"sgi", Decoded},
    {"vst", Decoded, PictureFormat::Targa},
    {"icb", Decoded, PictureFormat::Targa},
    {"vda", Decoded, PictureFormat::Targa},
    {"win", Decoded, PictureFormat::Targa},
    {"pcc", Decoded},
    {"pcd", Decoded},
    {"pal", Decoded, PictureFormat::HaloPalette},
    {"rla", Decoded, PictureFormat::Rla},
    {"rpf", Decoded, PictureFormat::Rla},
    {"psd", Decoded},
    {"pdd", Decoded},
    {"psp", Decoded},
    {"exe", KindUse::Program},
    {"dll", KindUse::Program},
    {"scr", KindUse::Program},
    {"cel", Decoded, PictureFormat::AutodeskCel},
}};

// Other spellings of a kind's extension.
struct ExtensionAlias {
    const char* extension;
    int kind;
};
constexpr std::array<ExtensionAlias, 2> kAliases = {{{"jpeg", 3}, {"tiff", 29}}};

const KindRow* kindRow(int kind) {
    return kind >= 0 && kind < kPictureExtensionCount ? &kKinds[static_cast<std::size_t>(kind)] : nullptr;
}

} // namespace

const std::array<const char*, kPictureExtensionCount> PictureExtensions = [] {
    std::array<const char*, kPictureExtensionCount> extensions{};
    for (std::size_t i = 0; i < extensions.size(); ++i)
        extensions[i] = kKinds[i].extension;
    return extensions;
}();

namespace {

thread_local PictureLoadStatus lastStatus = PictureLoadStatus::NotAPicture;
thread_local QString lastError;

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < separator)
        return name;
    return name.mid(dot + 1);
}

QString programTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Lumenvale") : title;
}

PictureLoadStatus finish(PictureLoadStatus status, const QString& error, QString& ErrorText) {
    lastStatus = status;
    lastError = error;
    ErrorText = error;
    return status;
}

QString tooLargeText() {
    return QStringLiteral("The picture file is larger than %1 MiB").arg(kMaxPictureFileBytes >> 20);
}

// Reads the rest of the stream, refusing more than a picture file may hold. A file opened here
// has the size fstat gave (fileSize): it is read to that size and no further, into one block of
// that size that bytes then shows without a copy (owner keeps it). Other streams are read in
// pieces: one read of the limit's size would allocate the whole limit (512 MiB) for every
// picture, which fails where memory is not overcommitted.
bool readAll(QIODevice& stream, std::int64_t fileSize, TLargeBuffer& owner, QByteArray& bytes,
             QString& error) {
    constexpr qint64 kPieceBytes = qint64{1} << 20;
    bytes.clear();
    if (fileSize > kMaxPictureFileBytes) {
        error = tooLargeText();
        return false;
    }
    if (auto* file = qobject_cast<QFile*>(&stream); file && fileSize >= 0) {
        if (!readOpenedFile(*file, fileSize, owner, error))
            return false;
        bytes = owner.view();
        return true;
    }
    while (bytes.size() <= kMaxPictureFileBytes) {
        const QByteArray piece =
            stream.read(std::min<qint64>(kPieceBytes, kMaxPictureFileBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kMaxPictureFileBytes) {
        bytes.clear();
        error = tooLargeText();
        return false;
    }
    return true;
}

// What a caller wants smaller than the picture: no smaller than atLeast on both sides, or, for
// a square thumbnail of squareSide, no smaller than the thumbnail's picture; or, for a picture
// stretched to placed, no smaller than that once crop is taken (JPEG only, with the decoder's
// memory from budget, and a JPEG file streamed into the decoder).
struct SizeWish {
    QSize atLeast;
    int squareSide = 0;
    const CropRect* crop = nullptr; // set for a placed picture
    QSize placed{};
    TJpegMemoryBudget* budget = nullptr;
};

// The part of a picture a crop keeps, in the picture's pixels; empty for no crop.
QRect cropPart(const CropRect& crop) {
    if (crop.Right <= 0 || crop.Right <= crop.Left || crop.Bottom <= crop.Top)
        return {};
    return QRect(QPoint(crop.Left, crop.Top), QPoint(crop.Right - 1, crop.Bottom - 1));
}

JpegDecodeOptions placedJpegOptions(const SizeWish& wish) {
    return {wish.placed, cropPart(*wish.crop), wish.budget};
}

// The size the decoder may shrink to, once the picture's bytes are known.
QSize shrinkLimit(const SizeWish& wish, const QByteArray& bytes) {
    if (wish.squareSide <= 0)
        return wish.atLeast;
    const QSize full = jpegPictureSize(bytes);
    if (full.isEmpty())
        return {}; // not a JPEG, or a damaged one: decoded at full size, as always
    return thumbnailTargetSize(full.width(), full.height(), wish.squareSide);
}

// A picture over the budget is named with its file, so the message says which one it is.
QString namingFile(const QString& error, const QString& fileName) {
    if (!isPictureSizeError(error))
        return error;
    return QStringLiteral("%1: %2").arg(fileName, error);
}

// fullSize, when given, gets the picture's own size when it loads (the picture may be smaller).
PictureLoadStatus loadPictureCore(QIODevice& stream, const QString& fileName, QImage& picture,
                                  QString& errorText, const SizeWish& wish, PictureTransparency transparency,
                                  std::int64_t fileSize = -1, QSize* fullSize = nullptr) {
    int kind = -1;
    if (!IsPictureFileExt(fileName, kind))
        return finish(PictureLoadStatus::NotAPicture, {}, errorText);
    picture = QImage();
    if (kind == kVideoClipKind) {
        QString error;
        picture = LoadAviThumbnail(fileName, error);
        if (fullSize)
            *fullSize = picture.size();
        return finish(PictureLoadStatus::Loaded, error, errorText);
    }
    if (!isLoadablePictureKind(kind))
        return finish(PictureLoadStatus::Failed,
                      programTitle() + QStringLiteral(" does not recognize the format of ") + fileName,
                      errorText);
    TLargeBuffer owner;
    QByteArray bytes;
    QString error;
    const KindRow& byKind = *kindRow(kind);
    DecodedPicture decoded;
    char start[3] = {};
    if (wish.crop && fileSize >= 0 && stream.peek(start, 3) == 3 &&
        detectPictureFormat(QByteArray::fromRawData(start, 3)) == PictureFormat::Jpeg) {
        // A placed JPEG file goes into the decoder as it is read.
        if (fileSize > kMaxPictureFileBytes)
            return finish(PictureLoadStatus::Failed, tooLargeText(), errorText);
        decoded = decodeJpeg(stream, placedJpegOptions(wish), fileSize);
    } else {
        if (!readAll(stream, fileSize, owner, bytes, error))
            return finish(PictureLoadStatus::Failed, error, errorText);
        if (wish.crop && detectPictureFormat(bytes) == PictureFormat::Jpeg) {
            decoded = decodeJpeg(bytes, placedJpegOptions(wish));
        } else {
            const QSize atLeast = shrinkLimit(wish, bytes);
            decoded = decodePicture(bytes, byKind.format, atLeast);
            if (decoded.outcome == DecodedPicture::Outcome::NotRecognised && byKind.byExtension)
                decoded = decodePictureAs(bytes, byKind.format, atLeast);
        }
    }
    switch (decoded.outcome) {
    case DecodedPicture::Outcome::Loaded:
        if (fullSize)
            *fullSize = decoded.fullSize;
        picture = transparency == PictureTransparency::Kept ? std::move(decoded.image)
                                                            : toOpaqueRgb32(decoded.image);
        return finish(PictureLoadStatus::Loaded, {}, errorText);
    case DecodedPicture::Outcome::Failed:
        return finish(PictureLoadStatus::Failed, namingFile(decoded.error, fileName), errorText);
    case DecodedPicture::Outcome::NotRecognised:
        break;
    }
    return finish(PictureLoadStatus::NotLoaded, {}, errorText);
}

// Regular files only: a FIFO would block the open and a device would never end. Returns the
// file's size.
std::int64_t openForReading(QFile& file, const QString& fileName) {
    std::int64_t size = 0;
    QString reason;
    if (!openRegularFile(fileName, file, size, reason))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason).toStdString());
    return size;
}

// The crop of a picture whose own size is full, taken from picture, which is that picture or a
// smaller decode of it: the crop's edges then scale with the picture, rounded to its nearest
// pixels (at least one pixel kept each way).
void applyCrop(QImage& picture, const CropRect& crop, QSize full) {
    // An empty or inverted crop from a damaged show keeps the picture whole, and so does one
    // that misses the picture.
    const QRect part = cropPart(crop).intersected(QRect(QPoint(0, 0), full));
    if (part.isEmpty())
        return;
    if (picture.size() == full) {
        picture = picture.copy(part);
        return;
    }
    const auto scaled = [](int edge, int whole, int now) {
        return std::clamp(roundHalfEven32(static_cast<long double>(edge) * now / whole), 0, now);
    };
    const int left = std::min(scaled(part.left(), full.width(), picture.width()), picture.width() - 1);
    const int top = std::min(scaled(part.top(), full.height(), picture.height()), picture.height() - 1);
    const int right = std::max(scaled(part.left() + part.width(), full.width(), picture.width()), left + 1);
    const int bottom = std::max(scaled(part.top() + part.height(), full.height(), picture.height()), top + 1);
    picture = picture.copy(QRect(left, top, right - left, bottom - top));
}

void applyCrop(QImage& picture, const CropRect& crop) {
    applyCrop(picture, crop, picture.size());
}

// LoadPictureCroppedAtLeast on an open stream; fileSize as loadPictureCore's.
PictureLoadStatus loadPlaced(QIODevice& stream, const QString& fileName, QImage& picture, QString& errorText,
                             const CropRect& crop, const TPictureLoadWish& wish,
                             PictureTransparency transparency, std::int64_t fileSize) {
    SizeWish placed;
    placed.crop = &crop;
    placed.placed = wish.AtLeast;
    placed.budget = wish.Budget;
    QSize full;
    const PictureLoadStatus status =
        loadPictureCore(stream, fileName, picture, errorText, placed, transparency, fileSize, &full);
    if (status == PictureLoadStatus::Loaded)
        applyCrop(picture, crop, full);
    return status;
}

} // namespace

bool IsPictureFileExt(const QString& Name, int& Kind) {
    Kind = -1;
    const QString ext = extensionOf(Name).toLower();
    for (const ExtensionAlias& alias : kAliases) {
        if (ext == QLatin1String(alias.extension)) {
            Kind = alias.kind;
            return true;
        }
    }
    for (int i = 0; i < kPictureExtensionCount; ++i) {
        const KindRow& row = kKinds[static_cast<std::size_t>(i)];
        if (ext == QLatin1String(row.extension)) {
            if (row.use == KindUse::Program)
                return false;
            Kind = i;
            return true;
        }
    }
    return false;
}

bool isLoadablePictureKind(int kind) {
    const KindRow* row = kindRow(kind);
    return row && row->use == KindUse::Decoded;
}

QStringList AcceptedPictureExtensions(int kind) {
    const KindRow* row = kindRow(kind);
    if (!row || (row->use != KindUse::Decoded && row->use != KindUse::VideoClip))
        return {};
    QStringList extensions{QLatin1String(row->extension)};
    for (const ExtensionAlias& alias : kAliases)
        if (alias.kind == kind)
            extensions << QLatin1String(alias.extension);
    return extensions;
}

QStringList AcceptedPictureExtensions() {
    QStringList extensions;
    for (int kind = 0; kind < kPictureExtensionCount; ++kind)
        extensions << AcceptedPictureExtensions(kind);
    return extensions;
}

PictureLoadStatus LoadPictureFile(const QString& FileName, QImage& Picture, QString& ErrorText,
                                  PictureTransparency transparency) {
    QFile file;
    const std::int64_t size = openForReading(file, FileName);
    return loadPictureCore(file, FileName, Picture, ErrorText, {}, transparency, size);
}

PictureLoadStatus LoadPictureStream(QIODevice& Stream, const QString& FileName, QImage& Picture,
                                    QString& ErrorText, PictureTransparency transparency) {
    return loadPictureCore(Stream, FileName, Picture, ErrorText, {}, transparency);
}

PictureLoadStatus LoadPictureFileAtLeast(const QString& FileName, QImage& Picture, QString& ErrorText,
                                         QSize atLeast) {
    QFile file;
    const std::int64_t size = openForReading(file, FileName);
    return loadPictureCore(file, FileName, Picture, ErrorText, {atLeast}, PictureTransparency::LaidOverWhite,
                           size);
}

PictureLoadStatus LoadPictureThumbnail(const QString& FileName, int Size, QImage& Thumbnail,
                                       QSize& PictureSize, QString& ErrorText) {
    QFile file;
    const std::int64_t size = openForReading(file, FileName);
    QImage picture;
    QSize full;
    // Transparent parts are shown over a checkerboard (MakeSquareThumbnail), never over white,
    // where a light picture would vanish.
    const PictureLoadStatus status = loadPictureCore(
        file, FileName, picture, ErrorText, {{}, std::max(Size, 1)}, PictureTransparency::Kept, size, &full);
    if (status == PictureLoadStatus::Loaded) {
        PictureSize = full;
        Thumbnail = MakeSquareThumbnail(picture, Size, full);
    }
    return status;
}

PictureLoadStatus LoadPictureCropped(const QString& FileName, QImage& Picture, QString& ErrorText,
                                     const CropRect& Crop, PictureTransparency transparency) {
    const PictureLoadStatus status = LoadPictureFile(FileName, Picture, ErrorText, transparency);
    if (status == PictureLoadStatus::Loaded)
        applyCrop(Picture, Crop);
    return status;
}

PictureLoadStatus LoadPictureCropped(QIODevice& Stream, const QString& FileName, QImage& Picture,
                                     QString& ErrorText, const CropRect& Crop,
                                     PictureTransparency transparency) {
    const PictureLoadStatus status = LoadPictureStream(Stream, FileName, Picture, ErrorText, transparency);
    if (status == PictureLoadStatus::Loaded)
        applyCrop(Picture, Crop);
    return status;
}

PictureLoadStatus LoadPictureCroppedAtLeast(const QString& FileName, QImage& Picture, QString& ErrorText,
                                            const CropRect& Crop, const TPictureLoadWish& Wish,
                                            PictureTransparency transparency) {
    QFile file;
    const std::int64_t size = openForReading(file, FileName);
    return loadPlaced(file, FileName, Picture, ErrorText, Crop, Wish, transparency, size);
}

PictureLoadStatus LoadPictureCroppedAtLeast(QIODevice& Stream, const QString& FileName, QImage& Picture,
                                            QString& ErrorText, const CropRect& Crop,
                                            const TPictureLoadWish& Wish, PictureTransparency transparency) {
    return loadPlaced(Stream, FileName, Picture, ErrorText, Crop, Wish, transparency, -1);
}

PictureLoadStatus lastPictureLoadStatus() {
    return lastStatus;
}

QString lastPictureLoadError() {
    return lastError;
}

QSize thumbnailTargetSize(int width, int height, int Size) {
    int targetWidth, targetHeight;
    if (width > height) {
        const double ratio = height == 0 ? 0.1 : static_cast<double>(width) / height;
        targetWidth = Size;
        targetHeight = std::max(2, roundHalfEven32(Size / ratio - 0.5));
    } else {
        const double ratio = width == 0 ? 0.1 : static_cast<double>(height) / width;
        targetHeight = Size;
        targetWidth = std::max(2, roundHalfEven32(Size / ratio - 0.5));
    }
    if (Size >= width && Size >= height) {
        targetWidth = width; // never enlarged
        targetHeight = height;
    }
    if (targetWidth <= 4 && targetHeight <= 4) {
        targetWidth = std::max(width, 4);
        targetHeight = std::max(height, 4);
    }
    return {targetWidth, targetHeight};
}

QImage MakeSquareThumbnail(const QImage& Picture, int Size) {
    return MakeSquareThumbnail(Picture, Size, Picture.size());
}

namespace {

// A checkerboard of two middle greys under the transparent parts of a thumbnail, as picture
// editors show transparency: the picture's light and dark parts both stand out against it, and
// it tells a transparent part from a white one.
constexpr int kCheckerCell = 8;
constexpr QRgb kCheckerLight = 0xFF999999u;
constexpr QRgb kCheckerDark = 0xFF666666u;

QRgb checkerAt(int x, int y) {
    return ((x / kCheckerCell + y / kCheckerCell) % 2) == 0 ? kCheckerLight : kCheckerDark;
}

// A picture with transparent parts resampled to target and laid over the checkerboard. The
// premultiplied colours and the alpha are resampled apart, with the same weights, which is
// what resampling the premultiplied pixels whole would give.
QImage resampledOverChecks(const QImage& picture, QSize target, ResampleFilter filter) {
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return {};
    // The resampler reads red, green and blue only: the premultiplied pixels serve as they are.
    const QImage colours(premultiplied.constBits(), premultiplied.width(), premultiplied.height(),
                         premultiplied.bytesPerLine(), QImage::Format_RGB32);
    QImage alphas(premultiplied.size(), QImage::Format_RGB32);
    if (alphas.isNull())
        return {};
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(alphas.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = qRgb(a, a, a);
        }
    }
    QImage result = resamplePicture(colours, target.width(), target.height(), filter);
    const QImage coverage = resamplePicture(alphas, target.width(), target.height(), filter);
    if (result.isNull() || coverage.isNull())
        return {};
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const auto* alpha = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int uncovered = 255 - qRed(alpha[x]);
            const QRgb check = checkerAt(x, y);
            auto over = [&](int colour, int back) {
                return std::min(255, colour + (back * uncovered + 127) / 255);
            };
            line[x] = qRgb(over(qRed(line[x]), qRed(check)), over(qGreen(line[x]), qGreen(check)),
                           over(qBlue(line[x]), qBlue(check)));
        }
    }
    return result;
}

} // namespace

QImage MakeSquareThumbnail(const QImage& Picture, int Size, QSize PictureSize) {
    if (Size < 1)
        return {};
    QImage square(Size, Size, QImage::Format_RGB32);
    square.fill(kThumbnailMarginColour);
    if (Picture.isNull() || Picture.width() < 1 || Picture.height() < 1 || PictureSize.width() < 1 ||
        PictureSize.height() < 1)
        return square; // nothing to scale: a resampler would divide by the empty side
    // The size and placement come from the picture's own size; the pixels from what was decoded.
    const QSize target = thumbnailTargetSize(PictureSize.width(), PictureSize.height(), Size);
    const ResampleFilter filter =
        target.width() < PictureSize.width() ? ResampleFilter::Triangle : ResampleFilter::Box;
    const QImage scaled = Picture.hasAlphaChannel()
                              ? resampledOverChecks(Picture, target, filter)
                              : resamplePicture(Picture, target.width(), target.height(), filter);
    QPainter painter(&square);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((Size - target.width()) / 2, (Size - target.height()) / 2, scaled);
    painter.end();
    return square;
}
