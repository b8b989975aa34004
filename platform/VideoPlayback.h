#pragma once

// A video clip decoded for playing, with FFmpeg (libavformat, libavcodec, libswscale): the
// player asks for the frame due at a time and draws it itself. Only AVI files (the video clip
// kind) are opened, only through the local file protocol.
//
// Threads: open, close and the getters run on the caller's thread (the GUI thread). After open
// a decoder thread of the clip's own reads ahead a few frames into a queue; takeFrameDueAt takes
// from that queue and never waits for the decoder. One mutex guards the queue and the end flag.
// close (and the destructor) stops and joins the decoder thread.
// Failure: open returns false with a sentence for the user; a decode error later ends the clip.

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace lvvideo {

class VideoPlayback {
public:
    VideoPlayback();
    ~VideoPlayback();

    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // Opens the clip and starts decoding from its first frame. A clip already open is closed
    // first. False, with the reason in error, when the file is not an AVI clip with a video
    // stream this program can decode.
    bool open(const QString& path, QString& error);
    void close();
    bool isOpen() const { return open_; }

    QSize frameSize() const { return frameSize_; }
    // Milliseconds between frames by the clip's frame rate (40 when it gives none).
    int frameIntervalMs() const { return frameIntervalMs_; }
    // The clip's length as its header gives it; -1 when unknown.
    std::int64_t durationMs() const { return durationMs_; }
    bool hasAudio() const { return hasAudio_; }

    // The newest decoded frame whose time has come at timeMs (counted from the clip's start),
    // dropping the older ones; null when no new frame is due. Frames are Format_RGB32 at the
    // clip's own size.
    QImage takeFrameDueAt(std::int64_t timeMs);

    // True once the decoder has reached the end of the clip and every frame has been taken.
    bool finished() const;
    // When the last frame taken stops showing: its time plus one frame; 0 before any.
    std::int64_t lastFrameEndMs() const;

private:
    struct Decoder;
    struct Frame {
        QImage picture;
        std::int64_t timeMs = 0;
    };

    void run(std::stop_token stop);

    std::unique_ptr<Decoder> decoder_; // the decoder thread's, once started
    bool open_ = false;
    QSize frameSize_;
    int frameIntervalMs_ = 40;
    std::int64_t durationMs_ = -1;
    bool hasAudio_ = false;

    mutable std::mutex mutex_;
    std::condition_variable_any room_; // the decoder waits here while the queue is full
    std::deque<Frame> queue_;          // mutex_
    bool decoderDone_ = false;         // mutex_
    std::int64_t lastFrameEndMs_ = 0;  // GUI thread
    std::jthread thread_;
};

} // namespace lvvideo
