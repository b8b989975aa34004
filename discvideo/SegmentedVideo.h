#pragma once

// Encoding a fixed-quantiser MPEG stream in segments on several cores. FFmpeg's MPEG encoders
// split a frame into slices for their threads, which keeps only one or two cores busy at large
// frame sizes; here each segment of the video (one group of pictures long) is a closed group
// encoded by an encoder of its own on a worker thread, and the segments' packets are written in
// their order. Every group starts with its sequence header, so the joined stream is one valid
// stream; at a fixed quantiser no rate control runs from one group into the next. A stream with a
// bit rate (the disc standards) keeps one encoder, whose rate control must see the whole video.
//
// Memory: a segment is handed to a worker as soon as its first picture comes, and each picture
// goes as soon as it is encoded, so the pictures held are those the workers have not yet reached
// (a still picture held for a long time costs one picture). What the segments not yet written
// hold (their pictures until encoded, then their packets) is counted as it comes and goes, and
// adding waits while it is over the budget; besides, each open encoder keeps a few pictures of its
// own. Both are bounded whatever the length of the video.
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
        std::int64_t first = 0;         // the number of its first frame in the video
        std::int64_t count = 0;         // its frames, repeats counted (the adding thread's)
        std::vector<PacketPtr> packets; // its worker's until done
        QString error;                  // its worker's until done
        // Guarded by the mutex:
        std::deque<std::pair<FramePtr, int>> pictures; // added, not yet taken by its worker
        bool closed = false;                           // no more pictures come
        bool done = false;                             // encoded (or failed)
        std::condition_variable came;                  // its worker waits for a picture or the close
    };

    // `workers` segments are encoded at once, each `length` frames long, each encoder with
    // `sliceThreads` threads of its own; the segments not yet written hold at most about
    // `budget` bytes of pictures and packets (a picture is always let in when none waits to be
    // encoded, whatever the budget).
    SegmentedVideo(const TVideoFormat& format, int workers, int length, int sliceThreads,
                   std::int64_t budget);
    ~SegmentedVideo() { stop(); }

    int workers() const { return static_cast<int>(workers_.size()); }
    int sliceThreads() const { return sliceThreads_; }
    std::int64_t budget() const { return budget_; }
    // The most bytes the segments not yet written held at once, so far.
    std::int64_t peakHeldBytes() const;

    // Adds a picture shown for `repeats` frames; `write` receives each finished segment in order.
    // Waits while the unwritten segments are too many or hold too much. False with `error` when a
    // segment failed.
    template <class Write> bool add(const AVFrame* picture, int repeats, Write&& write, QString& error) {
        while (repeats > 0) {
            if (!current_ && !open(write, error))
                return false;
            if (!makeRoom(pictureBytes_, write, error))
                return false;
            const auto take = static_cast<int>(std::min<std::int64_t>(repeats, length_ - current_->count));
            FramePtr ref(av_frame_clone(picture));
            if (!ref) {
                error = QStringLiteral("out of memory");
                return false;
            }
            {
                std::lock_guard lock(mutex_);
                hold(pictureBytes_);
                queued_ += pictureBytes_;
                current_->pictures.emplace_back(std::move(ref), take);
            }
            current_->came.notify_one();
            current_->count += take;
            next_ += take;
            repeats -= take;
            if (current_->count == length_)
                close();
        }
        return true;
    }

    // Encodes what is left and hands every remaining segment to `write`.
    template <class Write> bool finish(Write&& write, QString& error) {
        if (current_)
            close();
        return drain([this] { return order_.empty(); }, write, error);
    }

    // Ends the workers; segments not written are dropped.
    void stop();

private:
    // Starts the next segment, handed to the next free worker at once, once fewer than
    // maxUnwritten_ wait to be written.
    template <class Write> bool open(Write& write, QString& error) {
        if (!drain([this] { return order_.size() < maxUnwritten_; }, write, error))
            return false;
        auto segment = std::make_unique<Segment>();
        segment->first = next_;
        current_ = segment.get();
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(current_);
            order_.push_back(std::move(segment));
        }
        work_.notify_one();
        return true;
    }

    // The current segment takes no more pictures.
    void close();

    // Waits, writing finished segments meanwhile, until `bytes` more fit in the budget or no
    // picture waits to be encoded (what is held then goes only as segments are written).
    template <class Write> bool makeRoom(std::int64_t bytes, Write& write, QString& error) {
        return drain([this, bytes] { return order_.empty() || held_ + bytes <= budget_ || queued_ == 0; },
                     write, error);
    }

    // Writes finished segments from the front until `enough` holds (checked under the mutex)
    // with no finished segment at the front left unwritten.
    template <class Enough, class Write> bool drain(Enough enough, Write& write, QString& error) {
        for (;;) {
            std::unique_ptr<Segment> front;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return order_.empty() || enough() || order_.front()->done; });
                if (order_.empty() || !order_.front()->done)
                    return true;
                front = std::move(order_.front());
                order_.pop_front();
            }
            if (front.get() == current_)
                current_ = nullptr; // failed before it was full
            if (!front->error.isEmpty()) {
                error = front->error;
                return false;
            }
            const bool written = write(*front, error);
            release(packetBytes(*front));
            if (!written)
                return false;
        }
    }

    static std::int64_t packetBytes(const Segment& segment);
    void hold(std::int64_t bytes); // under mutex_
    void release(std::int64_t bytes);
    void work();
    void encode(Segment& segment);
    // The segment's next picture once it comes; false when the segment is closed and every
    // picture taken, or the encoder stops.
    bool takePicture(Segment& segment, std::pair<FramePtr, int>& picture);

    TVideoFormat format_;
    std::int64_t length_;
    int sliceThreads_;
    std::int64_t budget_;
    std::int64_t pictureBytes_;  // one picture of the format's frame size
    std::size_t maxUnwritten_;   // segments started and not yet written
    std::int64_t next_ = 0;      // the next frame's number (the adding thread's)
    Segment* current_ = nullptr; // being filled (the adding thread's; owned by order_)
    mutable std::mutex mutex_;
    std::condition_variable work_;               // the workers wait for a segment
    std::condition_variable room_;               // the adding thread waits for a segment done or bytes freed
    std::deque<std::unique_ptr<Segment>> order_; // started, not yet written; guarded by mutex_
    std::deque<Segment*> waiting_;               // not yet taken by a worker; guarded by mutex_
    std::int64_t held_ = 0;                      // pictures and packets held; guarded by mutex_
    std::int64_t queued_ = 0;                    // pictures not yet encoded; guarded by mutex_
    std::int64_t peakHeld_ = 0;                  // guarded by mutex_
    bool stopped_ = false;                       // guarded by mutex_
    std::vector<std::thread> workers_;
};

// The segments of a fixed-quantiser MPEG program stream, one group of pictures each, for a video
// made on `threads` cores (0: every core): one segment encoded on every other core (at least
// two), the rest making the frames; null for a single encoder. The segments not yet written hold
// the pictures of half a segment and one more for each worker (plus their packets).
std::unique_ptr<SegmentedVideo> segmentedEncoder(const TVideoFormat& format, int threads);

} // namespace lvencode
