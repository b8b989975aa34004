#include "compose/RenderSlide.h"

#include "base/AsmTrunc.h"
#include "base/ColorToRGB.h"
#include "compose/CaptionDraw.h"
#include "compose/RotateBitmapUnit.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/PictureDecoding.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The extents of what a slide shows, for the Pan effect's canvas.
struct Extents {
    qint64 leastLeft;
    qint64 greatestRight = 0;
    qint64 leastTop;
    qint64 greatestBottom = 0;

    Extents(int width, int height) : leastLeft(width), leastTop(height) {}

    void grow(const QRect& r) {
        if (r.isEmpty()) // an empty caption covers nothing
            return;
        leastLeft = std::min<qint64>(leastLeft, r.left());
        greatestRight = std::max<qint64>(greatestRight, qint64{r.left()} + r.width());
        leastTop = std::min<qint64>(leastTop, r.top());
        greatestBottom = std::max<qint64>(greatestBottom, qint64{r.top()} + r.height());
    }
};

// Where the Pan effect's canvas starts and how large it is.
struct PanCanvas {
    QSize size;
    QPoint offset; // added to every position of the slide
};

PanCanvas panCanvas(const TSlide& slide, Extents e, int width, int height) {
    PanCanvas pan{QSize(width, height), QPoint()};
    if (slide.Transition.TransitionType() != ttPan)
        return pan;
    const TTEEffectDirection direction = slide.Transition.Direction;
    qint64 newWidth = width;
    qint64 newHeight = height;
    switch (direction) {
    case tedRight: {
        const qint64 margin = width - e.greatestRight;
        newWidth = e.greatestRight - e.leastLeft + 2 * margin;
        e.leastLeft -= margin;
        break;
    }
    case tedDown: {
        const qint64 margin = height - e.greatestBottom;
        newHeight = e.greatestBottom - e.leastTop + 2 * margin;
        e.leastTop -= margin;
        break;
    }
    case tedUp:
        newHeight = e.greatestBottom + e.leastTop;
        break;
    default:
        newWidth = e.greatestRight + e.leastLeft;
        break;
    }
    // Placements from a file may point anywhere: the canvas grows only so far.
    const qint64 maxWidth = qint64{width} * kMaxPanCanvasFactor;
    const qint64 maxHeight = qint64{height} * kMaxPanCanvasFactor;
    pan.size = QSize(static_cast<int>(std::clamp<qint64>(newWidth, width, maxWidth)),
                     static_cast<int>(std::clamp<qint64>(newHeight, height, maxHeight)));
    // Extents come from 16-bit positions and measured text: far inside the int range, but the
    // offset is narrowed explicitly all the same.
    constexpr qint64 kOffsetLimit = qint64{1} << 28;
    if (direction == tedRight)
        pan.offset.setX(static_cast<int>(std::clamp<qint64>(-e.leastLeft, -kOffsetLimit, kOffsetLimit)));
    else if (direction == tedDown)
        pan.offset.setY(static_cast<int>(std::clamp<qint64>(-e.leastTop, -kOffsetLimit, kOffsetLimit)));
    return pan;
}

// The top-left corner of the picture on the screen.
QPoint picturePosition(const TSlide& slide, const QImage& image, int width, int height) {
    if (!slide.Center)
        return {slide.Placement.Left, slide.Placement.Top};
    return {static_cast<int>(AsmTrunc((width - image.width()) * 0.5L)),
            static_cast<int>(AsmTrunc((height - image.height()) * 0.5L))};
}

std::int16_t toInt16(int v) {
    return static_cast<std::int16_t>(std::clamp<int>(v, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

TRect toTRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The canvas grown to size; the new part is black.
void enlarge(QImage& bitmap, QSize size) {
    if (size.width() <= bitmap.width() && size.height() <= bitmap.height())
        return;
    QImage larger(std::max(size.width(), bitmap.width()), std::max(size.height(), bitmap.height()),
                  QImage::Format_RGB32);
    if (larger.isNull())
        return;
    larger.fill(Qt::black);
    QPainter painter(&larger);
    painter.drawImage(0, 0, bitmap);
    painter.end();
    bitmap = std::move(larger);
}

// A transparent picture laid over what lies beneath it on the canvas: from here on the picture
// is an opaque Format_RGB32 image, as it shows on the screen (and as the Zoom effect later
// enlarges it). Parts of the picture off the canvas lie over black.
QImage composedOver(const QImage& canvas, QPoint at, const QImage& picture) {
    QImage composed(picture.size(), QImage::Format_RGB32);
    if (composed.isNull())
        return picture; // no memory for the copy: the picture is drawn as it is
    composed.fill(Qt::black);
    QPainter painter(&composed);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(-at, canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, picture);
    painter.end();
    return composed;
}

} // namespace

QSize placedPictureSize(int width, int height) {
    // The loader's limits: a placement beyond them could not be allocated.
    if (checkPictureSize(width, height))
        return {};
    return {width, height};
}

QImage PictureOverBackground(const TSlide& slide, const QImage& picture, QSize screen) {
    if (!picture.hasAlphaChannel())
        return picture;
    if (slide.Overlay || slide.Transition.TransitionType() == ttFloat || screen.isEmpty())
        return {};
    // The background drawn as RenderSlide draws it for this slide, which also says where the
    // picture goes (on a Pan slide's grown canvas too): a slide rendered without its picture
    // gets the picture's place as its Placement.
    TSlide placed;
    placed.CopySlide(slide, false, false, false);
    QImage canvas(screen, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    placed.RenderSlide(canvas, nullptr, rsDrawBackground, nullptr);
    const QImage composed =
        composedOver(canvas, QPoint(placed.Placement.Left, placed.Placement.Top), picture);
    return composed.hasAlphaChannel() ? QImage() : composed;
}

namespace {

// The slide's picture cut to its crop, no smaller than target (the size it is stretched to)
// where the decoder can shrink it while decoding.
PictureLoadStatus loadAtPlacedSize(const TSlide& slide, QImage& picture, QIODevice* stream, QSize target,
                                   TJpegMemoryBudget* budget) {
    const CropRect crop{slide.PictureCrop.Left, slide.PictureCrop.Top, slide.PictureCrop.Right,
                        slide.PictureCrop.Bottom};
    const TPictureLoadWish wish{target, budget};
    QString error;
    return stream ? LoadPictureCroppedAtLeast(*stream, slide.FileName, picture, error, crop, wish,
                                              PictureTransparency::Kept)
                  : LoadPictureCroppedAtLeast(slide.FileName, picture, error, crop, wish,
                                              PictureTransparency::Kept);
}

} // namespace

TRenderedImage::TRenderedImage(TSlide& slide, bool loadPicture, QIODevice* pictureStream,
                               TPictureDecode decode, TJpegMemoryBudget* budget)
    : FileName(slide.FileName) {
    const QSize placed = placedPictureSize(slide.Placement.Width, slide.Placement.Height);
    const bool quarter = slide.Rotation == r90 || slide.Rotation == r270;
    QImage picture;
    if (!placed.isEmpty()) {
        if (loadPicture) {
            try {
                const PictureLoadStatus status =
                    decode == TPictureDecode::AtPlacedSize
                        ? loadAtPlacedSize(slide, picture, pictureStream,
                                           quarter ? placed.transposed() : placed, budget)
                        : slide.LoadPicture(slide.FileName, picture, pictureStream,
                                            PictureTransparency::Kept);
                if (status != PictureLoadStatus::Loaded)
                    picture = QImage();
            } catch (const EFOpenError&) {
                picture = QImage();
            }
        } else {
            // Nothing is drawn from it: a blank of the final size is all the caller needs.
            picture = QImage(placed, QImage::Format_RGB32);
            if (!picture.isNull())
                picture.fill(Qt::black);
        }
    }
    if (picture.isNull()) {
        slide.CropToImage = false;
        return;
    }
    if (loadPicture) {
        // Stretched once to the placed size before turning: a quarter turn swaps the sides.
        const QSize target = quarter ? placed.transposed() : placed;
        if (picture.size() != target)
            picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Opaque pictures are Format_RGB32; transparent ones keep their alpha until composed.
        const QImage::Format format =
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (picture.format() != format)
            picture = picture.convertToFormat(format);
        if (!picture.isNull() && !slide.IsVideoClip()) {
            QImage turned = slide.RotatePicture(picture);
            if (!turned.isNull())
                picture = std::move(turned);
        }
        if (picture.isNull()) { // no memory for the stretched picture
            slide.CropToImage = false;
            return;
        }
    }
    if (slide.BorderWidth > 0) {
        // The frame is a pen of the border width along the picture's outermost pixels: the
        // half of the pen outside the picture is lost.
        QPainter painter(&picture);
        DrawPenOutline(painter, 0, 0, picture.width() - 1, picture.height() - 1, slide.BorderWidth,
                       toQColor(slide.BorderColor));
    }
    Bitmap = std::move(picture);
}

QImage TSlide::RotatePicture(const QImage& bitmap) const {
    switch (Rotation) {
    case r90:
        return RotateBitmap90(bitmap);
    case r180:
        return RotateBitmap180(bitmap);
    case r270:
        return RotateBitmap270(bitmap);
    case r0:
        break;
    }
    return {};
}

void TSlide::RenderSlide(QImage& bitmap, QIODevice* pictureStream, int flags, QRegion* region,
                         const TCaptionFields* fields) {
    renderSlide(bitmap, pictureStream, nullptr, flags, region, fields);
}

void TSlide::RenderPreparedSlide(QImage& bitmap, TRenderedImage& Prepared, int flags, QRegion* region,
                                 const TCaptionFields* fields) {
    renderSlide(bitmap, nullptr, &Prepared, flags, region, fields);
}

void TSlide::renderSlide(QImage& bitmap, QIODevice* pictureStream, TRenderedImage* prepared, int flags,
                         QRegion* region, const TCaptionFields* fields) {
    if (!GetDisplayable() || bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    const TCaptionFields systemFields;
    const TCaptionFields& captionFields = fields ? *fields : systemFields;
    const int width = bitmap.width();
    const int height = bitmap.height();

    // The slide's geometry is expressed in the show's current size; the bitmap may be another.
    ScaleToScreen(width, height);
    ChangedArea = ScreenCrop;
    Extents extents(width, height);

    std::optional<TRenderedImage> image;
    if (!FileName.isEmpty()) {
        if (prepared && (flags & rsDrawPicture)) {
            image.emplace(std::move(*prepared));
            if (image->Bitmap.isNull())
                CropToImage = false; // as a picture that does not load here
        } else {
            image.emplace(*this, (flags & rsDrawPicture) != 0, pictureStream);
        }
        if (image->Bitmap.isNull())
            image.reset();
    }
    // Positions are taken on the screen, before the Pan canvas grows, and then shifted.
    QPoint pictureAt;
    if (image) {
        pictureAt = picturePosition(*this, image->Bitmap, width, height);
        extents.grow(QRect(pictureAt, image->Bitmap.size()));
    }

    bool anyCaption = false;
    if (flags & rsDrawCaptions) {
        for (const auto& caption : Captions) {
            if (caption->Visible) {
                extents.grow(DrawCaption(*caption, nullptr, QRect(0, 0, width, height), QPoint(), nullptr,
                                         SlideNumber, this, false, captionFields));
            }
        }
    }

    const PanCanvas pan = panCanvas(*this, extents, width, height);
    enlarge(bitmap, pan.size);
    const QRect canvasRect(0, 0, bitmap.width(), bitmap.height());

    QPainter painter(&bitmap);
    if ((flags & rsDrawBackground) && !Overlay && Transition.TransitionType() != ttFloat)
        Background.Draw(painter, bitmap.width(), bitmap.height());

    if (image) {
        const QRect placed(pictureAt + pan.offset, image->Bitmap.size());
        if (flags & rsDrawPicture) {
            if (image->Bitmap.hasAlphaChannel())
                image->Bitmap = composedOver(bitmap, placed.topLeft(), image->Bitmap);
            painter.drawImage(placed.topLeft(), image->Bitmap);
        } else {
            Placement = {toInt16(placed.height()), toInt16(placed.width()), toInt16(placed.top()),
                         toInt16(placed.left())};
        }
        if (region && (flags & rsDrawPicture))
            *region |= placed;
        if (CropToImage)
            ChangedArea = toTRect(placed);
    }

    if (flags & rsDrawCaptions) {
        for (const auto& caption : Captions) {
            if (!caption->Visible)
                continue;
            anyCaption = true;
            const QRect drawn = DrawCaption(*caption, &painter, canvasRect, pan.offset, region, SlideNumber,
                                            this, false, captionFields);
            if (caption->CropToCaption)
                ChangedArea = toTRect(drawn);
        }
        // The show's preset captions, on every slide; they take the bounds the slide's own
        // captions were drawn in (the screen's when it has none).
        if (const TSlideShow* show = OwnerShow()) {
            const QRect presetBounds = anyCaption ? canvasRect : QRect(0, 0, width, height);
            for (const TSlideCaption& preset : show->StyleSheet.PresetCaptions) {
                if (!preset.Visible)
                    continue;
                const QRect drawn = DrawCaption(preset, &painter, presetBounds, pan.offset, region,
                                                SlideNumber, this, false, captionFields);
                if (preset.CropToCaption)
                    ChangedArea = toTRect(drawn);
            }
        }
    }
    painter.end();

    // A slide without a picture file (a spacer, a slide of captions) leaves the last picture as it
    // is: a zoom spacer zooms into the picture composed before it.
    if ((flags & rsDrawPicture) && !FileName.isEmpty()) {
        if (TSlideShow* show = OwnerShow(); show && show->Playing())
            show->SetLastPicture(image ? image->Bitmap : QImage());
    }
}
