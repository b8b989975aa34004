#pragma once

// Encoding a fixed-quantiser MPEG stream in segments on several cores. FFmpeg's MPEG encoders
// split a frame into slices for their threads, which keeps only one or two cores busy at large
// frame sizes; here each segment of the video (one group of pictures long) is a closed group
// encoded by an encoder of its own on a worker thread, and the segments' packets are written in
// their order. Every group starts with its sequence header, so the joined stream is one valid
// stream; at a fixed quantiser no rate control runs from one group into the next. A stream with a
// bit rate (the disc standards) keeps one encoder, whose rate control must see the whole video.
//
// Private to discvideo/: the video encoder. Threads: one SegmentedVideo is used from the
// encoder's thread; its workers encode the segments, and stop (or the destructor) joins them.

#include "discvideo/VideoCodecs.h"
#include "discvideo/VideoEncoder.h"

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lvencode {

class SegmentedVideo {
public:
    struct Segment {
        std::int64_t first = 0;                         // the number of its first frame in the video
        std::int64_t count = 0;                         // its frames, repeats counted
        std::vector<std::pair<FramePtr, int>> pictures; // each picture and how many frames show it
        std::vector<PacketPtr> packets;
        QString error;
        bool done = false; // guarded by the mutex
    };

    // `parallel` segments are encoded at once, each `length` frames long, each encoder with
    // `sliceThreads` threads of its own.
    SegmentedVideo(const TVideoFormat& format, int parallel, int length, int sliceThreads);
    ~SegmentedVideo() { stop(); }

    // Adds a picture shown for `repeats` frames; `write` receives each finished segment in order.
    // Waits while `parallel` segments are being encoded. False with `error` when a segment failed.
    template <class Write> bool add(const AVFrame* picture, int repeats, Write&& write, QString& error) {
        while (repeats > 0) {
            if (!current_) {
                current_ = std::make_unique<Segment>();
                current_->first = next_;
            }
            const auto take = static_cast<int>(std::min<std::int64_t>(repeats, length_ - current_->count));
            FramePtr ref(av_frame_clone(picture));
            if (!ref) {
                error = QStringLiteral("out of memory");
                return false;
            }
            current_->pictures.emplace_back(std::move(ref), take);
            current_->count += take;
            next_ += take;
            repeats -= take;
            if (current_->count == length_ && !submit(write, error))
                return false;
        }
        return true;
    }

    // Encodes what is left and hands every remaining segment to `write`.
    template <class Write> bool finish(Write&& write, QString& error) {
        if (current_ && !submit(write, error))
            return false;
        return drain(0, write, error);
    }

    // Ends the workers; segments not written are dropped.
    void stop();

private:
    template <class Write> bool submit(Write& write, QString& error) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(current_.get());
            order_.push_back(std::move(current_));
        }
        changed_.notify_all();
        return drain(static_cast<std::size_t>(parallel_), write, error);
    }

    // Writes finished segments from the front, waiting while more than `keep` are unwritten.
    template <class Write> bool drain(std::size_t keep, Write& write, QString& error) {
        for (;;) {
            std::unique_ptr<Segment> front;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return order_.size() <= keep || order_.front()->done; });
                if (order_.empty() || !order_.front()->done)
                    return true;
                front = std::move(order_.front());
                order_.pop_front();
            }
            if (!front->error.isEmpty()) {
                error = front->error;
                return false;
            }
            if (!write(*front, error))
                return false;
        }
    }

    void work();
    void encode(Segment& segment);

    TVideoFormat format_;
    int parallel_;
    std::int64_t length_;
    int sliceThreads_;
    std::int64_t next_ = 0;            // the next frame's number (the adding thread's)
    std::unique_ptr<Segment> current_; // being filled (the adding thread's)
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Segment>> order_; // submitted, not yet written; guarded by mutex_
    std::deque<Segment*> waiting_;               // not yet taken by a worker; guarded by mutex_
    bool stopped_ = false;                       // guarded by mutex_
    std::vector<std::thread> workers_;
};

// The segments of a fixed-quantiser MPEG program stream, one group of pictures each, encoded on
// `threads` cores (0: every core); null for a single encoder. The pictures of the segments being
// encoded and of the one being filled stay under about 256 MB (three segments being encoded at
// 1920 x 1080); where that leaves cores over, each segment's encoder takes two slice threads.
std::unique_ptr<SegmentedVideo> segmentedEncoder(const TVideoFormat& format, int threads);

} // namespace lvencode
