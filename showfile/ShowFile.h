#pragma once

// The show file: one binary format for design shows (".sho") and portable shows (".bld"), which
// differ only in a header flag that makes the reader look for every picture, sound and texture
// in the show file's own folder. Saving always writes the newest version ("Lumenvale 8.4");
// loading reads every version since "Orvanel Slideshow 2.0" and rescales the slides from the
// screen they were designed on to the screen the program runs on.
//
// Loading is all or nothing: the file is read and checked whole into a parsed show, and only
// a file that read without fault replaces the document's content. Saving writes the whole file
// to a temporary file beside the target and renames it, so a failed save never leaves a
// half-written show where a good one was.
//
// TSlideShow::LoadFromFile and SaveToFile (declared with the show) are the programs' calls:
// they report failures in message boxes. The functions here do the same work without boxes and
// for a given screen, for tests, tools and the fuzzer.

#include "showfile/ShowFileReader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TShowFileWriter;
class TSlide;
class TSlideShow;
class TWriteGate;
class TStyleSheet;

// The screen that geometry is stored and rescaled for: its size in pixels and its logical
// resolution, which converts pixels to twips (1440 to the inch) and back.
struct TShowScreen {
    QSize Size{1024, 768};
    double DpiX = 96;
    double DpiY = 96;

    // The primary screen (size and logical dots per inch); 1024 x 768 at 96 without one.
    static TShowScreen Current();
};

// Pixels to twips and back, rounded halves to even. Vertical values are negated: the twips
// space's y axis points up.
std::int32_t PixelsToTwipsX(std::int64_t pixels, const TShowScreen& screen);
std::int32_t PixelsToTwipsY(std::int64_t pixels, const TShowScreen& screen);
std::int32_t TwipsToPixelsX(std::int64_t twips, const TShowScreen& screen);
std::int32_t TwipsToPixelsY(std::int64_t twips, const TShowScreen& screen);

enum class TShowFileStatus {
    Ok,
    Missing,      // no such file
    CannotOpen,   // the file exists but cannot be read
    NotAShowFile, // an unknown version string
    Damaged,      // cut short, damaged, or naming files outside a portable show's folder
    CannotWrite,
};

struct TShowFileResult {
    TShowFileStatus Status = TShowFileStatus::Ok;
    QString Text; // the message for the user; empty on success

    bool Ok() const { return Status == TShowFileStatus::Ok; }
    // The title of the box that tells the user.
    QString Caption() const;
};

// The version string SaveToFile writes.
inline constexpr char kCurrentShowVersion[] = "Lumenvale 8.4";

// The feature mask of a version string (compared exactly); 0 for one this program cannot read.
std::uint16_t ShowFileMask(const QByteArray& version);

// A show read from a file and checked whole, not yet in any document. Geometry is in pixels,
// already rescaled to the screen it was read for.
struct TParsedShow {
    struct Slide {
        std::unique_ptr<TSlide> Slide;
        QImage Thumbnail; // null when the slide has none
    };

    TParsedShow();
    ~TParsedShow();
    TParsedShow(TParsedShow&&) noexcept;
    TParsedShow& operator=(TParsedShow&&) noexcept;

    QByteArray Version;
    std::uint16_t Mask = 0;
    bool Loop = false;
    bool Portable = false;
    std::uint8_t ThumbnailSize = 60;
    bool KeepCursorVisible = false;
    QSize DesignSize;
    QSize CurrentSize;
    std::unique_ptr<TStyleSheet> StyleSheet;
    std::vector<Slide> Slides;
};

// Reads a whole show file held in memory. fileName names the file in messages and gives the
// folder where a portable show's media lie. Touches no file.
TShowFileResult ParseShowFile(const QByteArray& bytes, const QString& fileName, const TShowScreen& screen,
                              TParsedShow& parsed);

// Finds each picture, sound and texture path of a parsed show on this system: as written, then
// with "\" read as "/", then matching each component in its folder without regard to letter
// case. A path found none of these ways stays as written.
void ResolveMediaPaths(TParsedShow& parsed);

// Makes show the parsed show: settings, style sheet, slides (each added to the show in order)
// and thumbnails. Cannot fail. fileName becomes the show's FileName.
void InstallParsedShow(TParsedShow& parsed, TSlideShow& show, const QString& fileName);

// Reads and checks the whole file fileName into parsed, its media paths found on this system
// (ResolveMediaPaths), touching no document: what LoadFromFile does before the show is replaced.
// Only a regular file is read, opened without blocking.
TShowFileResult ReadParsedShow(const QString& fileName, const TShowScreen& screen, TParsedShow& parsed);

// LoadFromFile without message boxes: on failure the show is left exactly as it was. On success
// the caller still gives the show's number back (TSlideShow::GiveBackShowNumber) when that rule
// applies to it.
TShowFileResult ReadShowFile(TSlideShow& show, const QString& fileName, const TShowScreen& screen);

// The bytes of show's file in the newest version; portable sets the header's portable flag.
QByteArray ShowFileBytes(const TSlideShow& show, bool portable, const TShowScreen& screen);

// The same bytes composed into out (a writer without a file) after what it holds already, for a
// container that carries the show after a header of its own.
void ComposeShowFile(const TSlideShow& show, bool portable, const TShowScreen& screen, TShowFileWriter& out);

// Writes the bytes ShowFileBytes gives to fileName, passing them on as they are composed, through
// the write gate: a temporary file in the same folder that replaces fileName only once all of
// them are on the disc. With gate (a job's, which declared fileName) the file is staged there and
// takes its name with the job's other files; without, the write is a job of its own, which keeps
// the show's other files (a show is never saved over its own picture or sound). Changes nothing
// in the show.
TShowFileResult WriteShowFile(const TSlideShow& show, const QString& fileName, bool portable,
                              const TShowScreen& screen, TWriteGate* gate = nullptr);
