// Encoding a fixed-quantiser MPEG video in segments on several cores.

#include "discvideo/SegmentedVideo.h"

#include <algorithm>
#include <exception>

namespace lvencode {

SegmentedVideo::SegmentedVideo(const TVideoFormat& format, int workers, int length, int sliceThreads,
                               std::int64_t budget)
    : format_(format), length_(std::max(1, length)), sliceThreads_(std::max(1, sliceThreads)),
      budget_(std::max<std::int64_t>(0, budget)),
      pictureBytes_(std::int64_t{format.FrameSize.width()} * format.FrameSize.height() * 3 / 2),
      // Finished segments wait for the one before them to be written: twice as many as there are
      // workers keeps every worker busy while one segment takes longer than the others.
      maxUnwritten_(static_cast<std::size_t>(std::max(1, workers)) * 2) {
    for (int i = 0; i < std::max(1, workers); ++i)
        workers_.emplace_back([this] { work(); });
}

std::int64_t SegmentedVideo::peakHeldBytes() const {
    std::lock_guard lock(mutex_);
    return peakHeld_;
}

void SegmentedVideo::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (const auto& segment : order_)
            segment->came.notify_all();
    }
    work_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
}

std::int64_t SegmentedVideo::packetBytes(const Segment& segment) {
    std::int64_t bytes = 0;
    for (const PacketPtr& p : segment.packets)
        bytes += p ? p->size : 0;
    return bytes;
}

void SegmentedVideo::hold(std::int64_t bytes) {
    held_ += bytes;
    peakHeld_ = std::max(peakHeld_, held_);
}

void SegmentedVideo::release(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    room_.notify_all();
}

void SegmentedVideo::close() {
    Segment* segment = current_;
    current_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        segment->closed = true;
    }
    segment->came.notify_one();
}

void SegmentedVideo::work() {
    LowerWorkerThreadPriority();
    for (;;) {
        Segment* segment = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return stopped_ || !waiting_.empty(); });
            if (stopped_)
                return;
            segment = waiting_.front();
            waiting_.pop_front();
        }
        try {
            encode(*segment);
        } catch (const std::exception& e) {
            // No memory for a packet, say: the segment fails and the video with it.
            segment->error =
                QStringLiteral("the video could not be encoded (%1)").arg(QString::fromLocal8Bit(e.what()));
        }
        // A segment that failed still takes its pictures, so that adding never waits for them.
        std::pair<FramePtr, int> rest;
        while (takePicture(*segment, rest)) {
            rest.first.reset();
            release(pictureBytes_);
        }
        {
            std::lock_guard lock(mutex_);
            segment->done = true;
        }
        room_.notify_all();
    }
}

bool SegmentedVideo::takePicture(Segment& segment, std::pair<FramePtr, int>& picture) {
    std::unique_lock lock(mutex_);
    segment.came.wait(lock, [&] { return stopped_ || !segment.pictures.empty() || segment.closed; });
    if (stopped_ || segment.pictures.empty())
        return false;
    picture = std::move(segment.pictures.front());
    segment.pictures.pop_front();
    queued_ -= pictureBytes_;
    return true;
}

void SegmentedVideo::encode(Segment& segment) {
    CodecPtr codec;
    segment.error = makeVideoCodec(format_, sliceThreads_, false, segment.first, codec);
    if (!segment.error.isEmpty())
        return;
    PacketPtr packet(av_packet_alloc());
    const auto receive = [&]() -> int {
        for (;;) {
            const int rc = avcodec_receive_packet(codec.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            PacketPtr kept(av_packet_alloc());
            if (!kept)
                return AVERROR(ENOMEM);
            {
                std::lock_guard lock(mutex_);
                hold(packet->size);
            }
            av_packet_move_ref(kept.get(), packet.get());
            segment.packets.push_back(std::move(kept));
        }
    };
    int rc = packet ? 0 : AVERROR(ENOMEM);
    std::int64_t pts = segment.first;
    std::pair<FramePtr, int> picture;
    while (rc >= 0 && takePicture(segment, picture)) {
        for (int i = 0; rc >= 0 && i < picture.second; ++i) {
            picture.first->pts = pts++;
            rc = avcodec_send_frame(codec.get(), picture.first.get());
            if (rc >= 0)
                rc = receive();
        }
        // The pixels go as soon as they are encoded (the encoder keeps its own copy of what it
        // still needs).
        picture.first.reset();
        release(pictureBytes_);
    }
    if (rc >= 0)
        rc = avcodec_send_frame(codec.get(), nullptr);
    if (rc >= 0)
        rc = receive();
    if (rc < 0)
        segment.error = QStringLiteral("the video could not be encoded (%1)").arg(avError(rc));
}

std::unique_ptr<SegmentedVideo> segmentedEncoder(const TVideoFormat& format, int threads) {
    const bool fixedQuantiser = format.BitRate == 0 && (format.Container == TVideoContainer::Mpeg1 ||
                                                        format.Container == TVideoContainer::Mpeg2);
    const int cores =
        threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (!fixedQuantiser || cores < 2)
        return nullptr;
    const int length = std::max(1, format.Gop);
    const std::int64_t pictureBytes =
        std::int64_t{format.FrameSize.width()} * format.FrameSize.height() * 3 / 2;
    // Each open encoder keeps several pictures of its own (the two it predicts from, those waiting
    // for their bidirectional frames, the one it reconstructs): half the cores keep the other half
    // busy making the frames (rendering, converting) and hold half the memory. What waits for
    // them is half a segment ahead and a picture for each: a worker that finishes its segment
    // finds the next one started, and a picture waits for every worker that has one to encode.
    const int workers = std::max(2, cores / 2);
    const std::int64_t budget = (workers + (length + 1) / 2) * pictureBytes;
    return std::make_unique<SegmentedVideo>(format, workers, length, 1, budget);
}

} // namespace lvencode
