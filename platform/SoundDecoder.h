#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// Turns one sound file into 16-bit stereo frames at the mixer's rate.
//
// Ownership and threads: openSoundDecoder runs on the caller's thread (it reads the whole file
// once to learn the exact length); afterwards the decoder belongs to one stream and only that
// stream's worker thread calls it. A decoder is never shared.
namespace lvsound {

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;

    // Length of the sound in milliseconds, counted from the file's frames (never estimated from
    // a bit rate, so that variable-rate MP3 files have their true length).
    virtual std::int64_t lengthMs() const = 0;

    // Moves to the given frame (at the output rate) with sample accuracy. On failure the decoder
    // is at its end: read gives 0.
    virtual bool seek(std::int64_t frame) = 0;

    // Writes up to maxFrames interleaved stereo frames (left, right) into out and returns how
    // many were written. Fewer than maxFrames only at the end of the sound; 0 once at the end.
    virtual int read(std::int16_t* out, int maxFrames) = 0;
};

// What a file to play is: a sound file, or a video clip whose sound track the player plays.
enum class SoundSource { SoundFile, VideoClip };

// Opens path for playing at outputRate frames per second: MIDI files (recognised by content)
// through the General MIDI synthesiser, everything else through FFmpeg (WAV, MP3, OGG, WMA); a
// video clip's sound through FFmpeg's AVI reader only. Returns null and a sentence for the user
// in error when the file is missing, empty, damaged or holds no sound.
std::unique_ptr<SoundDecoder> openSoundDecoder(const QString& path, int outputRate, QString& error,
                                               SoundSource source = SoundSource::SoundFile);

// Conversions between milliseconds and frames. A time set in milliseconds reads back as the same
// number of milliseconds: frames round up, milliseconds round down.
constexpr std::int64_t framesFromMs(std::int64_t ms, int rate) {
    return ms <= 0 ? 0 : (ms * rate + 999) / 1000;
}
constexpr std::int64_t msFromFrames(std::int64_t frames, int rate) {
    return frames <= 0 ? 0 : frames * 1000 / rate;
}

} // namespace lvsound
