#pragma once

// The player window's view of a generated program's archive: the slide's files are taken out of
// the archive into the work folder only when the slide needs them, and the pictures are
// deleted again once the slide is composed, so the work folder never holds more than the
// pictures of the slides being prepared. Sound files, fonts, the show file and anything else
// that is no picture stay until the run ends.
//
// The show played is a portable show loaded from the work folder, so its paths already point
// there; only the file-name part of a path is ever looked up in the archive, and a name that is
// not a plain file name is not looked up at all.
//
// Threads: ExtractSlideFiles on the player's picture thread, the others on the GUI thread; the
// archive serialises the extractions. The archive must outlive this object.

#include "player/ShowArchive.h"

#include <QString>
#include <QStringList>

class TAttachedArchive;

class TPlayerArchive : public TShowArchive {
public:
    TPlayerArchive(TAttachedArchive& archive, const QString& extrBaseDir);

    QString ExtractSlideFiles(const TSlide& applied) override;
    void ExtractTrack(const TSlideSound& setting) override;
    void DeleteExtractedPictures() override;

    // The extraction folder, without trailing separator.
    const QString& ExtrBaseDir() const { return extrBaseDir_; }

private:
    // Extracts the entries names; false when the extraction failed.
    bool extract(const QStringList& names);

    TAttachedArchive& archive_;
    const QString extrBaseDir_;
};

// The bare file name of path (either separator), or empty when what is left is no plain file
// name.
QString ArchiveNameOf(const QString& path);
