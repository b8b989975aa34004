#include "designer/JpegRecompress.h"

#include "platform/JpegCodec.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"
#include "transitions/FrameMemory.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// How many pictures the workers may run ahead of the writing, for each worker: enough to keep
// every core busy while a file is written, few enough to hold memory to a handful of pictures.
constexpr int kReadAheadPerWorker = 2;

int threadsFor(int asked, int items) {
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return std::clamp(asked > 0 ? asked : cores, 1, std::max(items, 1));
}

} // namespace

TRecompressedJpeg RecompressJpeg(const QString& source, int quality) {
    QByteArray bytes;
    QString reason;
    if (!readRegularFile(source, kMaxPictureFileBytes, bytes, reason))
        return {{}, reason};
    QString error;
    QByteArray encoded = recodeJpeg(bytes, quality, &error);
    if (encoded.isEmpty())
        return {{}, error.isEmpty() ? QStringLiteral("JPEG error: nothing was written") : error};
    return {std::move(encoded), {}};
}

TJpegRecompressRun::TJpegRecompressRun(std::vector<TJpegRecompressItem> items, int quality, int threads)
    : items_(std::move(items)), quality_(quality),
      threadCount_(threadsFor(threads, static_cast<int>(items_.size()))), encoded_(items_.size()) {
    for (const TJpegRecompressItem& item : items_)
        sourceFiles_ << item.Source;
}

TJpegRecompressRun::~TJpegRecompressRun() {
    Stop();
    Wait();
    // What the workers decoded and encoded goes back to the system with them.
    lvraster::giveBackJobMemory();
}

void TJpegRecompressRun::Start() {
    if (!workers_.empty())
        return;
    {
        const std::lock_guard lock(mutex_);
        activeWorkers_ = threadCount_;
    }
    for (int i = 0; i < threadCount_; ++i)
        workers_.emplace_back([this] { work(); });
}

void TJpegRecompressRun::Stop() {
    stopRequested_ = true;
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void TJpegRecompressRun::Wait() {
    for (std::jthread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

int TJpegRecompressRun::Written() const {
    const std::lock_guard lock(mutex_);
    return written_;
}

TJpegRunEnd TJpegRecompressRun::End() const {
    const std::lock_guard lock(mutex_);
    return end_;
}

QString TJpegRecompressRun::Error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

bool TJpegRecompressRun::finish(TJpegRunEnd end, const QString& error) {
    if (end_ != TJpegRunEnd::Running)
        return false;
    end_ = end;
    error_ = error;
    changed_.notify_all();
    return true;
}

void TJpegRecompressRun::work() {
    const int count = Count();
    const int readAhead = kReadAheadPerWorker * threadCount_;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return end_ != TJpegRunEnd::Running || stopRequested_ || nextItem_ >= count ||
                   nextItem_ < written_ + readAhead;
        });
        if (stopRequested_)
            finish(TJpegRunEnd::Stopped, {});
        if (end_ != TJpegRunEnd::Running || nextItem_ >= count)
            break;
        const int item = nextItem_++;
        lock.unlock();
        TRecompressedJpeg result = RecompressJpeg(items_[static_cast<std::size_t>(item)].Source, quality_);
        lock.lock();
        if (end_ != TJpegRunEnd::Running)
            break; // the run ended meanwhile: the picture is dropped
        encoded_[static_cast<std::size_t>(item)] = std::move(result);
        // One worker at a time writes; the one writing now takes this picture when its turn comes.
        if (!writing_)
            writeInOrder(lock);
    }
    if (--activeWorkers_ > 0)
        return;
    // The last worker out: every picture encoded has been written or dropped.
    finish(written_ == count ? TJpegRunEnd::Done : TJpegRunEnd::Stopped, {});
    lock.unlock();
    if (OnFinished)
        OnFinished();
}

void TJpegRecompressRun::writeInOrder(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    while (end_ == TJpegRunEnd::Running && written_ < Count() &&
           encoded_[static_cast<std::size_t>(written_)].has_value()) {
        if (stopRequested_) {
            finish(TJpegRunEnd::Stopped, {});
            break;
        }
        const std::size_t index = static_cast<std::size_t>(written_);
        TRecompressedJpeg result = std::move(*encoded_[index]);
        encoded_[index].reset();
        if (!result.Ok()) {
            finish(TJpegRunEnd::LoadFailed, result.Error);
            break;
        }
        lock.unlock();
        const QString& target = items_[index].Target;
        // Through the write gate: never over a source picture of the run (nor a file of the
        // program, nor anything but a regular file), on the disc before it takes its name.
        QString reason;
        const bool saved = saveFileReplacing(target, result.Bytes, &reason, sourceFiles_,
                                             QStringLiteral("the source picture of a slide"));
        result = {};
        lock.lock();
        if (!saved) {
            finish(TJpegRunEnd::WriteFailed, reason);
            break;
        }
        const int written = ++written_;
        changed_.notify_all();
        if (OnWritten) {
            lock.unlock();
            OnWritten(written);
            lock.lock();
        }
    }
    writing_ = false;
    if (end_ == TJpegRunEnd::Running && written_ == Count())
        finish(TJpegRunEnd::Done, {});
}
