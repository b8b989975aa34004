#pragma once

// The pictures of the slides being added, loaded in the background: each file's own size and
// its square thumbnail, decoded on the thread pool (JPEGs shrunk while they decode) and handed
// to the GUI thread in the order the files were given. The GUI thread only waits for a file it
// needs next, and keeps painting and running its timers while it waits.

#include "pictures/LoadPictureUnit.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QThreadPool;

// What one file gave.
struct TLoadedPicture {
    PictureLoadStatus Status = PictureLoadStatus::NotLoaded;
    // The text for the user when the picture did not load: the file's name, a line break and
    // the reason.
    QString ErrorText;
    QSize Size;       // the picture's own size
    QImage Thumbnail; // ThumbnailSize square; null when none was asked for or it could not be made
};

// Loads fileName for a slide: its size and, for a thumbnailSize above 0, its thumbnail. Never
// throws: a file that cannot be opened gives Failed with the reason. Any thread.
TLoadedPicture LoadSlidePicture(const QString& fileName, int thumbnailSize);

class TSlidePictureLoader {
public:
    // Starts loading every file on pool (when null, a pool kept for picture loads, with a thread
    // for each core).
    TSlidePictureLoader(const QStringList& files, int thumbnailSize, QThreadPool* pool = nullptr);
    // Files not started yet are dropped; loads already running finish on their own.
    ~TSlidePictureLoader();
    TSlidePictureLoader(const TSlidePictureLoader&) = delete;
    TSlidePictureLoader& operator=(const TSlidePictureLoader&) = delete;

    int Count() const;
    // The result for the file at index, once. Until it is there the GUI thread runs its event
    // loop without user input (paints, timers, posted calls).
    TLoadedPicture Take(int index);

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
    std::unique_ptr<QObject> notifier_;
};
