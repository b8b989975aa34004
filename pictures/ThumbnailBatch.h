#pragma once

// Thumbnails of many picture files at once, made on every core: adding a folder of pictures
// waits on decoding, which one core does a picture at a time. Each thumbnail is what
// LoadPictureThumbnail makes of its file, whichever thread made it, and the results come in the
// order of the names. Only plain images are made (no pixmaps), so any thread may run this.

#include "pictures/LoadPictureUnit.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// What LoadPictureThumbnail made of one file.
struct TPictureThumbnail {
    PictureLoadStatus Status = PictureLoadStatus::NotAPicture;
    QImage Thumbnail;        // Size x Size when the picture loaded
    QSize PictureSize;       // the picture's own size when it loaded
    QString ErrorText;       // the loader's text, or the EFOpenError's message when CannotOpen
    bool CannotOpen = false; // the file could not be opened (LoadPictureThumbnail threw EFOpenError)
};

// LoadPictureThumbnail of each name, on up to threads threads (0: one a core).
std::vector<TPictureThumbnail> LoadPictureThumbnails(const QStringList& FileNames, int Size, int threads = 0);
