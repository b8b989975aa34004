// The next slide: its picture read on the picture thread, its style-sheet-applied copy, its
// composition into the work bitmap.

#include "player/SlidePrep.h"

#include "compose/ImageControl.h"
#include "compose/RenderSlide.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "player/ImageLoadThread.h"
#include "player/ShowArchive.h"

#include <QBuffer>
#include <QPainter>

// The size slides are composed at: the screen the show's geometry is expressed in.
QSize TSlidePrepForm::showScreenSize() const {
    if (currentShow_ && !currentShow_->CurrentSize.isEmpty())
        return currentShow_->CurrentSize;
    return ScreenSize();
}

// Starts reading the picture of the slide at NextIndex; an index outside the show reads nothing.
void TSlidePrepForm::StartImageLoad() {
    ImageThread_.reset(); // waits for the one before
    ImageStream_.clear();
    imageStreamValid_ = false;
    const TSlide* slide = slideAt(nextIndex_);
    if (!slide)
        return;
    auto applied = std::make_unique<TSlide>();
    applied->ApplyStyleSheet(*slide, currentShow_->StyleSheet, false);
    ImageThread_ = std::make_unique<TImageLoadThread>(std::move(applied), Archive_);
}

void TSlidePrepForm::PrepareNextSlide() {
    preparedSlide_.reset();
    const TSlide* slide = slideAt(nextIndex_);
    if (!slide)
        return;
    preparedSlide_ = std::make_unique<TSlide>();
    preparedSlide_->ApplyStyleSheet(*slide, currentShow_->StyleSheet, false);
    QImage bitmap;
    ComposeSlide(*preparedSlide_, bitmap);
    WorkBitmap_ = bitmap;
}

// Composes S over what the canvas shows now (what the new slide leaves undrawn keeps it).
void TSlidePrepForm::ComposeSlide(TSlide& S, QImage& Bitmap) {
    Bitmap = QImage(showScreenSize(), QImage::Format_RGB32);
    Bitmap.fill(Qt::black);
    const QImage& shown = SlideCanvas_->Picture();
    if (!shown.isNull()) {
        QPainter painter(&Bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(Bitmap.rect(), shown);
    }

    if (ImageThread_) {
        const int returnValue = ImageThread_->WaitFor();
        ImageStream_ = std::move(ImageThread_->Bytes());
        imageStreamValid_ = returnValue == 0 && !ImageStream_.isEmpty();
        if (returnValue != 0)
            S.Captions.push_back(MissingPictureCaption(S.FileName, Bitmap.width()));
        ImageThread_.reset();
    }
    ChangedRegion_ = QRegion();
    QBuffer stream(&ImageStream_);
    const bool haveStream = imageStreamValid_ && stream.open(QIODevice::ReadOnly);
    S.RenderSlide(Bitmap, haveStream ? &stream : nullptr, rsDrawAll, &ChangedRegion_);
    stream.close();
    // The bytes belong to this slide only.
    ImageStream_.clear();
    imageStreamValid_ = false;
    if (Archive_)
        Archive_->DeleteExtractedPictures();
}

// The composed picture as the canvas shows it: stretched to the canvas (a Pan's larger picture
// is travelled across as it is).
QImage TSlidePrepForm::pictureForCanvas(const QImage& composed, bool pan) const {
    const QSize canvas = SlideCanvas_->size();
    if (pan || composed.size() == canvas || canvas.isEmpty())
        return composed.copy();
    return composed.scaled(canvas, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}
