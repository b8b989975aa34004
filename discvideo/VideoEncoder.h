#pragma once

// Video files written with FFmpeg's encoders and muxers: MPEG-1 and MPEG-2 program streams (the
// Video CD, Super Video CD and DVD-Video standards among them), MPEG-4 in AVI and Windows Media
// Video 8 in ASF, each with the sound of a 16-bit stereo wave file.
//
// Contract: one TVideoEncoder writes one file from one thread (the caller's); FFmpeg's slice
// threads and the scaler's threads work inside WriteFrame, and for a fixed-quantiser MPEG-1 or
// MPEG-2 program stream the encoder's own workers encode segments of the video (a group of
// pictures each) at once, written in their order. Pictures are Format_RGB32 of any size;
// each is scaled to the format's frame size, inside WriteFrame or beforehand, on any thread, by a
// TVideoFrameConverter of the caller's (one per thread), so that the colour conversion of the next
// pictures runs on other cores while the encoder works. The sound is read from the wave file as the video
// goes and encoded up to the video's end: a shorter sound is followed by silence, a longer one is
// cut, so both streams last as long as the frames. A failure returns false with a message naming
// the file; the caller then calls Abandon (or lets the encoder go), which deletes the partial file.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

enum class TVideoContainer {
    Vcd,   // MPEG-1 video and MPEG audio layer II, Video CD program stream
    Svcd,  // MPEG-2 video and layer II, Super Video CD program stream
    Dvd,   // MPEG-2 video and AC-3, DVD-Video program stream
    Mpeg1, // MPEG-1 video and layer II in an MPEG-1 program stream
    Mpeg2, // MPEG-2 video and layer II in an MPEG-2 program stream
    Avi,   // MPEG-4 part 2 (or the video encoder VideoCodec names) and MPEG audio layer II in AVI
    Asf,   // Windows Media Video 8 and Windows Media Audio 2 in ASF
};

enum class TVideoStandard { Pal, Ntsc };

// Everything an output file is encoded with. A bit rate of 0 encodes at the fixed quantiser QScale.
struct TVideoFormat {
    TVideoContainer Container = TVideoContainer::Mpeg1;
    QSize FrameSize{352, 288};
    int RateNum = 25; // frames per second, RateNum / RateDen
    int RateDen = 1;
    int Gop = 15;    // frames from one key frame to the next
    int BFrames = 2; // bidirectional frames between reference frames
    bool ClosedGop = false;
    std::int64_t BitRate = 0;
    std::int64_t MaxRate = 0;
    std::int64_t MinRate = 0;
    int BufferSize = 0; // the decoder's video buffer, bits
    int QScale = 3;
    bool FourByThree = false; // frames are shown at a 4:3 display aspect whatever their pixel size
    int SampleRate = 44100;
    std::int64_t AudioBitRate = 224000;
    int PacketSize = 0;       // the program stream's pack size (0: the muxer's own)
    std::int64_t MuxRate = 0; // bits per second (0: the muxer's own)
    // AVI only: FFmpeg's codec id of the video encoder, one of MPEG-4 part 2, H.264 (libx264),
    // Motion JPEG, FFV1 and raw RGB; 0 or any other id gives MPEG-4 part 2.
    int VideoCodec = 0;
};

// FFmpeg's name of the video encoder a format's file is written with ("mpeg4", "libx264", ...).
const char* VideoEncoderName(const TVideoFormat& format);
// FFmpeg's codec id of the encoder called `name`; 0 when this FFmpeg has no such encoder.
int VideoCodecId(const char* name);

// The disc formats as their standards fix them: 0 Video CD, 1 Super Video CD, 2 DVD-Video.
// Anything else gives a plain MPEG-1 stream of the standard's frame rate.
TVideoFormat DiscVideoFormat(int format, TVideoStandard standard);

// Turns a format into Windows Media (ASF, WMV 8, WMA 2), keeping its frame size and rate.
void ApplyWindowsMediaFormat(TVideoFormat& format);

// Turns a format into AVI at a fixed quantiser (or constant quality), keeping its frame size, rate
// and VideoCodec.
void ApplyAviFormat(TVideoFormat& format);

// Sets the frame size, each side brought down to an even number (at least 16) as 4:2:0 needs.
void SetVideoFrameSize(TVideoFormat& format, QSize size);

// libavformat's name for the container ("vcd", "dvd", "avi", ...).
const char* ContainerMuxerName(TVideoContainer container);

// A picture converted to a format's frame size and the encoder's colour format, ready for
// TVideoEncoder::WriteFrame. Movable; it owns its pixels.
class TVideoFrame {
public:
    TVideoFrame();
    ~TVideoFrame();
    TVideoFrame(TVideoFrame&&) noexcept;
    TVideoFrame& operator=(TVideoFrame&&) noexcept;

    bool isNull() const;
    QSize size() const;

private:
    friend class TVideoFrameConverter;
    friend class TVideoEncoder;
    struct Data;
    std::unique_ptr<Data> d_;
};

// Memory for one format's converted frames, shared by the converters of one video: a frame's
// pixels come back once the encoder is done with them and serve a later frame, so that frames
// reuse memory already in use rather than fresh pages. Any thread. It may go before the frames
// made from it (their memory is freed with the last of them), not before its converters.
class TVideoFramePool {
public:
    explicit TVideoFramePool(const TVideoFormat& format);
    ~TVideoFramePool();
    TVideoFramePool(const TVideoFramePool&) = delete;
    TVideoFramePool& operator=(const TVideoFramePool&) = delete;

private:
    friend class TVideoFrameConverter;
    struct State;
    std::unique_ptr<State> d_;
};

// Converts pictures into one format's frames (scaled to its frame size, as WriteFrame scales
// them). Not shared between threads: each thread that converts keeps a converter of its own;
// `threads` is the scaler's own (1 for a converter that is one of many workers, 0 every core).
// The frames' memory comes from `pool` when given (made for the same format).
class TVideoFrameConverter {
public:
    explicit TVideoFrameConverter(const TVideoFormat& format, int threads = 1,
                                  TVideoFramePool* pool = nullptr);
    ~TVideoFrameConverter();
    TVideoFrameConverter(const TVideoFrameConverter&) = delete;
    TVideoFrameConverter& operator=(const TVideoFrameConverter&) = delete;

    // The picture (RGB32, any size) as a frame; false with `error` set (naming no file) when it
    // cannot be converted.
    bool Convert(const QImage& picture, TVideoFrame& frame, QString& error);
    // The same for a picture `height` rows high that is black but for `rows` (RGB32, as wide as
    // the picture) from row `top` on: the frame is exactly the one Convert makes of the whole
    // picture, and the black rows are never made (a letterboxed picture costs what its rows do).
    bool ConvertRows(const QImage& rows, int top, int height, TVideoFrame& frame, QString& error);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// Lowers the calling thread's priority a little (its nice value by 5; Linux threads have nice
// values of their own): for workers that do bulk work in parallel, such as the caller's frame
// converters and the encoder's own segment workers, so that the threads that hand frames on in
// order, which the whole video waits for, get a core first when cores are short.
void LowerWorkerThreadPriority();

class TWriteGate;

class TVideoEncoder {
public:
    // Checks the format and the wave file (16-bit stereo at the format's sample rate; an empty
    // path is silence), then creates the file for `path`: a temporary file of the write gate
    // beside it (platform/WriteGate.h), which takes the name once Finish has written it all.
    // `threads` is how many cores the encoding may use, 0 for every core. gate: the job's, which
    // declared `path`; Finish then stages the video there and the job commits it (with its
    // thumbnail). Without it the video is a job of its own and Finish puts it in place.
    // Null with `error` set when anything fails; no file is left then.
    static std::unique_ptr<TVideoEncoder> Open(const TVideoFormat& format, const QString& path,
                                               const QString& wavePath, int threads, QString& error,
                                               TWriteGate* gate = nullptr);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Encodes `picture` (RGB32, any size, scaled to the frame size) as the next `repeats` frames;
    // a repeat count below 1 still writes one frame.
    bool WriteFrame(const QImage& picture, int repeats, QString& error);
    // The same for a picture converted beforehand (for this encoder's format).
    bool WriteFrame(const TVideoFrame& frame, int repeats, QString& error);
    // Ends the streams (the sound up to the video's end), closes the file and puts it in place
    // (synced, renamed, its folder synced), or stages it in the job's gate.
    bool Finish(QString& error);
    // Closes and deletes the partial file (also what the destructor does before Finish).
    void Abandon();

    std::int64_t FramesWritten() const;
    const TVideoFormat& Format() const;

private:
    struct State;
    explicit TVideoEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> d_;
};
