/*
 * Manages a slide's place in a show, copies slides and gives their derived views. Owner show and
 * source slide are held as weak references tied to those objects' lifetimes. CopySlide copies all
 * parts or only the shared settings and may link the copy to its original. ApplyStyleSheet builds
 * a linked display copy and overrides the parts the style sheet options select. Predecessor and
 * thumbnail lookups go through the owner show. TClipBoardSlide keeps its own thumbnail bitmap
 * instead of a show.
 */
#include "model/Slide.h"

#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"

#include <QPainter>

#include <algorithm>

TSlide::TSlide() : TSlide(nullptr) {}

TSlide::TSlide(TSlideShow* show) {
    SetOwnerShow(show);
    // At construction only, the added time is raised to at least the transition's length; later
    // edits do not keep this.
    Additional_Time = std::max(Additional_Time, Transition.Milliseconds);
}

TSlide::~TSlide() = default;

TSlideShow* TSlide::OwnerShow() const {
    return ownerShow_.Get();
}

void TSlide::SetOwnerShow(TSlideShow* show) {
    // A null show clears the link; otherwise the reference is tied to the show's Lifetime object.
    ownerShow_ = show ? TWeakRef<TSlideShow>(show, show->Lifetime()) : TWeakRef<TSlideShow>();
}

void TSlide::SetSourceSlide(const TSlide* slide) {
    sourceSlide_ = slide ? TWeakRef<const TSlide>(slide, slide->Lifetime()) : TWeakRef<const TSlide>();
}

TSlide* TSlide::AddToShow(std::unique_ptr<TSlide> slide, TSlideShow& show, int index) {
    // A null slide returns nullptr and leaves the show unchanged.
    if (!slide)
        return nullptr;
    if (!slide->GetDisplayable())
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstFlickerFreeRow());
    // The list entry's text is the lower-cased file name without its folder.
    const QString text = slide->FileNamePart();
    TSlide* added = show.Slides().Insert(index, text, std::move(slide));
    show.Modified = true;
    return added;
}

std::unique_ptr<TSlide> TSlide::RemoveFromShow(TSlideShow& show) {
    show.Modified = true;
    // Ownership passes back to the caller, and the show is marked modified first.
    return show.Slides().Take(show.Slides().IndexOf(this));
}

// Captions are appended, so callers must empty Captions first, as CopySlide does, or the source's
// captions end up after the old ones.
void TSlide::copyAllParts(const TSlide& source) {
    FileName = source.FileName;
    PictureKind = source.PictureKind;
    Placement = source.Placement;
    Center = source.Center;
    Animate = source.Animate;
    Overlay = source.Overlay;
    Spacer = source.Spacer;
    PlayState = source.PlayState;
    PlayedLate = source.PlayedLate;
    PlayTime = source.PlayTime;
    PlayCount = source.PlayCount;
    BorderWidth = source.BorderWidth;
    BorderColor = source.BorderColor;
    for (const auto& caption : source.Captions) {
        auto copy = std::make_unique<TSlideCaption>();
        copy->Assign(*caption);
        Captions.push_back(std::move(copy));
    }
    TrackA.Assign(source.TrackA);
    TrackB.Assign(source.TrackB);
    Schedule.Assign(source.Schedule);
    PictureCrop = source.PictureCrop;
    ScreenCrop = source.ScreenCrop;
    CropToImage = source.CropToImage;
    Rotation = source.Rotation;
}

void TSlide::CopySlide(const TSlide& source, bool copyThumbnail, bool link, bool partialOnly) {
    // Without this guard, Captions.clear() would empty the source's own captions before they are
    // copied.
    if (&source == this)
        return;
    // A partial copy keeps this slide's captions along with its picture and sounds.
    if (!partialOnly) {
        Captions.clear();
        copyAllParts(source);
    }

    // Copied by full and partial copies alike.
    Background.Assign(source.Background);
    Transition.Assign(source.Transition);
    Duration = source.Duration;
    Additional_Time = source.Additional_Time;
    Style_Sheet_Options = source.Style_Sheet_Options;
    // Reset so that a copy made without its thumbnail never points into another show's list.
    ThumbnailIndex = -1;

    // A clipboard source has no show, so the target keeps its own owner instead of being detached.
    if (!source.IsClipBoardSlide())
        SetOwnerShow(source.OwnerShow());

    // A clipboard target never takes an index here; TClipBoardSlide::Assign sets its own bitmap.
    if (copyThumbnail && !IsClipBoardSlide()) {
        ThumbnailIndex = source.ThumbnailIndex;
        // A clipboard source's index refers to its own bitmap, not to a show list. So the bitmap
        // is added to this slide's show and the new index is used. Without a show or a bitmap, the
        // index becomes -1.
        if (source.IsClipBoardSlide() && source.ThumbnailIndex >= 0) {
            const auto& clip = static_cast<const TClipBoardSlide&>(source);
            TSlideShow* show = OwnerShow();
            const int index = show && !clip.Thumbnail.isNull() ? show->AddThumbnail(clip.Thumbnail) : -1;
            ThumbnailIndex = static_cast<std::int16_t>(std::max(index, -1));
        }
    }

    ZoomTarget = source.ZoomTarget;
    ZoomOrigin = source.ZoomOrigin;
    SlideNumber = source.SlideNumber;

    if (link)
        SetSourceSlide(source.SourceSlide() ? source.SourceSlide() : &source);
    else
        SetSourceSlide(nullptr);
}

void TSlide::ApplyStyleSheet(const TSlide& source, const TStyleSheet& styleSheet, bool copyThumbnail) {
    // Works on a linked full copy and leaves the source unchanged.
    CopySlide(source, copyThumbnail, true, false);

    // A spacer never takes the style sheet's transition. Only the copy is changed: showing a
    // slide must not edit the stored one.
    if (Spacer)
        Style_Sheet_Options.Exclude(ssTransition);

    if (Style_Sheet_Options.Contains(ssTransition))
        Transition.Assign(styleSheet.Transition);
    if (Style_Sheet_Options.Contains(ssBackground))
        Background.Assign(styleSheet.Background);
    if (Style_Sheet_Options.Contains(ssDuration)) {
        Duration = styleSheet.DurationKind;
        Additional_Time = styleSheet.DurationTime;
    }
    // Each caption is paired with the source's caption at the same index; after the full copy the
    // two counts match.
    for (std::size_t i = 0; i < Captions.size() && i < source.Captions.size(); ++i)
        Captions[i]->ApplyStyleSheet(*source.Captions[i], styleSheet);
    if (Style_Sheet_Options.Contains(ssImageBorder)) {
        BorderWidth = styleSheet.ImageBorderWidth;
        BorderColor = styleSheet.ImageBorderColor;
    }
}

bool TSlide::GetDisplayable() const {
    return !(Spacer && Transition.TransitionType() != ttZoom);
}

TSlide* TSlide::GetPredecessor() const {
    const TSlideShow* show = OwnerShow();
    if (!show)
        return nullptr;
    // A linked copy is not in the show's list, so its source's position is looked up instead.
    // index > 0 gives nullptr both for the first slide and for a slide not found.
    const TSlide* key = SourceSlide() ? SourceSlide() : this;
    const int index = show->Slides().IndexOf(key);
    return index > 0 ? show->Slides().Slide(index - 1) : nullptr;
}

void TSlide::ClearCrop() {
    PictureCrop = TRect();
    CropToImage = false;
    for (auto& caption : Captions)
        caption->CropToCaption = false;
}

bool TSlide::IsCroppedToCaption() const {
    return CropToImage || std::any_of(Captions.begin(), Captions.end(),
                                      [](const auto& caption) { return caption->CropToCaption; });
}

bool TSlide::SamePictureSettings(const TSlide& a, const TSlide* b) {
    // A null b gives false. Compares what changes the decoded picture: the file, the rotation, the
    // placed size and the crop, but not the position.
    return b && a.FileName == b->FileName && a.Rotation == b->Rotation &&
           a.Placement.Height == b->Placement.Height && a.Placement.Width == b->Placement.Width &&
           a.PictureCrop == b->PictureCrop;
}

PictureLoadStatus TSlide::LoadPicture(const QString& fileName, QImage& picture, QIODevice* stream,
                                      PictureTransparency transparency) const {
    const CropRect crop{PictureCrop.Left, PictureCrop.Top, PictureCrop.Right, PictureCrop.Bottom};
    QString errorText;
    // Only the load status is returned; the error text is dropped.
    return stream ? LoadPictureCropped(*stream, fileName, picture, errorText, crop, transparency)
                  : LoadPictureCropped(fileName, picture, errorText, crop, transparency);
}

bool TSlide::IsVideoClip() const {
    int kind = -1;
    // kind is only tested when IsPictureFileExt accepts the name.
    return IsPictureFileExt(FileName, kind) && kind == kVideoClipKind;
}

QImage TSlide::GetThumbnail() const {
    if (IsClipBoardSlide()) {
        // A clipboard slide has no show: its own bitmap gives the size.
        return static_cast<const TClipBoardSlide*>(this)->Thumbnail;
    }
    const TSlideShow* show = OwnerShow();
    if (!show || !show->Thumbnails)
        return {};
    const QImage image = show->Thumbnails->Image(ThumbnailIndex);
    if (image.isNull())
        return {};
    const int size = show->ThumbnailSize;
    // A square of the show's size is returned as is. Anything else is drawn at the top left of
    // such a square: with size 96, a 96x72 image gets a 24-pixel strip below, and a larger image
    // is cut at the right and bottom.
    if (image.width() == size && image.height() == size)
        return image;
    QImage square(size, size, QImage::Format_RGB32);
    square.fill(kThumbnailMarginColour); // as the margins of every thumbnail
    QPainter painter(&square);
    painter.drawImage(0, 0, image);
    return square;
}

QString TSlide::FilePathPart() const {
    // The path is lower-cased here. SetFilePathPart keeps the case of the name it rejoins.
    return ExtractFilePath(FileName).toLower();
}

void TSlide::SetFilePathPart(const QString& folder) {
    FileName = JoinFolderAndName(folder, ExtractFileName(FileName));
}

QString TSlide::FileNamePart() const {
    return ExtractFileName(FileName).toLower();
}

void TSlide::SetFileNamePart(const QString& name) {
    // The new name is appended to the old path text unchanged.
    FileName = ExtractFilePath(FileName) + name;
}

const TPropertyTable& TSlide::Properties() {
    using namespace lvprops;
    using S = TSlide;
    // Displayable and Predecessor are read-only. Predecessor carries a pointer, so GetPropText
    // shows it as "(TSlide)" or "(nil)".
    static const TPropertyTable table{
        field("BorderWidth", lvtypes::Byte, &S::BorderWidth),
        field("BorderColor", lvtypes::Color, &S::BorderColor),
        accessor<S>(
            "FilePathPart", lvtypes::String, [](const S& s) { return s.FilePathPart(); },
            [](S& s, const QString& v) { s.SetFilePathPart(v); }),
        accessor<S>(
            "FileNamePart", lvtypes::String, [](const S& s) { return s.FileNamePart(); },
            [](S& s, const QString& v) { s.SetFileNamePart(v); }),
        field("Center", lvtypes::Boolean, &S::Center),
        field("Duration", lvtypes::SlideDurationType, &S::Duration),
        field("Additional_Time", lvtypes::Integer, &S::Additional_Time),
        field("Rotation", lvtypes::Rotation, &S::Rotation),
        field("Style_Sheet_Options", lvtypes::StyleSheetOptionsSet, &S::Style_Sheet_Options),
        field("Animate", lvtypes::Boolean, &S::Animate),
        field("Overlay", lvtypes::Boolean, &S::Overlay),
        field("Spacer", lvtypes::Boolean, &S::Spacer),
        field("ZoomTarget", lvtypes::SmallInt, &S::ZoomTarget),
        reader<S>("Displayable", lvtypes::Boolean, [](const S& s) { return s.GetDisplayable(); }),
        reader<S>("Predecessor", lvtypes::SlideClass, [](const S& s) { return s.GetPredecessor(); }),
    };
    return table;
}

void TClipBoardSlide::Assign(const TSlide& source, bool copyThumbnail, bool partialOnly) {
    // Copied unlinked. CopySlide may have taken the source's owner show, so it is cleared here.
    // The thumbnail comes from source.GetThumbnail, which squares it, and index 0 marks that one
    // is held.
    CopySlide(source, copyThumbnail, false, partialOnly);
    SetOwnerShow(nullptr);
    Thumbnail = QImage();
    if (copyThumbnail) {
        const QImage thumbnail = source.GetThumbnail();
        if (!thumbnail.isNull()) {
            Thumbnail = thumbnail;
            ThumbnailIndex = 0;
        }
    }
}

const TPropertyTable& TClipBoardSlide::Properties() {
    using namespace lvprops;
    // Base entries come first, then Thumbnail, a Bitmap property that SetPropValue takes only as a
    // QImage and SetPropText refuses.
    static const TPropertyTable table{TSlide::Properties(),
                                      {field("Thumbnail", lvtypes::Bitmap, &TClipBoardSlide::Thumbnail)}};
    return table;
}
