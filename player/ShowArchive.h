#pragma once

#include <QString>

class TSlide;
class TSlideSound;

// The archive a player program carries its show in (the attached show of a free-standing
// program or screen saver). The player window takes a slide's files out of it only when the
// slide needs them and removes the extracted pictures again once the slide is composed, so the
// work folder never holds more than the pictures of the slides being prepared. The designer and
// the portable player play without an archive.
//
// Threads: ExtractSlideFiles runs on the picture thread while the GUI thread may call
// ExtractTrack or DeleteExtractedPictures; an implementation serialises its own extraction.
// The player does not own the archive; it must outlive the player window.
class TShowArchive {
public:
    virtual ~TShowArchive() = default;

    // Picture thread, before the slide's picture is read: takes whichever of the slide's files
    // are missing (its picture, its background texture, the files of the tracks it plays) out of
    // the archive. `applied` is the slide with the style sheet applied. Returns the path to read
    // the picture from; empty when the slide has no picture or the extraction failed.
    virtual QString ExtractSlideFiles(const TSlide& applied) = 0;

    // GUI thread, before a track starts: takes the track's file out when it is missing.
    virtual void ExtractTrack(const TSlideSound& setting) = 0;

    // GUI thread, after each composition: deletes the extracted pictures (not video clips).
    virtual void DeleteExtractedPictures() = 0;
};
