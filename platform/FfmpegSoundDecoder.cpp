#include "platform/FfmpegSoundDecoder.h"

#include "platform/FfmpegHandles.h"

#include <QFile>
#include <QObject>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

namespace lvsound {

namespace {

using lvav::CodecFreer;
using lvav::FormatCloser;
using lvav::FrameFreer;
using lvav::PacketFreer;
using lvav::ResamplerFreer;

// A seek starts this far before its target and decodes up to it: MP3 frames borrow bits from
// earlier frames, so the first frames after a jump come out silent.
constexpr int kSeekPrerollMs = 500;

// Limits on what a file may claim before we believe it.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 64;
// Decoders that keep failing on one file give up after this many errors in a row.
constexpr int kMaxDecodeErrors = 1000;

bool isMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
}

class FfmpegSoundDecoder final : public SoundDecoder {
public:
    FfmpegSoundDecoder(int outputRate, const char* formats) : outputRate_(outputRate), formats_(formats) {}

    bool open(const QString& path, QString& error);

    std::int64_t lengthMs() const override { return lengthSamples_ * 1000 / sourceRate_; }
    bool seek(std::int64_t frame) override;
    int read(std::int16_t* out, int maxFrames) override;

private:
    bool openInput(const QString& path, QString& error);
    bool openCodec(QString& error);
    bool decodeFrame();
    std::int64_t frameIndex() const;
    bool seekSource(std::int64_t sample);
    void measureLength();
    std::int64_t scanPackets(bool& exact);
    void noteStart();
    bool ensureResampler();
    void convertFrame();
    void flushResampler();
    void appendConverted(int frames);

    const int outputRate_;
    const char* const formats_; // the demuxers that may read the file; nothing else is probed
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    std::unique_ptr<AVPacket, PacketFreer> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame_{av_frame_alloc()};
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    int sourceRate_ = 44100;
    std::int64_t originTs_ = AV_NOPTS_VALUE; // timestamp of the first sample of the sound
    bool haveOrigin_ = false;
    std::int64_t startTs_ = AV_NOPTS_VALUE; // timestamp of the stream's first packet
    std::int64_t lengthSamples_ = 0;        // at the source rate
    std::int64_t nextSample_ = 0;           // index of the next sample when frames lack times
    std::int64_t discardBefore_ = 0;        // after a seek: earlier samples are dropped
    bool inputEnded_ = false;
    bool finished_ = false;
    // The resampler's input as configured, to notice a file that changes format midway.
    int resamplerFormat_ = -1;
    int resamplerRate_ = 0;
    int resamplerChannels_ = 0;
    bool monoOutput_ = false;
    std::vector<std::int16_t> converted_;
    std::vector<std::int16_t> pending_; // stereo frames decoded but not yet read
    std::size_t pendingPos_ = 0;        // in samples (two per frame)
};

bool FfmpegSoundDecoder::openInput(const QString& path, QString& error) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        error = QObject::tr("Out of memory.");
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", formats_, 0);
    // "file:" keeps a colon in the name from being read as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int r = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        error = QObject::tr("The file is not a sound file this program can play.");
        return false;
    }
    format_.reset(raw);
    if (avformat_find_stream_info(format_.get(), nullptr) < 0) {
        error = QObject::tr("The file is not a sound file this program can play.");
        return false;
    }
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        error = QObject::tr("The file holds no sound.");
        return false;
    }
    // Other streams (cover pictures, for instance) are never read.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

bool FfmpegSoundDecoder::openCodec(QString& error) {
    AVStream* st = format_->streams[stream_];
    const AVCodecParameters* par = st->codecpar;
    if (par->sample_rate < kMinRate || par->sample_rate > kMaxRate || par->ch_layout.nb_channels < 1 ||
        par->ch_layout.nb_channels > kMaxChannels) {
        error = QObject::tr("The file's sound format is not supported (%1 Hz, %2 channels).")
                    .arg(par->sample_rate)
                    .arg(par->ch_layout.nb_channels);
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        error = QObject::tr("The file's sound format is not supported.");
        return false;
    }
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), par) < 0) {
        error = QObject::tr("The file's sound format is not supported.");
        return false;
    }
    // With the packet time base set, the decoder moves frame times past samples it trims
    // (encoder delay), so frame times count from the first audible sample.
    codec_->pkt_timebase = st->time_base;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) {
        error = QObject::tr("The file's sound format is not supported.");
        return false;
    }
    timeBase_ = st->time_base;
    sourceRate_ = par->sample_rate;
    return true;
}

bool FfmpegSoundDecoder::open(const QString& path, QString& error) {
    if (!packet_ || !frame_) {
        error = QObject::tr("Out of memory.");
        return false;
    }
    if (!openInput(path, error) || !openCodec(error))
        return false;
    measureLength();
    if (!haveOrigin_) {
        if (!seekSource(0) || !decodeFrame()) {
            error = QObject::tr("The file's sound cannot be decoded; the file may be damaged.");
            return false;
        }
        originTs_ = frame_->best_effort_timestamp;
        haveOrigin_ = true;
    }
    if (lengthSamples_ <= 0) {
        error = QObject::tr("The file holds no sound.");
        return false;
    }
    return seek(0);
}

// Reads the next frame of our stream into frame_. False at the end of the file or when the
// decoder cannot go on; damaged packets on the way are skipped.
bool FfmpegSoundDecoder::decodeFrame() {
    int errors = 0;
    for (;;) {
        const int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0)
            return true;
        if (r == AVERROR_EOF)
            return false;
        if (r != AVERROR(EAGAIN)) {
            if (++errors > kMaxDecodeErrors)
                return false;
            continue;
        }
        if (inputEnded_)
            return false;
        for (;;) {
            if (av_read_frame(format_.get(), packet_.get()) < 0) {
                inputEnded_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                break;
            }
            if (packet_->stream_index != stream_) {
                av_packet_unref(packet_.get());
                continue;
            }
            noteStart();
            const int s = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (s >= 0 || s == AVERROR(EAGAIN))
                break;
            if (++errors > kMaxDecodeErrors)
                return false;
        }
    }
}

std::int64_t FfmpegSoundDecoder::frameIndex() const {
    const std::int64_t ts = frame_->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE || originTs_ == AV_NOPTS_VALUE)
        return nextSample_;
    return av_rescale_q(ts - originTs_, timeBase_, AVRational{1, sourceRate_});
}

// Positions the demuxer a little before sample and arranges for everything before it to be
// dropped. Frames carry their times, so the first kept sample is exactly sample.
bool FfmpegSoundDecoder::seekSource(std::int64_t sample) {
    const std::int64_t preroll = std::int64_t{sourceRate_} * kSeekPrerollMs / 1000;
    const std::int64_t from = std::max<std::int64_t>(0, sample - preroll);
    const std::int64_t origin = originTs_ == AV_NOPTS_VALUE ? 0 : originTs_;
    const std::int64_t start = startTs_ == AV_NOPTS_VALUE ? origin : std::min(startTs_, origin);
    const std::int64_t ts =
        from == 0 ? start : origin + av_rescale_q(from, AVRational{1, sourceRate_}, timeBase_);
    int r = av_seek_frame(format_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0 && from > 0)
        r = av_seek_frame(format_.get(), stream_, start, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        r = av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    avcodec_flush_buffers(codec_.get());
    resampler_.reset();
    pending_.clear();
    pendingPos_ = 0;
    inputEnded_ = false;
    finished_ = r < 0;
    discardBefore_ = sample;
    nextSample_ = r < 0 ? sample : from;
    return r >= 0;
}

bool FfmpegSoundDecoder::seek(std::int64_t frame) {
    const std::int64_t sample = av_rescale(frame, sourceRate_, outputRate_);
    if (!seekSource(sample))
        return false;
    if (!decodeFrame()) {
        finished_ = true;
        return true;
    }
    // A demuxer that lands after the target (some index timestamps are coarse) gets a second
    // try from the beginning of the file, which is slow but exact.
    if (frameIndex() > sample && sample > 0) {
        const std::int64_t keep = discardBefore_;
        if (!seekSource(0))
            return false;
        discardBefore_ = keep;
        if (!decodeFrame()) {
            finished_ = true;
            return true;
        }
    }
    convertFrame();
    return true;
}

// The exact number of samples the decoder delivers, read from the start of the file. MP3 and
// PCM packets carry their sample counts (and the encoder's delay and padding as side data), so a
// pass over the packets suffices and also gives the demuxer an exact index for seeking; an Ogg
// Vorbis stream's last granule position is its length; anything else is decoded once and
// counted, which also fixes where the sound starts.
void FfmpegSoundDecoder::measureLength() {
    const AVStream* st = format_->streams[stream_];
    const AVCodecID id = st->codecpar->codec_id;
    if (isMpegAudio(id) || av_get_exact_bits_per_sample(id) > 0) {
        bool exact = false;
        lengthSamples_ = scanPackets(exact);
        if (exact)
            return;
        if (!seekSource(0))
            return;
    } else if (id == AV_CODEC_ID_VORBIS && st->duration > 0 && st->duration != AV_NOPTS_VALUE) {
        lengthSamples_ = av_rescale_q(st->duration, st->time_base, AVRational{1, sourceRate_});
        return;
    }
    lengthSamples_ = 0;
    while (decodeFrame()) {
        if (!haveOrigin_) {
            originTs_ = frame_->best_effort_timestamp;
            haveOrigin_ = true;
        }
        lengthSamples_ += frame_->nb_samples;
    }
}

std::int64_t FfmpegSoundDecoder::scanPackets(bool& exact) {
    exact = true;
    std::int64_t samples = 0;
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == stream_) {
            noteStart();
            if (packet_->duration <= 0)
                exact = false;
            samples += av_rescale_q(packet_->duration, timeBase_, AVRational{1, sourceRate_});
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8)
                samples -= std::int64_t{AV_RL32(skip)} + std::int64_t{AV_RL32(skip + 4)};
        }
        av_packet_unref(packet_.get());
    }
    return std::max<std::int64_t>(samples, 0);
}

// Remembers the time of the stream's first packet: seeking there returns to the start.
void FfmpegSoundDecoder::noteStart() {
    if (startTs_ != AV_NOPTS_VALUE)
        return;
    startTs_ = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
}

bool FfmpegSoundDecoder::ensureResampler() {
    const int channels = frame_->ch_layout.nb_channels;
    if (resampler_ && resamplerFormat_ == frame_->format && resamplerRate_ == frame_->sample_rate &&
        resamplerChannels_ == channels)
        return true;
    resampler_.reset();
    if (channels < 1 || channels > kMaxChannels || frame_->sample_rate < kMinRate ||
        frame_->sample_rate > kMaxRate)
        return false;
    AVChannelLayout in{};
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, channels);
    else if (av_channel_layout_copy(&in, &frame_->ch_layout) < 0)
        return false;
    // A mono file plays at full level on both sides: the resampler keeps it mono and we copy
    // each sample to left and right (its own mono-to-stereo mix would lower the level by 3 dB).
    monoOutput_ = channels == 1;
    AVChannelLayout out{};
    av_channel_layout_default(&out, monoOutput_ ? 1 : 2);
    SwrContext* raw = nullptr;
    const int r =
        swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, outputRate_, &in,
                            static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0 || !raw)
        return false;
    resampler_.reset(raw);
    if (swr_init(raw) < 0) {
        resampler_.reset();
        return false;
    }
    resamplerFormat_ = frame_->format;
    resamplerRate_ = frame_->sample_rate;
    resamplerChannels_ = channels;
    return true;
}

void FfmpegSoundDecoder::appendConverted(int frames) {
    if (frames <= 0)
        return;
    if (monoOutput_) {
        for (int i = 0; i < frames; ++i) {
            pending_.push_back(converted_[std::size_t(i)]);
            pending_.push_back(converted_[std::size_t(i)]);
        }
    } else {
        pending_.insert(pending_.end(), converted_.begin(), converted_.begin() + 2 * frames);
    }
}

// Converts frame_ (less the samples before discardBefore_) into pending_.
void FfmpegSoundDecoder::convertFrame() {
    const std::int64_t index = frameIndex();
    const int count = frame_->nb_samples;
    nextSample_ = index + count;
    const int skip = static_cast<int>(std::clamp<std::int64_t>(discardBefore_ - index, 0, count));
    if (skip == count || !ensureResampler())
        return;
    const auto format = static_cast<AVSampleFormat>(frame_->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame_->ch_layout.nb_channels;
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    const uint8_t* in[kMaxChannels] = {};
    for (int p = 0; p < (planar ? channels : 1); ++p)
        in[p] = frame_->extended_data[p] + std::ptrdiff_t{skip} * step;
    const int room = swr_get_out_samples(resampler_.get(), count - skip);
    if (room <= 0)
        return;
    converted_.resize(std::size_t(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
    appendConverted(swr_convert(resampler_.get(), &out, room, in, count - skip));
}

void FfmpegSoundDecoder::flushResampler() {
    if (!resampler_)
        return;
    converted_.resize(4096 * 2);
    for (;;) {
        uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
        const int got = swr_convert(resampler_.get(), &out, 4096, nullptr, 0);
        if (got <= 0)
            break;
        appendConverted(got);
    }
}

int FfmpegSoundDecoder::read(std::int16_t* out, int maxFrames) {
    int written = 0;
    while (written < maxFrames) {
        const std::size_t available = (pending_.size() - pendingPos_) / 2;
        if (available > 0) {
            const int n =
                static_cast<int>(std::min<std::size_t>(available, std::size_t(maxFrames - written)));
            std::copy_n(pending_.begin() + std::ptrdiff_t(pendingPos_), 2 * n, out + 2 * written);
            pendingPos_ += std::size_t(2 * n);
            written += n;
            continue;
        }
        pending_.clear();
        pendingPos_ = 0;
        if (finished_)
            break;
        if (decodeFrame()) {
            convertFrame();
        } else {
            flushResampler();
            finished_ = true;
        }
    }
    return written;
}

} // namespace

std::unique_ptr<SoundDecoder> openFfmpegSoundDecoder(const QString& path, int outputRate, QString& error,
                                                     const char* formats) {
    auto decoder = std::make_unique<FfmpegSoundDecoder>(outputRate, formats);
    if (!decoder->open(path, error))
        return nullptr;
    return decoder;
}

} // namespace lvsound
