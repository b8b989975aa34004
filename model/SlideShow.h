#pragma once

#include "base/WeakRef.h"
#include "model/Published.h"
#include "model/StyleSheet.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TImageList;
class TShowArchive;
class TSlide;
class TSlideList;
class TWriteGate;
struct TPlayerServices;

// What the user answered when asked to empty a show's target folder; remembered for the open
// show only.
enum class TEmptyTargetAnswer : std::uint8_t {
    Ask = 0, // not asked yet
    Yes = 1, // empty the folder on every save
    No = 2,  // leave it as it is, and do not ask again
};

// The show document that every program edits or plays: the slides in show order, the style
// sheet, the screen size the show was designed for, the loop flag and the thumbnails.
//
// The show owns its slides (through its slide list), its style sheet and LastPicture. The slide
// list may be the caller's (the designer's grid shows that very list); the thumbnail list is
// always the caller's.
class TSlideShow : public TPersistent {
public:
    // A new, empty show named "SlideShow<n>.sho" in the documents folder's "My Slide Shows",
    // n counting the new shows of the process. slides: the list to keep the slides in (the
    // caller's, not freed by the show), or null for a list of the show's own. thumbnails: the
    // caller's image list, emptied and set to 60 x 60, or null for a show without thumbnails.
    explicit TSlideShow(TSlideList* slides = nullptr, TImageList* thumbnails = nullptr);
    ~TSlideShow() override;
    TSlideShow(const TSlideShow&) = delete;
    TSlideShow& operator=(const TSlideShow&) = delete;

    TSlideList& Slides() { return *slides_; }
    const TSlideList& Slides() const { return *slides_; }
    bool SlideListGiven() const { return !ownSlides_; }

    // Makes this show a copy of source: settings, style sheet and a copy of every slide. The
    // copies belong to this show and stand on their own (no link to source's slides), so source
    // may be freed at once. With thumbnails, this show's thumbnail list takes source's pictures
    // and the copied indexes stay valid.
    void AssignShow(const TSlideShow& source, bool withThumbnails);

    // Adds bitmap, stretched to the thumbnail size, to the thumbnails and returns its index.
    // A full list is rebuilt from the slides' own thumbnails (dropping unused pictures) and the
    // add is tried again; when that fails too, an error box tells the user and the result is -1.
    int AddThumbnail(const QImage& bitmap);

    // SlideNumber := 1, 2, ... in show order.
    void NumberSlides();

    // Prepares target's folder (target is the folder with a trailing separator, or a file in
    // it) to receive the show with its media: asks once per open show whether to empty it, and
    // on Yes deletes the media names gathering will write and moves everything else to the
    // trash, never touching the show's own file or media lying in the folder. False when the folder is
    // refused (a prohibited folder, with its message).
    bool EmptyTargetFolder(const QString& target);

    // Plays the show in the player window (core/SlidePrep.h) and returns the index of the slide
    // on screen when the user stopped it, else StartIndex. NoLoop plays it once even when it
    // loops; Windowed plays in a sizeable window instead of full screen; ScreenSaver plays it as
    // a screen saver (looping, any input ends it, the saver's settings apply). Spare is not read.
    // Archive: the player program's show archive, or null. Services: null for the real clock,
    // settings, desktop and browser. Defined in SlideShowPlay.cpp.
    int Play(int StartIndex, bool NoLoop, bool Windowed, bool ScreenSaver, int Spare, TShowArchive* Archive,
             const TPlayerServices* Services = nullptr);

    // The show file (core/ShowFileLoad.cpp, core/ShowFileSave.cpp). LoadFromFile reads a show
    // file of any version into this show, all or nothing: on failure it tells the user in a
    // message box and leaves the show and its FileName as they were. On success it rescales the
    // slides to the screen and gives the show's number back. SaveToFile writes the newest
    // version; portable: FileName's extension becomes ".bld" and the header flags a portable
    // show; shortenName: the file name is cut by ShortenFileName. A failure is told in an
    // "Error" box and returns false with nothing marked saved and FileName unchanged. With gate
    // (a job's, which declared the file) the file is staged there and takes its name when the
    // job commits (see WriteShowFile).
    bool LoadFromFile(const QString& fileName);
    bool SaveToFile(bool portable, bool shortenName, TWriteGate* gate = nullptr);

    // Lower-case folder (with trailing separator) and file name of FileName; the setters
    // replace that part of FileName.
    QString FilePathPart() const;
    void SetFilePathPart(const QString& folder);
    QString FileNamePart() const;
    void SetFileNamePart(const QString& name);

    // True while a player window runs the show. Every change frees LastPicture.
    bool Playing() const { return playing_; }
    void SetPlaying(bool playing);
    // The last picture composed while playing (a Zoom spacer zooms into it).
    const QImage& LastPicture() const { return lastPicture_; }
    void SetLastPicture(const QImage& picture) { lastPicture_ = picture; }

    // Called first when the show is destroyed: the designer closes its audit window, which
    // reads the slides' statistics.
    std::function<void()> OnDestroying;

    // The number of new shows made so far in this process.
    static int NewShowCounter();
    static void SetNewShowCounter(int value); // for tests
    // A show loaded from a file gives its number back, so loading does not use one up.
    static void GiveBackShowNumber();

    const TLifetime& Lifetime() const { return lifetime_; }

    bool Modified = false;
    bool Loop = false;
    QString FileName;
    bool Saved = false;
    QSize CurrentSize; // the size the slides' geometry is expressed in
    QSize DesignSize;  // the screen size the show was designed for
    TStyleSheet StyleSheet;
    TImageList* Thumbnails = nullptr; // not owned
    bool KeepCursorVisible = false;
    std::uint8_t ThumbnailSize = 60; // 60, 90 or 120
    TEmptyTargetAnswer EmptyTargetAnswer = TEmptyTargetAnswer::Ask;

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }

private:
    TLifetime lifetime_;
    std::unique_ptr<TSlideList> ownSlides_;
    TSlideList* slides_;
    QImage lastPicture_;
    bool playing_ = false;
};

// Every file the show names: its own file, the style sheet's texture, each slide's picture (or
// clip), texture and sounds, used or not. No writer may write over one of them.
QStringList FilesOfShow(const TSlideShow& show);

// The write gate's check for a job that reads show and writes target: "<target> is a file of the
// show and cannot be written over.", or why target is no file to write; empty when it may be
// written.
QString ShowTargetRefusal(const TSlideShow& show, const QString& target);

// The check of a save of show as target: empty when it may be written. The show's own file is
// saved again; its pictures, textures and sounds are never written over ("… is a file of the show
// and cannot be written over."), nor a file of the program or anything but a regular file.
QString ShowSaveRefusal(const TSlideShow& show, const QString& target);
// The files a save of show keeps: every file of the show but its own.
QStringList FilesKeptBySave(const TSlideShow& show);

// Writes image, a picture of the show (a slide composed, what the player shows), as a PNG file
// at target through the write gate, never over a file of the show. False with the reason in
// error.
bool SaveShowPicture(const TSlideShow& show, const QString& target, const QImage& image, QString& error);
