// The video encoders of the video files and their set-up.

#include "discvideo/VideoCodecs.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <array>

namespace lvencode {

namespace {

// Each kind names the codec id, the encoder looked up by name, the pixel format the frames are
// converted to, and whether that format uses the full (JPEG) colour range.
constexpr VideoEncoderKind kMpeg1{AV_CODEC_ID_MPEG1VIDEO, "mpeg1video", AV_PIX_FMT_YUV420P, false};
constexpr VideoEncoderKind kMpeg2{AV_CODEC_ID_MPEG2VIDEO, "mpeg2video", AV_PIX_FMT_YUV420P, false};
constexpr VideoEncoderKind kWmv2{AV_CODEC_ID_WMV2, "wmv2", AV_PIX_FMT_YUV420P, false};
// The encoders an AVI may be written with; the first is the one for any other codec id. Raw
// frames are stored as AVI players expect them, 24-bit BGR.
constexpr VideoEncoderKind kAviEncoders[] = {
    {AV_CODEC_ID_MPEG4, "mpeg4", AV_PIX_FMT_YUV420P, false},
    {AV_CODEC_ID_H264, "libx264", AV_PIX_FMT_YUV420P, false},
    {AV_CODEC_ID_MJPEG, "mjpeg", AV_PIX_FMT_YUV420P, true},
    {AV_CODEC_ID_FFV1, "ffv1", AV_PIX_FMT_YUV420P, false},
    {AV_CODEC_ID_RAWVIDEO, "rawvideo", AV_PIX_FMT_BGR24, false},
};

} // namespace

// The zero-filled array keeps the text terminated even if av_strerror writes nothing.
QString avError(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

const VideoEncoderKind& videoEncoderOf(const TVideoFormat& f) {
    switch (f.Container) {
    case TVideoContainer::Vcd:
    case TVideoContainer::Mpeg1:
        return kMpeg1;
    case TVideoContainer::Svcd:
    case TVideoContainer::Dvd:
    case TVideoContainer::Mpeg2:
        return kMpeg2;
    case TVideoContainer::Asf:
        return kWmv2;
    case TVideoContainer::Avi:
        // An AVI codec is used only when it was asked for (non-zero id) and this FFmpeg build has
        // that encoder; for example, H.264 without libx264 falls back to MPEG-4.
        for (const VideoEncoderKind& kind : kAviEncoders)
            if (f.VideoCodec != 0 && kind.id == f.VideoCodec && avcodec_find_encoder_by_name(kind.name))
                return kind;
        return kAviEncoders[0];
    }
    // Reached only for a container value outside the enumerators.
    return kMpeg1;
}

QString makeVideoCodec(const TVideoFormat& f, int threads, bool globalHeader, std::int64_t firstFrame,
                       CodecPtr& codec) {
    const VideoEncoderKind& kind = videoEncoderOf(f);
    const AVCodec* encoder = avcodec_find_encoder_by_name(kind.name);
    if (!encoder)
        return QStringLiteral("FFmpeg has no encoder for this video format");
    codec.reset(avcodec_alloc_context3(encoder));
    if (!codec)
        return QStringLiteral("out of memory");
    AVCodecContext* c = codec.get();
    c->width = f.FrameSize.width();
    c->height = f.FrameSize.height();
    c->pix_fmt = kind.pixels;
    c->color_range = kind.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    c->framerate = AVRational{f.RateNum, f.RateDen};
    // The time base is the inverse of the frame rate, so a frame's pts counts frames: at 25/1 the
    // base is 1/25, and the segment encoder's pts 0, 1, 2 are consecutive frames.
    c->time_base = AVRational{f.RateDen, f.RateNum};
    c->gop_size = f.Gop;
    c->max_b_frames = f.BFrames;
    c->thread_count = threads;
    if (kind.id == AV_CODEC_ID_H264) {
        // x264 keeps its own frame threads; constant quality close to the MPEG-4 quantiser's.
        av_opt_set_int(c->priv_data, "crf", 18, 0);
        av_opt_set(c->priv_data, "preset", "fast", 0);
        av_opt_set(c->priv_data, "x264-params", "log=-1", 0); // no statistics on the console
    } else {
        // The other encoders split each frame into slices for their threads.
        c->thread_type = FF_THREAD_SLICE;
    }
    if (f.ClosedGop)
        c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    // With a bit rate, rate control applies the disc limits; without one, MPEG and the others get
    // a fixed quantiser (QScale 4 gives global_quality 4 × FF_QP2LAMBDA = 472), while H.264 relies
    // on the crf set above.
    if (f.BitRate > 0) {
        c->bit_rate = f.BitRate;
        c->rc_max_rate = f.MaxRate;
        c->rc_min_rate = f.MinRate;
        c->rc_buffer_size = f.BufferSize;
    } else if (kind.id != AV_CODEC_ID_H264) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * f.QScale;
    }
    // 4:3 pixels: at 720×576, 4·576 / 3·720 = 2304/2160 reduces to 16/15.
    if (f.FourByThree)
        av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, 4LL * c->height, 3LL * c->width,
                  255);
    else
        c->sample_aspect_ratio = AVRational{1, 1};
    if (f.Container == TVideoContainer::Svcd)
        av_opt_set_int(c->priv_data, "scan_offset", 1, 0);
    // A segment starting mid-video passes its first frame number, so its group timecode continues
    // the whole video's count.
    if (firstFrame > 0)
        av_opt_set_int(c->priv_data, "timecode_frame_start", firstFrame, 0);
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // On failure the context stays in codec for the caller to free.
    const int rc = avcodec_open2(c, encoder, nullptr);
    if (rc < 0)
        return QStringLiteral("the video encoder refused the format (%1)").arg(avError(rc));
    // An empty string means success; callers test isEmpty.
    return {};
}

} // namespace lvencode
