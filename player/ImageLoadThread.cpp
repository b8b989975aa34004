/*
 * Reads one slide's picture per object on a thread of its own. The constructor starts Execute,
 * which takes the path from the slide or extracts it from the archive, skips empty paths and video
 * clips, and reads the file into bytes_. WaitFor joins the thread and returns the result code.
 * MissingPictureCaption builds the caption shown in place of a picture that could not be read.
 */
#include "player/ImageLoadThread.h"

#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"
#include "player/ShowArchive.h"

#include <exception>

bool ReadPictureFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    // Regular files only, read to the size they have: a FIFO or a device is refused unread.
    QString reason;
    return readRegularFile(path, kMaxPictureFileBytes, bytes, reason);
}

TImageLoadThread::TImageLoadThread(std::unique_ptr<TSlide> applied, TShowArchive* archive)
    : applied_(std::move(applied)), archive_(archive) {
    // The thread starts in the body, after applied_ and archive_ are set, so Execute never sees
    // them unset.
    thread_ = std::thread([this] { Execute(); });
}

TImageLoadThread::~TImageLoadThread() {
    // Joining here keeps applied_, bytes_ and path_ alive until Execute has returned.
    WaitFor();
}

int TImageLoadThread::WaitFor() {
    // After the first join the thread is no longer joinable, so a second WaitFor just returns the
    // stored code.
    if (thread_.joinable())
        thread_.join();
    return returnValue_;
}

void TImageLoadThread::Execute() {
    try {
        path_ = applied_->FileName;
        if (archive_) {
            // A failed extraction leaves no path: the slide shows without its picture.
            try {
                path_ = archive_->ExtractSlideFiles(*applied_);
            } catch (...) {
                path_.clear();
            }
        }
        int kind = -1;
        // An empty path or a video clip leaves bytes_ empty and the result 0, so the caller treats
        // it as success.
        if (path_.isEmpty() || (IsPictureFileExt(path_, kind) && kind == kVideoClipKind))
            return;
        if (!ReadPictureFile(path_, bytes_))
            returnValue_ = 1;
    } catch (...) {
        // Any exception clears whatever bytes were read, so Bytes() never hands over part of a
        // file.
        bytes_.clear();
        returnValue_ = 1;
    }
}

std::unique_ptr<TSlideCaption> MissingPictureCaption(const QString& fileName, int imageWidth) {
    constexpr TColor kMissingPictureColor = 0x00FFFF; // yellow
    constexpr int kMissingPictureFontSize = 16;
    auto caption = std::make_unique<TSlideCaption>();
    caption->Lines =
        QStringList{QStringLiteral("Image file ") + fileName + QStringLiteral(" could not be found.")};
    caption->Font.Size = kMissingPictureFontSize;
    // Example: a picture 1024 pixels wide gets a caption 512 wide.
    caption->CaptionWidth = static_cast<std::int16_t>(imageWidth / 2);
    caption->BackColor = kMissingPictureColor;
    caption->HorzPosition = 1; // centred
    caption->VertPosition = 1;
    return caption;
}
