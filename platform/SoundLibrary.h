#pragma once

#include "platform/SoundDecoder.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The sound library the sound tracks and the video generator play through: sound files opened
// as streams, played on a small set of channels, mixed by us and sent to the sound card through
// SDL, or, in the non-real-time mode, mixed one block at a time on request and handed to a tap.
//
// Handles: a stream is a positive number from openStream, valid until closeStream or close; a
// channel is a positive number from playStream, valid while that play lasts (a stream that
// plays out, stops or closes frees its channel, and a later play gets a different number). A
// call with a handle that is no longer valid does nothing and reports failure (false, -1), so
// a late call from a track's worker can never touch another track's sound.
//
// Threads: every call may come from any thread (the GUI thread, the tracks' worker threads).
// One mutex guards the library's state; it is held only for bookkeeping and for copying decoded
// samples, never while a file is read or decoded, so the output callback never waits long.
// Each stream decodes ahead on a worker thread of its own.
//
// Failure: open errors come back as a sentence for the user; other failures are false or -1.
namespace lvsound {

class SoundStream;

class SoundLibrary {
public:
    // Receives each mixed block in the non-real-time mode: frames interleaved 16-bit stereo
    // frames (left, right), on the thread that called update. The samples are valid only
    // during the call. The tap may call the library.
    using MixTap = std::function<void(const std::int16_t* samples, int frames)>;

    static constexpr int kRealtimeRate = 44100;
    static constexpr int kRealtimeChannels = 2;
    static constexpr int kNonRealtimeChannels = 32;
    static constexpr int kMaxVolume = 255;
    static constexpr int kUpdateFrames = 1024; // frames mixed by one update
    static constexpr int kDefaultStreamBufferMs = 1500;

    SoundLibrary();
    ~SoundLibrary(); // closes

    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // Starts real-time output: 44100 Hz stereo through SDL's audio device, 2 channels.
    // bufferMs sets the size of the output buffer (smaller is quicker to respond). False when
    // the library is already started or no audio device opens.
    bool start(int bufferMs);

    // Starts the non-real-time mode at mixRate frames per second with 32 channels and no
    // device: nothing plays until update is called. False when already started or the rate is
    // outside 8000..192000.
    bool startNonRealtime(int mixRate);

    // Stops output and closes every stream. Handles from before are invalid afterwards.
    void close();

    bool isStarted() const;
    int mixRate() const; // 0 when not started

    // How far streams opened from now on decode ahead, in milliseconds.
    void setStreamBufferMs(int ms);

    // Opens a sound file as a stream (MIDI, WAV, MP3, OGG, WMA). Reads the file once to learn
    // its exact length, so it takes a moment for long files. Returns 0 on failure and, when
    // error is given, a sentence for the user.
    // With SoundSource::VideoClip the file is an AVI clip and its sound track is played.
    int openStream(const QString& path, bool loop, QString* error = nullptr,
                   SoundSource source = SoundSource::SoundFile);
    bool closeStream(int stream);

    // The stream's length in milliseconds; -1 for an invalid handle.
    int streamLengthMs(int stream) const;

    // Plays the stream on a free channel from its current position (from the start when it
    // has played out) at volume 255. Returns the channel, or -1 when no channel is free (a
    // third play in real time) or the handle is invalid. A stream that is already playing
    // first gives up its channel.
    int playStream(int stream, bool paused);

    // Stops the stream and rewinds it to the start; it can be played again.
    bool stopStream(int stream);

    // Position in milliseconds, advancing as the stream is mixed. When a stream that does not
    // loop has played out, at least its length. -1 for an invalid handle.
    int streamTimeMs(int stream) const;
    bool setStreamTimeMs(int stream, int ms);

    bool setPaused(int channel, bool paused);

    // Volume 0..255, linear (255 leaves samples unchanged); values outside are clamped.
    bool setVolume(int channel, int volume);
    int volume(int channel) const; // -1 for an invalid channel

    // Switches repeating on and off while the stream plays.
    bool setLoopMode(int channel, bool loop);

    // True while the channel holds a stream (also when paused).
    bool isPlaying(int channel) const;

    // Non-real-time mode: waits until every playing stream has its next block decoded, mixes
    // one block of kUpdateFrames frames and hands it to the tap. False in any other mode.
    bool update();

    // Sets (or, with an empty function, removes) the tap of the non-real-time mode.
    void setMixTap(MixTap tap);

    // Adds src, scaled by volume (0..255), to dest, both interleaved 16-bit stereo, saturating
    // at the 16-bit limits.
    static void mixBuffers(std::int16_t* dest, const std::int16_t* src, int frames, int volume);

private:
    enum class Mode { Closed, Realtime, NonRealtime };

    struct Channel {
        SoundStream* stream = nullptr; // null: free
        unsigned generation = 0;       // changes with every play, so stale handles fail
        int volume = kMaxVolume;
        bool paused = false;
    };

    static void outputCallback(void* library, unsigned char* bytes, int length);
    void mixLocked(std::int16_t* out, int frames);
    Channel* channelLocked(int handle);
    const Channel* channelLocked(int handle) const;
    SoundStream* streamLocked(int handle) const;
    void releaseChannelLocked(Channel& channel);
    bool allReadyLocked(int frames) const;

    // Serialises start and close (held while the SDL device opens or closes; the output
    // callback never takes it).
    std::mutex lifecycle_;
    std::uint32_t device_ = 0; // lifecycle_: SDL's device id, 0 when none

    mutable std::mutex mutex_; // guards everything below
    std::condition_variable dataReady_;
    Mode mode_ = Mode::Closed;
    int rate_ = 0;
    int streamBufferMs_ = kDefaultStreamBufferMs;
    std::map<int, std::unique_ptr<SoundStream>> streams_;
    int nextStream_ = 1;
    std::vector<Channel> channels_;
    std::vector<std::int32_t> accumulator_;
    MixTap tap_;
};

} // namespace lvsound
