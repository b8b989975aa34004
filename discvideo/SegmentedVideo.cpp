// Encoding a fixed-quantiser MPEG video in segments on several cores.

#include "discvideo/SegmentedVideo.h"

#include <algorithm>

namespace lvencode {

SegmentedVideo::SegmentedVideo(const TVideoFormat& format, int parallel, int length, int sliceThreads)
    : format_(format), parallel_(std::max(1, parallel)), length_(std::max(1, length)),
      sliceThreads_(std::max(1, sliceThreads)) {
    for (int i = 0; i < parallel_; ++i)
        workers_.emplace_back([this] { work(); });
}

void SegmentedVideo::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
}

void SegmentedVideo::work() {
    for (;;) {
        Segment* segment = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_ || !waiting_.empty(); });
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
        changed_.notify_all();
    }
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
        picture.reset(); // the pixels go as soon as they are encoded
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
    const std::int64_t segmentBytes =
        std::int64_t{format.FrameSize.width()} * format.FrameSize.height() * 3 / 2 * std::max(1, format.Gop);
    const auto parallel = static_cast<int>(
        std::min<std::int64_t>(cores, std::max<std::int64_t>(2, (256LL << 20) / segmentBytes - 1)));
    if (!fixedQuantiser || cores < 2)
        return nullptr;
    return std::make_unique<SegmentedVideo>(format, parallel, std::max(1, format.Gop),
                                            std::clamp(cores / parallel, 1, 2));
}

} // namespace lvencode
