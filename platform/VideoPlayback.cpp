/*
 * Decodes the video stream of one AVI clip on a background thread and hands the finished pictures
 * to the caller by time. open checks the file, picks the best video stream and sets up the codec.
 * It fills the size, interval and duration getters, then moves a Decoder into decoder_ and starts
 * run on thread_. run keeps up to kQueuedFrames pictures in queue_ by calling Decoder::next, which
 * reads packets, decodes them and converts each frame into an RGB32 QImage with a time in
 * milliseconds. takeFrameDueAt pops the due frames under mutex_ and wakes run through room_, and
 * close stops and joins the thread before the Decoder is destroyed.
 */
#include "platform/VideoPlayback.h"

#include "platform/FfmpegHandles.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QObject>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace lvvideo {

namespace {

using lvav::CodecFreer;
using lvav::FormatCloser;
using lvav::FrameFreer;
using lvav::PacketFreer;
using lvav::ScalerFreer;

// Frames decoded ahead of the one on screen.
constexpr std::size_t kQueuedFrames = 6;
// Decode errors in a row after which the clip counts as ended.
constexpr int kMaxDecodeErrors = 200;
// Frame interval used when the stream reports no usable frame rate, and the spacing given to
// frames that carry no timestamp.
constexpr int kDefaultFrameIntervalMs = 40;

// Rescales a timestamp from base into milliseconds: 90000 ticks at 1/90000 give 1000.
std::int64_t toMs(std::int64_t ts, AVRational base) {
    return av_rescale_q(ts, base, AVRational{1, 1000});
}

} // namespace

// Everything the decoder thread works with; it belongs to that thread once the thread runs.
struct VideoPlayback::Decoder {
    // Owns the demuxer from the moment open succeeds, so every early return in open closes the
    // input when the Decoder is dropped.
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame{av_frame_alloc()};
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    // Index of the chosen video stream; next only releases packets of any other stream.
    int stream = -1;
    AVRational timeBase{1, 1000};
    // Timestamp of the first frame that has one; later times count from it, so the clip starts at
    // 0.
    std::int64_t startTs = AV_NOPTS_VALUE;
    // Frames handed out so far, which gives the time of a frame without a timestamp: the fourth
    // such frame at 40 ms is placed at 120.
    std::int64_t frameIndex = 0;
    int intervalMs = kDefaultFrameIntervalMs;
    // Set once av_read_frame fails and the flush has been sent; after that next only collects what
    // the decoder still holds.
    bool inputEnded = false;

    // The next picture and its time; false at the end of the clip.
    bool next(QImage& picture, std::int64_t& timeMs);
    QImage convert();
};

// Alternates between taking a decoded frame and feeding one packet, until a frame comes out or the
// clip ends. errors counts receive and send failures within this call only; EAGAIN, which asks for
// more input, is never counted.
bool VideoPlayback::Decoder::next(QImage& picture, std::int64_t& timeMs) {
    int errors = 0;
    for (;;) {
        const int got = avcodec_receive_frame(codec.get(), frame.get());
        if (got == 0) {
            // A true result from checkPictureSize ends the clip instead of converting the frame.
            if (checkPictureSize(frame->width, frame->height)) {
                av_frame_unref(frame.get());
                return false;
            }
            const std::int64_t ts = frame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                if (startTs == AV_NOPTS_VALUE)
                    startTs = ts;
                // Frames that come out before the first timestamped one are held at 0 rather than
                // given negative times.
                timeMs = std::max<std::int64_t>(0, toMs(ts - startTs, timeBase));
            } else {
                timeMs = frameIndex * intervalMs;
            }
            ++frameIndex;
            picture = convert();
            av_frame_unref(frame.get());
            return !picture.isNull();
        }
        // AVERROR_EOF arrives once the flushed decoder is empty. Other errors fall through to read
        // more input until the limit is passed.
        if (got == AVERROR_EOF || (got != AVERROR(EAGAIN) && ++errors > kMaxDecodeErrors))
            return false;
        // Stops a decoder that still answers EAGAIN after the flush from looping on an input that
        // has nothing left.
        if (inputEnded)
            return false;
        if (av_read_frame(format.get(), packet.get()) < 0) {
            inputEnded = true;
            avcodec_send_packet(codec.get(), nullptr); // drain what the decoder holds
            continue;
        }
        // A failed send within the limit only drops that packet, and the loop goes on.
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) < 0 &&
            ++errors > kMaxDecodeErrors) {
            av_packet_unref(packet.get());
            return false;
        }
        // Each packet is unreferenced before the next read, which reuses the same AVPacket.
        av_packet_unref(packet.get());
    }
}

namespace {

// The JPEG-range formats (MJPEG clips) are the plain formats with full-range values; the
// scaler is told so instead of being handed the old format names.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    // Turns each full-range YUVJ format into its plain counterpart and sets fullRange. Any other
    // format comes back unchanged and leaves fullRange as the caller set it.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

} // namespace

// Converts the current frame into a Format_RGB32 picture of the same size. Returns a null image
// when no scaler can be made for the format or the image cannot be allocated.
QImage VideoPlayback::Decoder::convert() {
    const int width = frame->width, height = frame->height;
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = plainFormat(static_cast<AVPixelFormat>(frame->format), fullRange);
    // sws_getCachedContext hands back the old context while the size and formats stay the same, so
    // setup is paid once per clip. release then reset keeps ownership in the unique_ptr. Because
    // the source and destination sizes match, SWS_POINT only converts the format.
    scaler.reset(sws_getCachedContext(scaler.release(), width, height, format, width, height, AV_PIX_FMT_BGRA,
                                      SWS_POINT, nullptr, nullptr, nullptr));
    QImage picture(width, height, QImage::Format_RGB32);
    if (!scaler || picture.isNull())
        return QImage();
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // The source range follows fullRange and the destination is full range, with brightness 0 and
    // contrast and saturation of 1 << 16, the fixed-point value for 1.0.
    sws_setColorspaceDetails(scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    // BGRA in memory is Format_RGB32's layout; the alpha byte is forced opaque below.
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000u;
    }
    return picture;
}

VideoPlayback::VideoPlayback() = default;

// Closing here stops the decoder thread before the members it uses are destroyed.
VideoPlayback::~VideoPlayback() {
    close();
}

// Runs in order: the file check, opening as AVI, stream info, the best video stream, then codec
// setup. Every failure sets error and returns false, and the unfinished Decoder is freed. The
// getters are filled and the thread started only after all steps succeed.
bool VideoPlayback::open(const QString& path, QString& error) {
    close();
    // FFmpeg opens the name itself: refuse what is not a regular file (a FIFO would block).
    QString reason;
    if (!isReadableRegularFile(path, reason)) {
        error = QObject::tr("The video clip cannot be opened: %1.").arg(reason);
        return false;
    }
    auto decoder = std::make_unique<Decoder>();
    AVDictionary* options = nullptr;
    // The whitelist limits the input to the file protocol, and the "file:" prefix keeps a path
    // that contains a colon from being read as some other protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int rc = avformat_open_input(&raw, url.constData(), av_find_input_format("avi"), &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = QObject::tr("The video clip cannot be opened.");
        return false;
    }
    decoder->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        error = QObject::tr("The video clip cannot be read.");
        return false;
    }
    const AVCodec* codec = nullptr;
    decoder->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (decoder->stream < 0) {
        error = QObject::tr("The clip holds no video this program can show.");
        return false;
    }
    AVStream* stream = raw->streams[decoder->stream];
    decoder->codec.reset(avcodec_alloc_context3(codec));
    // The checks run in this order, so avcodec_open2 is reached only with a size checkPictureSize
    // accepts and with the packet and frame allocated.
    if (!decoder->codec || avcodec_parameters_to_context(decoder->codec.get(), stream->codecpar) < 0 ||
        checkPictureSize(stream->codecpar->width, stream->codecpar->height) ||
        avcodec_open2(decoder->codec.get(), codec, nullptr) < 0 || !decoder->packet || !decoder->frame) {
        error = QObject::tr("The clip holds no video this program can show.");
        return false;
    }
    // Each other stream is set to AVDISCARD_ALL, so the demuxer may drop its packets.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != decoder->stream)
            raw->streams[i]->discard = AVDISCARD_ALL;
    hasAudio_ = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;

    decoder->timeBase = stream->time_base;
    const AVRational rate = av_guess_frame_rate(raw, stream, nullptr);
    // The interval is 1000 × den / num, rounded and clamped to 1..1000 ms: 25/1 gives 40, and
    // 30000/1001 gives 33.
    if (rate.num > 0 && rate.den > 0)
        decoder->intervalMs = std::clamp(static_cast<int>(av_rescale(1000, rate.den, rate.num)), 1, 1000);
    frameIntervalMs_ = decoder->intervalMs;
    frameSize_ = QSize(stream->codecpar->width, stream->codecpar->height);
    // The stream's own duration comes first. The container's duration is in AV_TIME_BASE units
    // (microseconds), so dividing by 1000 gives milliseconds. The result is -1 when neither is
    // positive.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        durationMs_ = toMs(stream->duration, stream->time_base);
    else if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0)
        durationMs_ = raw->duration / (AV_TIME_BASE / 1000);
    else
        durationMs_ = -1;

    // Everything run reads is set before the thread starts, which is why the thread is created
    // last.
    decoder_ = std::move(decoder);
    decoderDone_ = false;
    lastFrameEndMs_ = 0;
    open_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return true;
}

// request_stop wakes a decoder waiting on room_, but a decoder inside next finishes that frame
// before it sees the stop. decoder_ is reset only after the join, because run holds a reference
// into it. Afterwards finished() reports true.
void VideoPlayback::close() {
    if (thread_.joinable()) {
        thread_.request_stop();
        room_.notify_all();
        thread_.join();
    }
    thread_ = std::jthread();
    decoder_.reset();
    std::lock_guard lock(mutex_);
    queue_.clear();
    decoderDone_ = false;
    open_ = false;
}

// Waits under the lock for room in the queue, then decodes without the lock, so takeFrameDueAt is
// never held up by a slow frame. The end of the clip or a decode failure sets decoderDone_ and
// ends the thread.
void VideoPlayback::run(std::stop_token stop) {
    Decoder& decoder = *decoder_;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, stop, [this] { return queue_.size() < kQueuedFrames; });
            if (stop.stop_requested())
                return;
        }
        QImage picture;
        std::int64_t timeMs = 0;
        const bool more = decoder.next(picture, timeMs);
        std::lock_guard lock(mutex_);
        if (!more) {
            decoderDone_ = true;
            return;
        }
        queue_.push_back(Frame{std::move(picture), timeMs});
    }
}

// Pops every queued frame due by timeMs and keeps only the newest. Example: with frames at 0, 40
// and 80 and timeMs 50, it returns the frame at 40, drops the one at 0 and sets lastFrameEndMs_ to
// 80 at a 40 ms interval. The notify comes after the lock is released, and only when room was
// made.
QImage VideoPlayback::takeFrameDueAt(std::int64_t timeMs) {
    QImage due;
    {
        std::lock_guard lock(mutex_);
        while (!queue_.empty() && queue_.front().timeMs <= timeMs) {
            due = std::move(queue_.front().picture);
            lastFrameEndMs_ = queue_.front().timeMs + frameIntervalMs_;
            queue_.pop_front();
        }
    }
    if (!due.isNull())
        room_.notify_all();
    return due;
}

// A closed player counts as finished; an open one only once decoderDone_ is set and the queue is
// empty.
bool VideoPlayback::finished() const {
    std::lock_guard lock(mutex_);
    return !open_ || (decoderDone_ && queue_.empty());
}

std::int64_t VideoPlayback::lastFrameEndMs() const {
    return lastFrameEndMs_;
}

} // namespace lvvideo
