#include "discvideo/VideoEncoder.h"

#include "discvideo/SegmentedVideo.h"
#include "discvideo/VideoCodecs.h"
#include "discvideo/WaveSource.h"
#include "platform/FfmpegHandles.h"
#include "platform/WriteGate.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

using namespace lvencode;

namespace {

struct MuxerCloser {
    void operator()(AVFormatContext* p) const {
        if (!p)
            return;
        if (p->pb && !(p->oformat->flags & AVFMT_NOFILE))
            avio_closep(&p->pb);
        avformat_free_context(p);
    }
};
using MuxerPtr = std::unique_ptr<AVFormatContext, MuxerCloser>;
using ScalerPtr = std::unique_ptr<SwsContext, lvav::ScalerFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, lvav::ResamplerFreer>;

// The sound encoder: AC-3 on DVD, WMA 2 in ASF, layer II everywhere else (also in AVI: an MP3
// encoder's start-up delay and padding would make the sound outlast the pictures there, where the
// container cannot say to skip them).
const AVCodec* audioEncoderOf(TVideoContainer c) {
    switch (c) {
    case TVideoContainer::Dvd:
        return avcodec_find_encoder(AV_CODEC_ID_AC3);
    case TVideoContainer::Asf:
        return avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    default:
        return avcodec_find_encoder(AV_CODEC_ID_MP2);
    }
}

} // namespace

TVideoFormat DiscVideoFormat(int format, TVideoStandard standard) {
    const bool ntsc = standard == TVideoStandard::Ntsc;
    TVideoFormat f;
    f.RateNum = ntsc ? 30000 : 25;
    f.RateDen = ntsc ? 1001 : 1;
    f.Gop = ntsc ? 18 : 15;
    f.FourByThree = true;
    switch (format) {
    case 0: // Video CD: constant 1150 kbit/s, a 40 KiB video buffer
        f.Container = TVideoContainer::Vcd;
        f.FrameSize = ntsc ? QSize(352, 240) : QSize(352, 288);
        f.BitRate = f.MaxRate = f.MinRate = 1150000;
        f.BufferSize = 40 * 1024 * 8;
        f.PacketSize = 2324;
        f.MuxRate = 2352 * 75 * 8;
        break;
    case 1: // Super Video CD
        f.Container = TVideoContainer::Svcd;
        f.FrameSize = ntsc ? QSize(480, 480) : QSize(480, 576);
        f.BitRate = 2040000;
        f.MaxRate = 2516000;
        f.BufferSize = 224 * 1024 * 8;
        f.PacketSize = 2324;
        break;
    case 2: // DVD-Video
        f.Container = TVideoContainer::Dvd;
        f.FrameSize = ntsc ? QSize(720, 480) : QSize(720, 576);
        f.BitRate = 6000000;
        f.MaxRate = 9000000;
        f.BufferSize = 224 * 1024 * 8;
        f.PacketSize = 2048;
        f.MuxRate = 10080 * 1000;
        f.SampleRate = 48000;
        f.AudioBitRate = 448000;
        break;
    default:
        f.Container = TVideoContainer::Mpeg1;
        f.FrameSize = ntsc ? QSize(352, 240) : QSize(352, 288);
        break;
    }
    return f;
}

void ApplyWindowsMediaFormat(TVideoFormat& format) {
    format.Container = TVideoContainer::Asf;
    format.BitRate = format.MaxRate = format.MinRate = 0;
    format.BufferSize = 0;
    format.BFrames = 0;
    format.FourByThree = false;
    format.SampleRate = 44100;
    format.AudioBitRate = 128000;
    format.PacketSize = 0;
    format.MuxRate = 0;
}

void ApplyAviFormat(TVideoFormat& format) {
    format.Container = TVideoContainer::Avi;
    // AVI keeps no presentation times: bidirectional frames would have players start a frame late.
    format.BFrames = 0;
    format.BitRate = format.MaxRate = format.MinRate = 0;
    format.BufferSize = 0;
    format.SampleRate = 44100;
    format.AudioBitRate = 224000;
    format.PacketSize = 0;
    format.MuxRate = 0;
}

const char* VideoEncoderName(const TVideoFormat& format) {
    return videoEncoderOf(format).name;
}

int VideoCodecId(const char* name) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    return encoder ? static_cast<int>(encoder->id) : 0;
}

void SetVideoFrameSize(TVideoFormat& format, QSize size) {
    format.FrameSize = QSize(std::max(16, size.width() & ~1), std::max(16, size.height() & ~1));
}

const char* ContainerMuxerName(TVideoContainer container) {
    switch (container) {
    case TVideoContainer::Vcd:
        return "vcd";
    case TVideoContainer::Svcd:
        return "svcd";
    case TVideoContainer::Dvd:
        return "dvd";
    case TVideoContainer::Mpeg1:
        return "mpeg";
    case TVideoContainer::Mpeg2:
        return "vob";
    case TVideoContainer::Avi:
        return "avi";
    case TVideoContainer::Asf:
        return "asf";
    }
    return "mpeg";
}

struct TVideoFrame::Data {
    FramePtr frame;
};

TVideoFrame::TVideoFrame() = default;
TVideoFrame::~TVideoFrame() = default;
TVideoFrame::TVideoFrame(TVideoFrame&&) noexcept = default;
TVideoFrame& TVideoFrame::operator=(TVideoFrame&&) noexcept = default;

bool TVideoFrame::isNull() const {
    return !d_ || !d_->frame;
}

QSize TVideoFrame::size() const {
    return isNull() ? QSize() : QSize(d_->frame->width, d_->frame->height);
}

// Frames are laid out as av_frame_get_buffer lays them: rows aligned, the height rounded up to
// 32, and room past the end for readers that read a few bytes ahead.
struct TVideoFramePool::State {
    AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
    QSize size;
    int paddedHeight = 0;
    AVBufferPool* pool = nullptr; // freed once it is uninitialised and its last buffer is back

    static constexpr int kRowAlign = 64;

    // Fills frame's planes with pooled memory; false when there is none.
    bool fill(AVFrame& frame) const {
        if (!pool)
            return false;
        frame.buf[0] = av_buffer_pool_get(pool);
        return frame.buf[0] && av_image_fill_arrays(frame.data, frame.linesize, frame.buf[0]->data, pixels,
                                                    size.width(), paddedHeight, kRowAlign) >= 0;
    }
};

TVideoFramePool::TVideoFramePool(const TVideoFormat& format) : d_(std::make_unique<State>()) {
    d_->pixels = videoEncoderOf(format).pixels;
    d_->size = format.FrameSize;
    d_->paddedHeight = (format.FrameSize.height() + 31) & ~31;
    const int bytes =
        av_image_get_buffer_size(d_->pixels, d_->size.width(), d_->paddedHeight, State::kRowAlign);
    if (bytes > 0)
        d_->pool = av_buffer_pool_init(static_cast<std::size_t>(bytes) + 64, av_buffer_alloc);
}

TVideoFramePool::~TVideoFramePool() {
    av_buffer_pool_uninit(&d_->pool);
}

struct TVideoFrameConverter::State {
    TVideoFramePool* pool = nullptr;
    QSize frameSize;
    AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
    bool fullRange = false;
    int threads = 1;
    ScalerPtr scaler;
    QSize scalerSource;
    std::vector<std::uint8_t> black; // rows of black for ConvertRows

    // A frame of the format with its memory (the pool's when there is one), for the scaler to
    // write.
    int newFrame(FramePtr& converted) const {
        converted.reset(av_frame_alloc());
        if (!converted)
            return AVERROR(ENOMEM);
        converted->format = pixels;
        converted->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        converted->width = frameSize.width();
        converted->height = frameSize.height();
        return !pool                        ? av_frame_get_buffer(converted.get(), 0)
               : pool->d_->fill(*converted) ? 0
                                            : AVERROR(ENOMEM);
    }

    bool makeScaler(QSize source) {
        if (scaler && scalerSource == source)
            return true;
        scaler.reset(sws_alloc_context());
        if (!scaler)
            return false;
        SwsContext* s = scaler.get();
        av_opt_set_int(s, "srcw", source.width(), 0);
        av_opt_set_int(s, "srch", source.height(), 0);
        av_opt_set_int(s, "src_format", AV_PIX_FMT_BGR0, 0);
        av_opt_set_int(s, "dstw", frameSize.width(), 0);
        av_opt_set_int(s, "dsth", frameSize.height(), 0);
        av_opt_set_int(s, "dst_format", pixels, 0);
        av_opt_set_int(s, "dst_range", fullRange ? 1 : 0, 0);
        av_opt_set_int(s, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND, 0);
        av_opt_set_int(s, "threads", threads, 0);
        if (sws_init_context(s, nullptr, nullptr) < 0) {
            scaler.reset();
            return false;
        }
        scalerSource = source;
        return true;
    }
};

TVideoFrameConverter::TVideoFrameConverter(const TVideoFormat& format, int threads, TVideoFramePool* pool)
    : d_(std::make_unique<State>()) {
    d_->pool = pool;
    d_->frameSize = format.FrameSize;
    const VideoEncoderKind& kind = videoEncoderOf(format);
    d_->pixels = kind.pixels;
    d_->fullRange = kind.fullRange;
    d_->threads = std::max(0, threads);
}

TVideoFrameConverter::~TVideoFrameConverter() = default;

namespace {

QString unscalable(QSize size) {
    return QStringLiteral("a picture of %1 x %2 cannot be scaled to the frame size")
        .arg(size.width())
        .arg(size.height());
}

} // namespace

bool TVideoFrameConverter::Convert(const QImage& picture, TVideoFrame& frame, QString& error) {
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || !d_->makeScaler(rgb.size())) {
        error = unscalable(picture.size());
        return false;
    }
    FramePtr source(av_frame_alloc());
    FramePtr converted;
    int rc = d_->newFrame(converted);
    if (!source || rc < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    source->format = AV_PIX_FMT_BGR0;
    source->width = rgb.width();
    source->height = rgb.height();
    // The picture's pixels are lent to the scaler as a buffer that frees nothing: the scaler
    // then reads them in place, where it would copy a frame that owns no buffer first.
    source->buf[0] = av_buffer_create(
        const_cast<std::uint8_t*>(rgb.constBits()), static_cast<std::size_t>(rgb.sizeInBytes()),
        [](void*, std::uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    source->data[0] = const_cast<std::uint8_t*>(rgb.constBits());
    source->linesize[0] = static_cast<int>(rgb.bytesPerLine());
    rc = !source->buf[0] ? AVERROR(ENOMEM) : sws_scale_frame(d_->scaler.get(), converted.get(), source.get());
    if (rc < 0) {
        error = QStringLiteral("the picture could not be converted (%1)").arg(avError(rc));
        return false;
    }
    if (!frame.d_)
        frame.d_ = std::make_unique<TVideoFrame::Data>();
    frame.d_->frame = std::move(converted);
    return true;
}

bool TVideoFrameConverter::ConvertRows(const QImage& rows, int top, int height, TVideoFrame& frame,
                                       QString& error) {
    const QImage rgb =
        rows.format() == QImage::Format_RGB32 ? rows : rows.convertToFormat(QImage::Format_RGB32);
    const QSize whole(rows.width(), height);
    const int below = height - top - rows.height();
    if (rgb.isNull() || top < 0 || below < 0 || !d_->makeScaler(whole)) {
        error = unscalable(whole);
        return false;
    }
    FramePtr converted;
    if (d_->newFrame(converted) < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // Black rows (zero bytes: black in RGB32, whose fourth byte the scaler does not read) for
    // the parts above and below, made once for the most rows asked for.
    const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 4;
    const auto blackRows = static_cast<std::size_t>(std::max(top, below));
    if (d_->black.size() < blackRows * rowBytes)
        d_->black.assign(blackRows * rowBytes, 0);
    // The scaler takes the picture in slices from the top, as a decoder hands it over; each
    // slice ends as far down as the whole picture would have, so the rows come out the same.
    struct Slice {
        const std::uint8_t* data;
        int stride;
        int y;
        int rows;
    };
    const Slice slices[] = {
        {d_->black.data(), static_cast<int>(rowBytes), 0, top},
        {rgb.constBits(), static_cast<int>(rgb.bytesPerLine()), top, rgb.height()},
        {d_->black.data(), static_cast<int>(rowBytes), top + rgb.height(), below},
    };
    for (const Slice& slice : slices) {
        if (slice.rows <= 0)
            continue;
        const std::uint8_t* const source[4] = {slice.data, nullptr, nullptr, nullptr};
        const int strides[4] = {slice.stride, 0, 0, 0};
        if (sws_scale(d_->scaler.get(), source, strides, slice.y, slice.rows, converted->data,
                      converted->linesize) < 0) {
            error = QStringLiteral("the picture could not be converted");
            return false;
        }
    }
    if (!frame.d_)
        frame.d_ = std::make_unique<TVideoFrame::Data>();
    frame.d_->frame = std::move(converted);
    return true;
}

struct TVideoEncoder::State {
    TVideoFormat format;
    QString path;                        // the video's name
    QString workPath;                    // the file written, renamed to path when complete
    TWriteGate* gate = nullptr;          // the job's, or ownGate
    std::unique_ptr<TWriteGate> ownGate; // for a video that is a job of its own
    MuxerPtr muxer;
    CodecPtr video;
    CodecPtr audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    std::unique_ptr<TVideoFrameConverter> converter; // for pictures not converted beforehand
    ResamplerPtr resampler;
    WaveSource wave;
    PacketPtr packet{av_packet_alloc()};
    std::vector<std::int16_t> samples;
    std::int64_t framesWritten = 0;
    std::int64_t samplesWritten = 0;
    int threads = 0;
    bool fileOpen = false;
    bool finished = false;
    // The segments' encoders, when the stream is encoded in segments (last, so that its workers
    // end before anything else of the state goes).
    std::unique_ptr<SegmentedVideo> segments;

    QString fail(const QString& what) const { return QStringLiteral("%1: %2").arg(path, what); }

    // Sends a frame (null flushes) and writes every packet the encoder gives back.
    int encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0)
            return rc;
        for (;;) {
            rc = avcodec_receive_packet(codec, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(muxer.get(), packet.get());
            if (rc < 0)
                return rc;
        }
    }

    // The sample frames that belong with the first `frames` video frames.
    std::int64_t samplesFor(std::int64_t frames) const {
        return av_rescale(frames * format.RateDen, format.SampleRate, format.RateNum);
    }

    // Writes a segment's packets, then the sound that goes with its frames.
    bool writeSegment(SegmentedVideo::Segment& segment, QString& error) {
        for (PacketPtr& p : segment.packets) {
            av_packet_rescale_ts(p.get(), AVRational{format.RateDen, format.RateNum}, videoStream->time_base);
            p->stream_index = videoStream->index;
            const int rc = av_interleaved_write_frame(muxer.get(), p.get());
            if (rc < 0) {
                error = QStringLiteral("Cannot write the video file %1: %2").arg(path, avError(rc));
                return false;
            }
        }
        const int rc = encodeAudio(samplesFor(segment.first + segment.count), false);
        if (rc < 0) {
            error = QStringLiteral("Cannot write the video file %1: %2").arg(path, avError(rc));
            return false;
        }
        return true;
    }

    // Encodes sound up to `until` sample frames; at the end (`flush`) the last block is padded
    // with silence and the encoder drained.
    int encodeAudio(std::int64_t until, bool flush) {
        const int block = audio->frame_size > 0 ? audio->frame_size : 1152;
        while (samplesWritten < until && (flush || samplesWritten + block <= until)) {
            const int n = static_cast<int>(std::min<std::int64_t>(block, until - samplesWritten));
            samples.resize(static_cast<std::size_t>(block) * 2);
            wave.read(samples.data(), n);
            std::fill(samples.begin() + n * 2, samples.end(), std::int16_t{0});
            FramePtr frame(av_frame_alloc());
            frame->nb_samples = block;
            frame->format = audio->sample_fmt;
            frame->sample_rate = audio->sample_rate;
            if (av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout) < 0 ||
                av_frame_get_buffer(frame.get(), 0) < 0)
                return AVERROR(ENOMEM);
            const auto* in = reinterpret_cast<const std::uint8_t*>(samples.data());
            const int rc = swr_convert(resampler.get(), frame->data, block, &in, block);
            if (rc < 0)
                return rc;
            frame->pts = samplesWritten;
            samplesWritten += block;
            const int sent = encode(audio.get(), audioStream, frame.get());
            if (sent < 0)
                return sent;
        }
        if (flush)
            return encode(audio.get(), audioStream, nullptr);
        return 0;
    }
};

namespace {

QString openVideoCodec(AVFormatContext* muxer, const TVideoFormat& f, int threads, CodecPtr& codec,
                       AVStream*& stream) {
    if (QString e = makeVideoCodec(f, threads, muxer->oformat->flags & AVFMT_GLOBALHEADER, 0, codec);
        !e.isEmpty())
        return e;
    AVCodecContext* c = codec.get();
    stream = avformat_new_stream(muxer, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, c) < 0)
        return QStringLiteral("out of memory");
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    // The buffer sizes and rates a program stream's header declares.
    for (int i = 0; i < c->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = c->coded_side_data[i];
        std::uint8_t* copy = av_stream_new_side_data(stream, side.type, side.size);
        if (!copy)
            return QStringLiteral("out of memory");
        std::memcpy(copy, side.data, side.size);
    }
    stream->sample_aspect_ratio = c->sample_aspect_ratio;
    return {};
}

QString openAudioCodec(AVFormatContext* muxer, const TVideoFormat& f, CodecPtr& codec, AVStream*& stream,
                       ResamplerPtr& resampler) {
    const AVCodec* encoder = audioEncoderOf(f.Container);
    if (!encoder)
        return QStringLiteral("FFmpeg has no encoder for this sound format");
    codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* c = codec.get();
    c->sample_rate = f.SampleRate;
    c->bit_rate = f.AudioBitRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->time_base = AVRational{1, f.SampleRate};
    // The first sample format the encoder takes; they all come from 16-bit samples exactly.
    c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, encoder, nullptr);
    if (rc < 0)
        return QStringLiteral("the sound encoder refused the format (%1)").arg(avError(rc));
    stream = avformat_new_stream(muxer, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, c) < 0)
        return QStringLiteral("out of memory");
    stream->time_base = c->time_base;
    SwrContext* s = nullptr;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    rc = swr_alloc_set_opts2(&s, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo, AV_SAMPLE_FMT_S16,
                             f.SampleRate, 0, nullptr);
    resampler.reset(s);
    if (rc < 0 || swr_init(s) < 0)
        return QStringLiteral("the sound converter could not be set up");
    return {};
}

} // namespace

void LowerWorkerThreadPriority() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0) // failing leaves the thread as it was
        setpriority(PRIO_PROCESS, self, std::min(19, now + 5));
}

TVideoEncoder::TVideoEncoder(std::unique_ptr<State> state) : d_(std::move(state)) {}

TVideoEncoder::~TVideoEncoder() {
    if (!d_->finished)
        Abandon();
}

std::unique_ptr<TVideoEncoder> TVideoEncoder::Open(const TVideoFormat& format, const QString& path,
                                                   const QString& wavePath, int threads, QString& error,
                                                   TWriteGate* gate) {
    auto state = std::make_unique<State>();
    State& s = *state;
    s.format = format;
    s.path = path;
    s.threads = threads;
    if (format.FrameSize.width() < 16 || format.FrameSize.height() < 16 || (format.FrameSize.width() & 1) ||
        (format.FrameSize.height() & 1) || format.RateNum <= 0 || format.RateDen <= 0) {
        error = s.fail(QStringLiteral("frame size %1 x %2 at %3/%4 frames a second cannot be encoded")
                           .arg(format.FrameSize.width())
                           .arg(format.FrameSize.height())
                           .arg(format.RateNum)
                           .arg(format.RateDen));
        return nullptr;
    }
    if (!s.packet) {
        error = s.fail(QStringLiteral("out of memory"));
        return nullptr;
    }
    // The sound is checked before any file is made.
    if (const QString waveError = s.wave.open(wavePath, format.SampleRate); !waveError.isEmpty()) {
        error = waveError;
        return nullptr;
    }
    AVFormatContext* muxer = nullptr;
    const QByteArray name = path.toUtf8();
    int rc = avformat_alloc_output_context2(&muxer, nullptr, ContainerMuxerName(format.Container),
                                            name.constData());
    s.muxer.reset(muxer);
    if (rc < 0 || !muxer) {
        error = s.fail(QStringLiteral("FFmpeg has no muxer for this format (%1)").arg(avError(rc)));
        return nullptr;
    }
    // With segments the encoder opened here only describes the stream: it needs no threads.
    s.segments = segmentedEncoder(format, threads);
    if (QString e = openVideoCodec(muxer, format, s.segments ? 1 : threads, s.video, s.videoStream);
        !e.isEmpty()) {
        error = s.fail(e);
        return nullptr;
    }
    if (QString e = openAudioCodec(muxer, format, s.audio, s.audioStream, s.resampler); !e.isEmpty()) {
        error = s.fail(e);
        return nullptr;
    }
    if (format.PacketSize > 0)
        muxer->packet_size = static_cast<unsigned>(format.PacketSize);
    AVDictionary* options = nullptr;
    // A program stream at a fixed quantiser declares no rate of its own: give the muxer room for
    // the largest frames (about a bit a pixel), or it warns of underflows and overfull packs.
    std::int64_t muxRate = format.MuxRate;
    const bool programStream =
        format.Container == TVideoContainer::Mpeg1 || format.Container == TVideoContainer::Mpeg2;
    if (muxRate == 0 && programStream && format.BitRate == 0)
        muxRate = std::max<std::int64_t>(
            10080000, av_rescale(std::int64_t{format.FrameSize.width()} * format.FrameSize.height(),
                                 format.RateNum, format.RateDen));
    if (muxRate > 0)
        av_dict_set_int(&options, "muxrate", muxRate, 0);
    if (format.Container == TVideoContainer::Vcd)
        av_dict_set_int(&options, "preload", 440000, 0); // the Video CD's start-up delay, microseconds
    // The video is written under a name of its own beside the target and takes the target's
    // name only when complete: a failure or a stop leaves no partial video, and an older video
    // of that name stays as it was until then.
    if (!gate) {
        s.ownGate = std::make_unique<TWriteGate>();
        s.ownGate->Write(path);
        if (const QString refusal = s.ownGate->Check(); !refusal.isEmpty()) {
            av_dict_free(&options);
            error = QStringLiteral("Cannot write the video file %1: %2").arg(path, refusal);
            return nullptr;
        }
    }
    s.gate = gate ? gate : s.ownGate.get();
    QString reason;
    s.workPath = s.gate->TemporaryFor(path, reason);
    if (s.workPath.isEmpty()) {
        av_dict_free(&options);
        error = QStringLiteral("Cannot write the video file %1: %2").arg(path, reason);
        return nullptr;
    }
    rc = avio_open(&muxer->pb, QFile::encodeName(s.workPath).constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        av_dict_free(&options);
        QFile::remove(s.workPath);
        error = QStringLiteral("Cannot write the video file %1: %2").arg(path, avError(rc));
        return nullptr;
    }
    s.fileOpen = true;
    auto encoder = std::unique_ptr<TVideoEncoder>(new TVideoEncoder(std::move(state)));
    rc = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error =
            encoder->d_->fail(QStringLiteral("the file header could not be written (%1)").arg(avError(rc)));
        return nullptr; // the destructor deletes the partial file
    }
    return encoder;
}

bool TVideoEncoder::WriteFrame(const QImage& picture, int repeats, QString& error) {
    State& s = *d_;
    if (s.finished || !s.fileOpen) {
        error = s.fail(QStringLiteral("the file is already closed"));
        return false;
    }
    if (!s.converter)
        s.converter = std::make_unique<TVideoFrameConverter>(s.format, s.threads);
    TVideoFrame frame;
    if (!s.converter->Convert(picture, frame, error)) {
        error = s.fail(error);
        return false;
    }
    return WriteFrame(frame, repeats, error);
}

bool TVideoEncoder::WriteFrame(const TVideoFrame& picture, int repeats, QString& error) {
    State& s = *d_;
    if (s.finished || !s.fileOpen) {
        error = s.fail(QStringLiteral("the file is already closed"));
        return false;
    }
    if (!picture.isNull() && picture.d_->frame->format != s.video->pix_fmt) {
        error = s.fail(QStringLiteral("a frame converted for another video format was given"));
        return false;
    }
    if (picture.size() != s.format.FrameSize) {
        error = s.fail(QStringLiteral("a frame of %1 x %2 is not of the video's size %3 x %4")
                           .arg(picture.size().width())
                           .arg(picture.size().height())
                           .arg(s.format.FrameSize.width())
                           .arg(s.format.FrameSize.height()));
        return false;
    }
    // The encoder takes its own reference to the pixels, so one converted picture serves every
    // repeat and the caller's frame is left as it was.
    FramePtr frame(av_frame_clone(picture.d_->frame.get()));
    if (!frame) {
        error = s.fail(QStringLiteral("out of memory"));
        return false;
    }
    frame->sample_aspect_ratio = s.video->sample_aspect_ratio;
    if (s.segments) {
        const auto write = [&s](SegmentedVideo::Segment& segment, QString& e) {
            return s.writeSegment(segment, e);
        };
        if (!s.segments->add(frame.get(), std::max(1, repeats), write, error)) {
            if (!error.startsWith(QStringLiteral("Cannot write")))
                error = s.fail(error);
            return false;
        }
        s.framesWritten += std::max(1, repeats);
        return true;
    }
    for (int i = 0; i < std::max(1, repeats); ++i) {
        frame->pts = s.framesWritten;
        int rc = s.encode(s.video.get(), s.videoStream, frame.get());
        if (rc >= 0)
            rc = s.encodeAudio(s.samplesFor(s.framesWritten + 1), false);
        if (rc < 0) {
            error = QStringLiteral("Cannot write the video file %1: %2").arg(s.path, avError(rc));
            return false;
        }
        ++s.framesWritten;
    }
    return true;
}

bool TVideoEncoder::Finish(QString& error) {
    State& s = *d_;
    if (s.finished || !s.fileOpen) {
        error = s.fail(QStringLiteral("the file is already closed"));
        return false;
    }
    int rc = 0;
    if (s.segments) {
        const auto write = [&s](SegmentedVideo::Segment& segment, QString& e) {
            return s.writeSegment(segment, e);
        };
        if (!s.segments->finish(write, error)) {
            if (!error.startsWith(QStringLiteral("Cannot write")))
                error = s.fail(error);
            Abandon();
            return false;
        }
    } else {
        rc = s.encode(s.video.get(), s.videoStream, nullptr);
    }
    if (rc >= 0)
        rc = s.encodeAudio(s.samplesFor(s.framesWritten), true);
    if (rc >= 0)
        rc = av_write_trailer(s.muxer.get());
    if (rc >= 0 && s.muxer->pb && s.muxer->pb->error < 0)
        rc = s.muxer->pb->error;
    if (rc >= 0)
        rc = avio_closep(&s.muxer->pb);
    if (rc < 0) {
        error = QStringLiteral("Cannot write the video file %1: %2").arg(s.path, avError(rc));
        Abandon();
        return false;
    }
    QFile::setPermissions(s.workPath,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // On the disc before it takes the name (with the job's other files, when it has a job).
    QString reason;
    if (!s.gate->StageTemporary(s.workPath, reason) || (s.ownGate && !s.ownGate->CommitAll(reason))) {
        error = QStringLiteral("Cannot write the video file %1: %2").arg(s.path, reason);
        Abandon();
        return false;
    }
    s.finished = true;
    return true;
}

void TVideoEncoder::Abandon() {
    State& s = *d_;
    if (s.finished)
        return;
    if (s.segments)
        s.segments->stop();
    s.muxer.reset(); // closes the file
    if (s.fileOpen)
        QFile::remove(s.workPath);
    s.fileOpen = false;
    s.finished = true;
}

std::int64_t TVideoEncoder::FramesWritten() const {
    return d_->framesWritten;
}

const TVideoFormat& TVideoEncoder::Format() const {
    return d_->format;
}
