#pragma once

// The video encoders the video files are written with: which of FFmpeg's encoders a format takes
// and how it is fed, an encoder opened for a format, FFmpeg's error texts and the owning handles
// both the encoder and its segments use.
//
// Private to discvideo/: the video encoder and its segmented encoder. Any thread; an opened
// encoder belongs to the thread that opened it.

#include "discvideo/VideoEncoder.h"
#include "platform/FfmpegHandles.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace lvencode {

// FFmpeg's text for an error code.
QString avError(int code);

using CodecPtr = std::unique_ptr<AVCodecContext, lvav::CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, lvav::FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, lvav::PacketFreer>;

// How one video encoder is fed: the colour format it takes, on the full 0-255 range or the
// television range.
struct VideoEncoderKind {
    AVCodecID id;
    const char* name;
    AVPixelFormat pixels;
    bool fullRange;
};

// The encoder a format's video is written with; the first AVI encoder when this FFmpeg lacks the
// one VideoCodec names.
const VideoEncoderKind& videoEncoderOf(const TVideoFormat& f);

// A video encoder opened for the format. `firstFrame` numbers the first frame it is given in the
// whole video (the MPEG group-of-pictures time codes count from it).
// Returns an error text (naming no file), empty on success.
QString makeVideoCodec(const TVideoFormat& f, int threads, bool globalHeader, std::int64_t firstFrame,
                       CodecPtr& codec);

} // namespace lvencode
