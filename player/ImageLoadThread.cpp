#include "player/ImageLoadThread.h"

#include "model/Slide.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/PictureDecoding.h"
#include "player/ShowArchive.h"

#include <QFile>

#include <exception>

bool ReadPictureFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 0 || size > kMaxPictureFileBytes)
        return false;
    bytes = file.readAll();
    if (bytes.size() != size) {
        bytes.clear();
        return false;
    }
    return true;
}

TImageLoadThread::TImageLoadThread(std::unique_ptr<TSlide> applied, TShowArchive* archive)
    : applied_(std::move(applied)), archive_(archive) {
    thread_ = std::thread([this] { Execute(); });
}

TImageLoadThread::~TImageLoadThread() {
    WaitFor();
}

int TImageLoadThread::WaitFor() {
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
        if (path_.isEmpty() || (IsPictureFileExt(path_, kind) && kind == kVideoClipKind))
            return;
        if (!ReadPictureFile(path_, bytes_))
            returnValue_ = 1;
    } catch (...) {
        bytes_.clear();
        returnValue_ = 1;
    }
}
