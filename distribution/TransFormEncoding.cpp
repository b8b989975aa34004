// The encoding pass of the video generator: the slides' frames rendered again, in order, by a
// renderer thread, letterboxed and converted to the video's frames by a pool of workers, and
// handed to the encoder on the calling thread, with the preview's frames on the way; then the
// video and its DVD thumbnail take their names together.

#include "distribution/TransFormUnit.h"

#include "discvideo/VideoEncoder.h"
#include "distribution/TransFormState.h"
#include "distribution/VideoSlideFrames.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/WriteGate.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A frame record: a picture and how many video frames show it.
struct FrameRecord {
    QImage picture;
    int repeats = 1;
};

// The frame records between the renderer and the encoder, in their order. The renderer adds
// records at the back (waiting while the window is full), the converting workers take any record
// that waits and letterbox and convert it, and the encoder takes the front record once it is
// converted. So the colour conversion of the next records runs on other cores while the encoder
// works, and no more than `capacity` records are ever held. Closing wakes everyone.
class ConversionWindow {
public:
    struct Item {
        FrameRecord record;
        QImage picture; // letterboxed, kept for the encoder's caller when it asks for it
        QImage preview; // the letterboxed picture at the preview's size, when one was asked for
        TVideoFrame frame;
        QString error;
        bool taken = false;
        bool converted = false;
    };

    explicit ConversionWindow(std::size_t capacity) : capacity_(capacity) {}

    // The renderer: false once the window is closed.
    bool push(FrameRecord record) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
        if (closed_)
            return false;
        auto item = std::make_unique<Item>();
        item->record = std::move(record);
        items_.push_back(std::move(item));
        work_.notify_one();
        return true;
    }
    // The renderer: no more records will come.
    void endOfInput() {
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
        work_.notify_all();
        ready_.notify_all();
    }
    // A worker: the oldest record nobody converts yet; null when there will be none. The item
    // stays the worker's until it hands it back with converted().
    Item* take() {
        std::unique_lock lock(mutex_);
        Item* item = nullptr;
        work_.wait(lock, [&] {
            if (closed_)
                return true;
            for (const auto& i : items_) {
                if (!i->taken) {
                    item = i.get();
                    return true;
                }
            }
            return inputEnded_;
        });
        if (closed_ || !item)
            return nullptr;
        item->taken = true;
        return item;
    }
    void converted(Item* item) {
        std::lock_guard lock(mutex_);
        item->converted = true;
        ready_.notify_one();
    }
    // The encoder: the front record once converted; false when all were taken or the window closed.
    bool pop(Item& out) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] {
            return closed_ || (!items_.empty() && items_.front()->converted) ||
                   (inputEnded_ && items_.empty());
        });
        if (closed_ || items_.empty())
            return false;
        out = std::move(*items_.front());
        items_.pop_front();
        space_.notify_one();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        space_.notify_all();
        work_.notify_all();
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    // Each waits for one thing: the renderer for room, the workers for work, the encoder for
    // the front record, so that each change wakes only the thread it concerns.
    std::condition_variable space_, work_, ready_;
    // Guarded by mutex_; an item's own fields belong to the worker that took it until converted.
    std::deque<std::unique_ptr<Item>> items_;
    std::size_t capacity_;
    bool inputEnded_ = false; // guarded by mutex_
    bool closed_ = false;     // guarded by mutex_
};

// The preview of a picture that goes into the box `box`: the picture at its place in the box
// (a picture as wide as the box is its rows, centred from top to bottom), scaled to `size`.
QImage previewOf(const QImage& picture, QSize box, QSize size) {
    QImage preview(size, QImage::Format_RGB32);
    preview.fill(Qt::black);
    const double sx = double(size.width()) / box.width(), sy = double(size.height()) / box.height();
    const QRectF place((box.width() - picture.width()) / 2 * sx, (box.height() - picture.height()) / 2 * sy,
                       picture.width() * sx, picture.height() * sy);
    QPainter(&preview).drawImage(place, picture);
    return preview;
}

// Frames centred in a black picture of one size. The picture is made once and reused: frames
// of one size cover the same part of it each time, so the border stays black.
class Letterbox {
public:
    explicit Letterbox(QSize size) : size_(size) {}

    // The frame in the box; valid until the next call.
    const QImage& operator()(const QImage& frame) {
        if (box_.isNull() || frame.size() != last_) {
            box_ = QImage(size_, QImage::Format_RGB32);
            box_.fill(Qt::black);
            last_ = frame.size();
        }
        QPainter painter(&box_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint((size_.width() - frame.width()) / 2, (size_.height() - frame.height()) / 2),
                          frame);
        return box_;
    }

private:
    QSize size_;
    QSize last_;
    QImage box_;
};

} // namespace

bool TTransitionForm::encodingPass(const TVideoFormat& format, const QString& wavPath, bool menu) {
    const Geometry g = *geometry_;
    report(QStringLiteral("Writing the output file..."), 0, totalFrames_);
    QString error;
    std::unique_ptr<TVideoEncoder> encoder =
        TVideoEncoder::Open(format, outputPath_, wavPath, Threads, error, gate_.get());
    if (!encoder) {
        fail(error);
        return false;
    }

    // The preview shows a delivered frame about ten times a second: the GUI thread asks, the next
    // worker to convert a record scales it to the preview's size, and the GUI thread shows it
    // when that record is encoded. The encoder never waits for the preview.
    const QSize previewSize = showPreview();
    struct HidePreview {
        TTransitionForm& form;
        ~HidePreview() { form.endPreview(); }
    } hidePreview{*this};
    std::atomic<bool> previewWanted{!previewSize.isEmpty()};
    std::int64_t lastPreview = lvtransform::nowMs();

    // The slides' transitions run on several cores, and their frames come back in order to a
    // thread of their own, which hands them on as records; workers letterbox and convert the
    // records while the encoder works on this thread, its segments on every core.
    const QSize target = mpeg_ ? g.box : g.frame;
    // Half the cores convert (the encoder's segments take the other half): about what the
    // encoder takes, with a record more in the window than they convert at once, so that the
    // next is there when one is done; a free picture or two is kept for the next frames' copies.
    const int converters = std::max(1, cores() / 2);
    ConversionWindow window(static_cast<std::size_t>(converters) + 1);
    lvvideo::PicturePool pool(2);
    TVideoFramePool framePool(format);
    QString renderError;
    QImage thumbnail; // the renderer's, until it is joined
    const std::vector<int> holds = holdFrames_;
    // The slides' frames are taken in order: one run for the slide being taken and one ahead
    // keep the frames coming (more would only hold more frames in memory).
    lvvideo::SlideFramesSettings settings = chainSettings(std::min(2, renderThreads()));
    settings.KeepFrames = true;
    // A frame ahead of the renderer is enough: the conversion window behind it holds more.
    settings.FramesAhead = 1;
    // Laid into the rows of the box they show in as they are copied, not once more by the
    // converters, which take the box's black rows above and below as read.
    settings.Box = QSize(target.width(), std::min(target.height(), g.client.height()));
    settings.WaitForEnd = waitForEnd_;
    // A thread body fails the video with its reason, whatever it fails on.
    std::mutex failureMutex;
    const auto failVideo = [&](const QString& reason) {
        {
            std::lock_guard lock(failureMutex);
            if (renderError.isEmpty())
                renderError = reason;
        }
        Abort();
        window.close();
    };
    std::thread renderer([&] {
        try {
            lvvideo::SlideFrameChain chain(show_, settings, abort_, pool);
            bool open = true;
            // Pictures go to the converters as the rows of the box they show in, as the frames
            // do: the lead-in and a slide that shows nothing are laid there first.
            const QSize rowsSize = settings.Box;
            const QPoint at((rowsSize.width() - g.client.width()) / 2,
                            (rowsSize.height() - g.client.height()) / 2);
            const auto asRows = [&](const QImage& picture) {
                return rowsSize.width() < g.client.width() || picture.size() != g.client
                           ? picture
                           : pool.boxed(picture, rowsSize, at);
            };
            if (!menu)
                open = window.push({asRows(chain.first()), lvtransform::nearest(2000.0 / period_)});
            while (open && !Aborted()) {
                lvvideo::SlideFrames* slide = chain.next();
                if (!slide) {
                    if (const QString failure = chain.failure(); !failure.isEmpty())
                        failVideo(failure);
                    break;
                }
                QImage frame;
                while (open && chain.nextFrame(slide, frame))
                    open = window.push({std::move(frame), 1});
                if (!open)
                    break;
                if (!slide->Error.isEmpty()) {
                    failVideo(slide->Error);
                    break;
                }
                const TSlide& work = *slide->Work;
                if (thumbnailWanted_ && (!work.FileName.isEmpty() || !work.Captions.empty())) {
                    thumbnail = slide->End.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    thumbnailWanted_ = false;
                }
                open = window.push({asRows(slide->Held), holds[static_cast<std::size_t>(slide->Index)]});
                chain.release(slide);
            }
            chain.stop();
        } catch (const std::exception& e) {
            failVideo(
                QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        window.endOfInput();
    });
    std::vector<std::thread> workers;
    struct Join {
        std::thread& renderer;
        std::vector<std::thread>& workers;
        ConversionWindow& window;
        ~Join() {
            window.close();
            if (renderer.joinable())
                renderer.join();
            for (std::thread& w : workers)
                if (w.joinable())
                    w.join();
        }
    } join{renderer, workers, window};
    const bool keepPictures = static_cast<bool>(OnFrameRecord);
    for (int i = 0; i < converters; ++i) {
        workers.emplace_back([&] {
            // The converters, like the segments' encoders, yield to the threads that hand
            // the frames on in order, which would otherwise wait behind them for a core.
            LowerWorkerThreadPriority();
            std::optional<TVideoFrameConverter> converter;
            try {
                converter.emplace(format, 1, &framePool);
            } catch (const std::exception& e) {
                failVideo(
                    QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what())));
                return;
            }
            Letterbox letterbox(target);
            while (ConversionWindow::Item* item = window.take()) {
                QImage picture = std::move(item->record.picture);
                item->record.picture = QImage();
                try {
                    // Frames come as the rows of the box they show in (its black rows above and
                    // below never made); the lead-in and some held pictures come at their own
                    // size and are laid into the box here.
                    const bool rows = picture.width() == target.width() && picture.height() < target.height();
                    if (rows)
                        converter->ConvertRows(picture, (target.height() - picture.height()) / 2,
                                               target.height(), item->frame, item->error);
                    if (previewWanted.exchange(false))
                        item->preview = previewOf(picture, target, previewSize);
                    if (!rows || keepPictures) {
                        const QImage& boxed = picture.size() == target ? picture : letterbox(picture);
                        if (!rows)
                            converter->Convert(boxed, item->frame, item->error);
                        if (keepPictures)
                            item->picture = boxed.copy();
                    }
                } catch (const std::exception& e) {
                    // The encoder finds the record failed and fails the video with it.
                    item->error = QString::fromLocal8Bit(e.what());
                }
                window.converted(item);
                pool.recycle(std::move(picture));
            }
        });
    }

    ConversionWindow::Item item;
    bool ok = true;
    while (ok && !Aborted() && window.pop(item)) {
        if (!item.error.isEmpty()) {
            error = QStringLiteral("%1: %2").arg(outputPath_, item.error);
            ok = false;
            break;
        }
        if (OnFrameRecord)
            OnFrameRecord(item.picture, item.record.repeats);
        const auto reportWriting = [this] {
            report(QStringLiteral("Writing Frame %1 of %2")
                       .arg(std::min(framesEncoded_, totalFrames_))
                       .arg(totalFrames_),
                   std::min(framesEncoded_, totalFrames_), totalFrames_);
        };
        // A slide's hold comes from the show file and may last days: its frames go to the
        // encoder 250 at a time, with a report between, so that Stop is heard meanwhile.
        constexpr int kFramesPerWrite = 250;
        for (int left = std::max(1, item.record.repeats); ok && left > 0 && !Aborted();) {
            const int n = std::min(left, kFramesPerWrite);
            ok = encoder->WriteFrame(item.frame, n, error);
            left -= n;
            framesEncoded_ += n;
            if (left > 0)
                reportWriting();
        }
        if (!item.preview.isNull()) {
            previewFrame(item.preview);
            lastPreview = lvtransform::nowMs();
        } else if (!previewSize.isEmpty() && lvtransform::nowMs() - lastPreview >= 100) {
            previewWanted.store(true);
            lastPreview = lvtransform::nowMs();
        }
        reportWriting();
    }
    window.close();
    renderer.join();
    for (std::thread& w : workers)
        w.join();
    if (!renderError.isEmpty()) {
        encoder->Abandon();
        fail(renderError);
        return false;
    }
    if (Aborted()) {
        encoder->Abandon();
        return false;
    }
    // The thumbnail belongs to the video: both are staged and take the places of the earlier
    // ones together, so a run that fails or is stopped leaves the earlier video with its own
    // thumbnail. A video without a thumbnail takes away the one it replaces.
    QString reason;
    bool thumbnailStaged = false;
    if (ok && !thumbnail.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        thumbnailStaged = thumbnail.save(&buffer, "BMP") && gate_->StageBytes(ThumbnailPath(), bytes, reason);
        if (!thumbnailStaged) {
            ok = false;
            error = QStringLiteral("Cannot write the thumbnail %1: %2").arg(ThumbnailPath(), reason);
        }
    }
    if (!ok || !encoder->Finish(error)) {
        encoder->Abandon();
        fail(error);
        return false;
    }
    if (!thumbnailStaged)
        gate_->RemoveAtCommit(ThumbnailPath());
    if (!gate_->CommitAll(error)) {
        fail(QStringLiteral("Cannot write the video file %1: %2").arg(outputPath_, error));
        return false;
    }
    return true;
}
