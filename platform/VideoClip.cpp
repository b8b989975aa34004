/*
 * Makes a thumbnail from the first video frame of an AVI file. openClip checks the path and opens
 * it through FFmpeg, limited to the file protocol and the AVI demuxer. LoadAviThumbnail then picks
 * the best video stream and opens its decoder, and decodeFirstFrame feeds that stream's packets
 * until a frame comes out. libswscale converts the frame into a Format_RGB32 image of the same
 * size. Each FFmpeg object is held by a unique_ptr with a freeing deleter, so every early return
 * releases what was made, and each failing step sets its own text and returns the fallback square.
 */
#include "platform/VideoClip.h"

#include "platform/FfmpegHandles.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

using lvav::CodecFreer;
using lvav::FormatCloser;
using lvav::FrameFreer;
using lvav::PacketFreer;
using lvav::ScalerFreer;

// A damaged clip may hold packets that never make a frame; stop looking after this many.
constexpr int kMaxPacketsForFirstFrame = 2000;

// Every failure path returns this, so callers get a drawable picture of fixed size instead of a
// null image.
QImage blueSquare() {
    QImage image(kVideoFallbackSide, kVideoFallbackSide, QImage::Format_RGB32);
    image.fill(kVideoFallbackColour);
    return image;
}

std::unique_ptr<AVFormatContext, FormatCloser> openClip(const QString& fileName) {
    // FFmpeg opens the name itself: refuse what is not a regular file (a FIFO would block).
    QString reason;
    if (!isReadableRegularFile(fileName, reason))
        return nullptr;
    AVDictionary* options = nullptr;
    // Limits FFmpeg to local files, so a name taken from a show file cannot make it open a network
    // protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // Forcing the AVI demuxer makes other formats fail to open instead of being probed.
    const AVInputFormat* avi = av_find_input_format("avi");
    // The file: prefix keeps a name that contains a colon from being read as some other protocol;
    // encodeName gives the local path bytes.
    const QByteArray url = "file:" + QFile::encodeName(fileName);
    const int rc = avformat_open_input(&raw, url.constData(), avi, &options);
    // avformat_open_input leaves unused entries in the dictionary, so it is freed on both success
    // and failure.
    av_dict_free(&options);
    // On failure avformat_open_input has already freed the context, so nothing is wrapped before
    // this point.
    if (rc < 0)
        return nullptr;
    std::unique_ptr<AVFormatContext, FormatCloser> clip(raw);
    if (avformat_find_stream_info(clip.get(), nullptr) < 0)
        return nullptr;
    return clip;
}

// Reads packets of the stream until the decoder gives a frame.
bool decodeFirstFrame(AVFormatContext* clip, int stream, AVCodecContext* codec, AVFrame* frame) {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet)
        return false;
    // Packets of other streams also count toward the limit.
    for (int read = 0; read < kMaxPacketsForFirstFrame; ++read) {
        const bool ended = av_read_frame(clip, packet.get()) < 0;
        if (ended) {
            avcodec_send_packet(codec, nullptr); // drain what the decoder holds
        } else if (packet->stream_index != stream) {
            av_packet_unref(packet.get());
            continue;
        } else {
            const int sent = avcodec_send_packet(codec, packet.get());
            av_packet_unref(packet.get());
            // EAGAIN from the send still goes on to receive_frame below.
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue; // a damaged packet: try the next one
        }
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0)
            return true;
        // After draining, or on a real decoder error, no frame will come; a plain EAGAIN means
        // more packets are needed.
        if (ended || (got != AVERROR(EAGAIN)))
            return false;
    }
    return false;
}

} // namespace

QImage LoadAviThumbnail(const QString& fileName, QString& errorText) {
    auto clip = openClip(fileName);
    if (!clip) {
        errorText = QString::fromLatin1(kVideoOpenFailed);
        return blueSquare();
    }
    const AVCodec* decoder = nullptr;
    // Also hands back the chosen decoder; AVERROR_DECODER_NOT_FOUND means a video stream exists
    // but cannot be decoded.
    const int stream = av_find_best_stream(clip.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0) {
        errorText = QString::fromLatin1(stream == AVERROR_DECODER_NOT_FOUND ? kVideoFrameOpenFailed
                                                                            : kVideoNoVideoStream);
        return blueSquare();
    }
    const AVCodecParameters* parameters = clip->streams[stream]->codecpar;
    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    // The declared size is checked before the decoder opens, and the decoded frame's size is
    // checked again below because the two can differ; a true result counts as a failure.
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
        checkPictureSize(parameters->width, parameters->height) ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        errorText = QString::fromLatin1(kVideoFrameOpenFailed);
        return blueSquare();
    }
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!frame || !decodeFirstFrame(clip.get(), stream, codec.get(), frame.get()) ||
        checkPictureSize(frame->width, frame->height)) {
        errorText = QString::fromLatin1(kVideoFrameReadFailed);
        return blueSquare();
    }
    const int width = frame->width, height = frame->height;
    // Input and output sizes match, so only the pixel format changes and point sampling is enough.
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                       AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    QImage picture(width, height, QImage::Format_RGB32);
    if (!scaler || picture.isNull()) {
        errorText = QString::fromLatin1(kVideoDrawOpenFailed);
        return blueSquare();
    }
    // BGRA in memory is Format_RGB32's layout; the alpha byte is forced opaque below.
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    // bytesPerLine keeps each row on the image's own stride, which may be wider than width * 4.
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000u;
    }
    return picture;
}
