#pragma once

#include "base/WeakRef.h"
#include "model/Background.h"
#include "model/ModelTypes.h"
#include "model/Published.h"
#include "model/Schedule.h"
#include "model/SlideCaption.h"
#include "model/SlideSound.h"
#include "model/TransitionUnit.h"
#include "pictures/LoadPictureUnit.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QRegion;
class TRenderedImage;
class TSlideShow;
class TStyleSheet;
struct TCaptionFields;

// The picture's rectangle on the show screen.
template <typename Int> struct TPlacementOf {
    Int Height = 0;
    Int Width = 0;
    Int Top = 0;
    Int Left = 0;
    friend bool operator==(const TPlacementOf&, const TPlacementOf&) = default;
};
using TPlacement = TPlacementOf<std::int16_t>;      // device pixels
using TPlacementTwips = TPlacementOf<std::int32_t>; // twips, only around saving and loading

// How far the player could measure a slide's timing in the last run (the audit reads it).
enum class TPlayState : std::uint8_t {
    NotMeasured = 0,   // not shown yet, or the run was stopped before its statistics
    NotApplicable = 1, // set by the audit: the slide's timing means nothing (first slide, spacer, key)
    Measured = 2,      // the player recorded PlayTime and PlayedLate
};

// One slide: a picture (or none: a blank slide; or a spacer that keeps or zooms into the
// previous picture) placed on a background, with captions, a border, a transition, two sound
// tracks, a schedule and the rule for when the player moves on. Slides hold no GUI objects, so
// the player's picture thread can copy them and apply the style sheet.
class TSlide : public TPersistent {
public:
    // A slide that belongs to no show.
    TSlide();
    // A slide of show (it is not in the show's list until AddToShow).
    explicit TSlide(TSlideShow* show);
    ~TSlide() override;
    TSlide(const TSlide&) = delete;
    TSlide& operator=(const TSlide&) = delete;

    // Inserts the slide into show's list at index and hands it to the show. A slide that is not
    // displayable (a spacer that does not zoom) gets the "(no effect)" transition. Marks the show
    // modified; does not change OwnerShow.
    static TSlide* AddToShow(std::unique_ptr<TSlide> slide, TSlideShow& show, int index);
    // Takes the slide out of show's list and hands it to the caller (null when it was not
    // there). Marks the show modified in either case.
    std::unique_ptr<TSlide> RemoveFromShow(TSlideShow& show);

    // Makes this slide a copy of source. PartialOnly copies only the background, transition,
    // duration rule and time and the style-sheet options (with the zoom data and number); Link
    // remembers the source (or the source's own source) as SourceSlide.
    void CopySlide(const TSlide& source, bool copyThumbnail, bool link, bool partialOnly);

    // Makes this slide the slide that is actually shown for source: a linked copy with the parts
    // the source takes from the style sheet replaced by the style sheet's. Source is not changed.
    void ApplyStyleSheet(const TSlide& source, const TStyleSheet& styleSheet, bool copyThumbnail);

    // False only for a spacer whose transition is not a Zoom.
    bool GetDisplayable() const;
    // The slide before this one (or before SourceSlide, when set) in OwnerShow's list.
    TSlide* GetPredecessor() const;

    void ClearCrop();
    bool IsCroppedToCaption() const;
    // Same file (exact), rotation, placed size and crop; false against null.
    static bool SamePictureSettings(const TSlide& a, const TSlide* b);

    // Loads the picture fileName (the slide's FileName, as a rule) cut to PictureCrop: from
    // stream when given (the player's preloaded bytes; fileName then only names the kind), else
    // from the file. The load's error text is lastPictureLoadError(). Throws EFOpenError when the
    // file cannot be opened. Any thread may call it. Composition keeps the picture's
    // transparency; everyone else gets it laid over white.
    PictureLoadStatus
    LoadPicture(const QString& fileName, QImage& picture, QIODevice* stream = nullptr,
                PictureTransparency transparency = PictureTransparency::LaidOverWhite) const;
    // True when FileName's extension is the video clip kind.
    bool IsVideoClip() const;

    // The slide's thumbnail: a clipboard slide's own bitmap, else the show's thumbnail at
    // ThumbnailIndex in a ThumbnailSize square. Null when there is none.
    QImage GetThumbnail() const;

    // Rescales the slide's geometry from its show's CurrentSize (the screen size for a slide
    // without a show) to NewWidth x NewHeight (core/ScaleToScreen.cpp).
    void ScaleToScreen(int NewWidth, int NewHeight);

    // Lower-case folder (with trailing separator) and file name of FileName, for display; the
    // setters replace that part of FileName.
    QString FilePathPart() const;
    void SetFilePathPart(const QString& folder);
    QString FileNamePart() const;
    void SetFileNamePart(const QString& name);

    // Plain references that read null once their object is freed.
    TSlideShow* OwnerShow() const;
    void SetOwnerShow(TSlideShow* show);
    const TSlide* SourceSlide() const { return sourceSlide_.Get(); }
    void SetSourceSlide(const TSlide* slide);

    virtual bool IsClipBoardSlide() const { return false; }
    const TLifetime& Lifetime() const { return lifetime_; }

    // Composition, defined in RenderSlide.cpp; see RenderSlide.h for the flags and contract.
    QImage RotatePicture(const QImage& bitmap) const;
    void RenderSlide(QImage& bitmap, QIODevice* pictureStream, int flags, QRegion* region,
                     const TCaptionFields* fields = nullptr);
    // RenderSlide with the picture made beforehand, on any thread (a TRenderedImage of a copy of
    // this slide scaled to the bitmap's size), in place of loading it.
    void RenderPreparedSlide(QImage& bitmap, TRenderedImage& Prepared, int flags, QRegion* region,
                             const TCaptionFields* fields = nullptr);

    QString FileName; // full path of the picture; empty for blank and spacer slides
    bool Center = true;
    TSlideDurationType Duration = sdTimeElapsed;
    std::int32_t Additional_Time = 0; // ms the slide stays after its transition
    TRotation Rotation = r0;
    SStyleSheetOptions Style_Sheet_Options; // transition, background, duration, image border
    bool Animate = false;                   // carried and stored only
    bool Overlay = false;                   // drawn over the previous screen
    bool Spacer = false;
    std::int16_t ZoomTarget = -1; // width of the zoom rectangle in the predecessor's picture
    TPoint ZoomOrigin;            // its top-left
    std::uint8_t BorderWidth = 0;
    TColor BorderColor = clBlack;
    std::uint8_t PictureKind = 0; // index of the picture's extension in the picture-kind table
    TBackground Background{this};
    TPlacement Placement;
    TPlacementTwips PlacementTwips;
    std::int32_t ZoomTargetTwips = 0;
    TPoint ZoomOriginTwips;
    std::vector<std::unique_ptr<TSlideCaption>> Captions;
    TTransition Transition;
    TSlideSound TrackA{0}; // foreground sound
    TSlideSound TrackB{1}; // background sound
    TSchedule Schedule;
    std::int16_t ThumbnailIndex = -1; // in the show's thumbnails
    std::int32_t SlideNumber = 0;     // 1-based, set by NumberSlides
    TRect PictureCrop;                // picture pixels; all 0 keeps the whole picture
    TRect ScreenCrop;                 // show-screen pixels; Right 0 means none
    TRect ScreenCropTwips;            // twips, only around saving and loading
    bool CropToImage = false;
    TRect ChangedArea; // output of composition: the area the transition animates
    // Statistics of the last run, written by the player and read by the audit.
    TPlayState PlayState = TPlayState::NotMeasured;
    bool PlayedLate = false;
    std::int32_t PlayTime = 0;
    std::int32_t PlayCount = 0;

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }

private:
    void copyAllParts(const TSlide& source);
    void renderSlide(QImage& bitmap, QIODevice* pictureStream, TRenderedImage* prepared, int flags,
                     QRegion* region, const TCaptionFields* fields);

    TLifetime lifetime_;
    TWeakRef<TSlideShow> ownerShow_;
    TWeakRef<const TSlide> sourceSlide_;
};

// A slide copy that carries its own thumbnail, for the designer's cut, copy and paste.
class TClipBoardSlide : public TSlide {
public:
    TClipBoardSlide() = default;

    // A copy of source without link and without show; with copyThumbnail the source's thumbnail
    // becomes this slide's own (ThumbnailIndex 0).
    void Assign(const TSlide& source, bool copyThumbnail, bool partialOnly);

    bool IsClipBoardSlide() const override { return true; }

    QImage Thumbnail;

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }
};
