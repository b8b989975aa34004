// Encoding a fixed-quantiser MPEG video in segments on several cores.

#include "discvideo/SegmentedVideo.h"

#include <algorithm>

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
    std::lock_guard lock(mutex_);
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
        encode(*segment);
        {
            std::lock_guard lock(mutex_);
            segment->done = true;
        }
        room_.notify_all();
    }
}

void SegmentedVideo::encode(Segment& segment) {
    // What the segment holds changes hands as it is encoded: each picture is let go once encoded,
    // each packet counted as it comes.
    std::int64_t pending = pictureBytes_ * static_cast<std::int64_t>(segment.pictures.size());
    const auto letGo = [&] {
        for (auto& [picture, repeats] : segment.pictures)
            picture.reset();
        release(pending);
        pending = 0;
    };
    CodecPtr codec;
    segment.error = makeVideoCodec(format_, sliceThreads_, false, segment.first, codec);
    if (!segment.error.isEmpty()) {
        letGo();
        return;
    }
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
            hold(packet->size);
            av_packet_move_ref(kept.get(), packet.get());
            segment.packets.push_back(std::move(kept));
        }
    };
    int rc = packet ? 0 : AVERROR(ENOMEM);
    std::int64_t pts = segment.first;
    for (auto& [picture, repeats] : segment.pictures) {
        for (int i = 0; rc >= 0 && i < repeats; ++i) {
            picture->pts = pts++;
            rc = avcodec_send_frame(codec.get(), picture.get());
            if (rc >= 0)
                rc = receive();
        }
        // The pixels go as soon as they are encoded (the encoder keeps its own copy of what it
        // still needs).
        picture.reset();
        pending -= pictureBytes_;
        release(pictureBytes_);
    }
    if (rc >= 0)
        rc = avcodec_send_frame(codec.get(), nullptr);
    if (rc >= 0)
        rc = receive();
    letGo();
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
    const std::int64_t budget = std::max<std::int64_t>(256LL << 20, 2 * length * pictureBytes);
    return std::make_unique<SegmentedVideo>(format, cores, length, 1, budget);
}

} // namespace lvencode
