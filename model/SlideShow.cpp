/*
 * Holds a show's settings together with its slide list, which it either creates and owns or
 * borrows, and an optional thumbnail list that it fills and clears. New shows take numbers from a
 * process-wide counter for their default file name. AssignShow rebuilds the slide list as unlinked
 * copies of another show's slides, and AddThumbnail compacts the thumbnail list when it is full.
 * The free functions gather the show's files so that a write target can be refused when it would
 * overwrite one of them.
 */
#include "model/SlideShow.h"

#include "base/MessageService.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "platform/WriteGate.h"

#include <atomic>

namespace {

// This counter is shared by every show. The constructor increments it, so with the counter at 2
// the next show becomes SlideShow3.sho. GiveBackShowNumber lowers it again, so that number is used
// again.
std::atomic<int> newShowCounter{0};

} // namespace

int TSlideShow::NewShowCounter() {
    return newShowCounter;
}

void TSlideShow::SetNewShowCounter(int value) {
    newShowCounter = value;
}

void TSlideShow::GiveBackShowNumber() {
    --newShowCounter;
}

// With a null slides, the show makes its own list and slides_ points to it. This reads ownSlides_,
// so ownSlides_ must be initialised first.
TSlideShow::TSlideShow(TSlideList* slides, TImageList* thumbnails)
    : ownSlides_(slides ? nullptr : std::make_unique<TSlideList>()),
      slides_(slides ? slides : ownSlides_.get()) {
    const int number = ++newShowCounter;
    FileName = GetMyDocumentsFolder() + QStringLiteral("/My Slide Shows/SlideShow") +
               QString::number(number) + QStringLiteral(".sho");
    CurrentSize = ScreenSize();
    DesignSize = CurrentSize;
    Thumbnails = thumbnails;
    if (Thumbnails) {
        Thumbnails->SetSize(60, 60);
        Thumbnails->SetAllocBy(64);
    }
}

// OnDestroying runs while the slides are still in the list. Modified is reset only after the
// slides are freed.
TSlideShow::~TSlideShow() {
    if (OnDestroying)
        OnDestroying();
    slides_->Clear();
    Modified = false;
    if (Thumbnails)
        Thumbnails->Clear();
    SetPlaying(false);
}

// Both starting and stopping drop the cached last picture.
void TSlideShow::SetPlaying(bool playing) {
    lastPicture_ = QImage();
    playing_ = playing;
}

QString TSlideShow::FilePathPart() const {
    return ExtractFilePath(FileName).toLower();
}

void TSlideShow::SetFilePathPart(const QString& folder) {
    FileName = JoinFolderAndName(folder, ExtractFileName(FileName));
}

QString TSlideShow::FileNamePart() const {
    return ExtractFileName(FileName).toLower();
}

void TSlideShow::SetFileNamePart(const QString& name) {
    FileName = ExtractFilePath(FileName) + name;
}

void TSlideShow::AssignShow(const TSlideShow& source, bool withThumbnails) {
    if (&source == this)
        return;
    Modified = source.Modified;
    Loop = source.Loop;
    FileName = source.FileName;
    CurrentSize = source.CurrentSize;
    StyleSheet.AssignSheet(source.StyleSheet);
    KeepCursorVisible = source.KeepCursorVisible;
    ThumbnailSize = source.ThumbnailSize;
    DesignSize = source.DesignSize;
    SetPlaying(false);
    slides_->Clear();

    for (int i = 0; i < source.Slides().Count(); ++i) {
        auto slide = std::make_unique<TSlide>(this);
        slide->CopySlide(*source.Slides().Slide(i), withThumbnails, true, false);
        // The copy stands on its own: source's slides and show may be freed right after this.
        slide->SetOwnerShow(this);
        slide->SetSourceSlide(nullptr);
        TSlide::AddToShow(std::move(slide), *this, i);
    }

    // When both shows share one thumbnail list, it is left untouched, so the copied indexes still
    // point at the right images.
    if (Thumbnails && Thumbnails != source.Thumbnails) {
        Thumbnails->Clear();
        if (withThumbnails && source.Thumbnails)
            Thumbnails->Assign(*source.Thumbnails);
    }
}

int TSlideShow::AddThumbnail(const QImage& bitmap) {
    if (!Thumbnails || bitmap.isNull())
        return -1;
    // Every thumbnail is stretched to the list's cell size, ignoring aspect ratio; the constructor
    // sets that size to 60 by 60.
    const QImage thumbnail = bitmap
                                 .scaled(Thumbnails->Width(), Thumbnails->Height(), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
    int index = Thumbnails->Add(thumbnail);
    if (index >= 0)
        return index;

    // The list is full: rebuild it from the thumbnails the slides still use, in show order.
    TImageList rebuilt(Thumbnails->Width(), Thumbnails->Height(), 128);
    rebuilt.SetCapacityLimit(Thumbnails->CapacityLimit());
    // Example: slides using indexes 0, 5 and 9 get 0, 1 and 2, and the new thumbnail then lands at
    // 3. Images that no slide uses are dropped, and slides sharing one index each get their own
    // copy.
    for (int i = 0; i < Slides().Count(); ++i) {
        TSlide* slide = Slides().Slide(i);
        if (slide->ThumbnailIndex >= 0)
            slide->ThumbnailIndex =
                static_cast<std::int16_t>(rebuilt.Add(Thumbnails->Image(slide->ThumbnailIndex)));
    }
    Thumbnails->Assign(rebuilt);
    index = Thumbnails->Add(thumbnail);
    // The negative index is still returned after the message.
    if (index < 0)
        ErrorBox(QStringLiteral("Thumbnail Capacity Exceeded"),
                 QStringLiteral(
                     "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank."));
    return index;
}

void TSlideShow::NumberSlides() {
    for (int i = 0; i < Slides().Count(); ++i)
        Slides().Slide(i)->SlideNumber = i + 1;
}

const TPropertyTable& TSlideShow::Properties() {
    using namespace lvprops;
    using S = TSlideShow;
    static const TPropertyTable table{
        accessor<S>(
            "FilePathPart", lvtypes::String, [](const S& s) { return s.FilePathPart(); },
            [](S& s, const QString& v) { s.SetFilePathPart(v); }),
        accessor<S>(
            "FileNamePart", lvtypes::String, [](const S& s) { return s.FileNamePart(); },
            [](S& s, const QString& v) { s.SetFileNamePart(v); }),
        accessor<S>(
            "Playing", lvtypes::Boolean, [](const S& s) { return s.Playing(); },
            [](S& s, bool v) { s.SetPlaying(v); }),
    };
    return table;
}

// Collects the show file, the sheet's background texture, and each slide's picture, background
// texture and two sound files. Empty names and exact duplicates are removed.
QStringList FilesOfShow(const TSlideShow& show) {
    QStringList files{show.FileName, show.StyleSheet.Background.Texture};
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const TSlide& slide = *show.Slides().Slide(i);
        files << slide.FileName << slide.Background.Texture << slide.TrackA.FileName << slide.TrackB.FileName;
    }
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

QString ShowTargetRefusal(const TSlideShow& show, const QString& target) {
    return writeTargetRefusal(target, FilesOfShow(show), QStringLiteral("a file of the show"));
}

// The show's own file is left out, so saving the show over itself is not refused by
// ShowSaveRefusal for being a file of the show. ShowTargetRefusal and SaveShowPicture still count
// that file.
QStringList FilesKeptBySave(const TSlideShow& show) {
    QStringList media = FilesOfShow(show);
    media.removeAll(show.FileName);
    return media;
}

QString ShowSaveRefusal(const TSlideShow& show, const QString& target) {
    return writeTargetRefusal(target, FilesKeptBySave(show), QStringLiteral("a file of the show"));
}

bool SaveShowPicture(const TSlideShow& show, const QString& target, const QImage& image, QString& error) {
    return saveImageReplacing(target, image, "PNG", &error, FilesOfShow(show),
                              QStringLiteral("a file of the show"));
}
