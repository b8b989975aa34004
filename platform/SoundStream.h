#pragma once

#include "platform/SoundDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One open sound stream inside the SoundLibrary: its decoder, the worker thread that decodes
// ahead, and a fixed ring of decoded blocks between the worker and the mixer. The mixer (the
// output callback, or the caller of SoundLibrary::update) only copies samples out of the ring,
// so it never waits for a decoder or a file.
//
// Locking: every member function except the constructor and destructor is called with the
// library's mix mutex held, and the fields below marked "mutex" are guarded by it. The worker
// takes the same mutex only to move blocks and flags, never while it decodes.
namespace lvsound {

// Frames per decoded block.
inline constexpr int kBlockFrames = 2048;

class SoundStream {
public:
    // Takes the opened decoder; from now on only the worker calls it. bufferMs is how far the
    // worker decodes ahead. dataReady is notified whenever blocks arrive or the end is known.
    SoundStream(std::unique_ptr<SoundDecoder> decoder, int rate, int bufferMs, bool loop, std::mutex& mutex,
                std::condition_variable& dataReady);
    // Stops and joins the worker. Call without the mix mutex held.
    ~SoundStream();

    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    std::int64_t lengthMs() const { return lengthMs_; }

    // The position of the next frame to be mixed. Once a stream that does not loop has played
    // out, at least its length (callers wait for position >= length to see the end).
    std::int64_t positionMs() const;

    // Moves to ms (flushing what was decoded ahead); also ends a finished state.
    void seekMs(std::int64_t ms);

    bool loop() const { return loop_; }
    void setLoop(bool loop);

    // True once a stream that does not loop has played to its end.
    bool finished() const { return finished_; }

    // True when frames can be mixed without a gap: that many are decoded, or the end is known.
    bool ready(int frames) const;

    // Adds up to frames frames, scaled by volume (0..255, 255 = unchanged), to acc (interleaved
    // stereo) and returns how many were added; fewer on an underrun or at the end.
    int mixInto(std::int32_t* acc, int frames, int volume);

    // The library's channel handle playing this stream, -1 for none (library bookkeeping).
    int channel = -1;

private:
    struct Block {
        std::vector<std::int16_t> samples; // kBlockFrames stereo frames, allocated once
        int frames = 0;
        int offset = 0;         // frames already mixed
        std::int64_t start = 0; // frame position of the block's first frame
        unsigned round = 0;     // which pass through a looping file
    };

    void run();
    bool endKnown() const { return decodeEnded_ && !seekPending_ && !wrapPending_; }
    std::size_t tail() const { return (head_ + count_) % ring_.size(); }

    std::unique_ptr<SoundDecoder> decoder_; // worker only (after construction)
    const int rate_;
    const std::int64_t lengthMs_;
    std::mutex& mutex_;
    std::condition_variable& dataReady_;
    std::condition_variable workWanted_; // waits on the mix mutex

    std::vector<Block> ring_;       // never resized; the slot at tail() belongs to the worker
    std::size_t head_ = 0;          // mutex
    std::size_t count_ = 0;         // mutex
    std::int64_t queuedFrames_ = 0; // mutex
    std::int64_t position_ = 0;     // mutex: frames into the current pass
    unsigned playRound_ = 0;        // mutex: the pass the mixer is in
    unsigned decodeRound_ = 0;      // mutex: the pass the worker decodes
    std::int64_t decodeFrame_ = 0;  // mutex: frame position the worker decodes next
    unsigned epoch_ = 0;            // mutex: bumped when queued and in-flight blocks become stale
    std::int64_t seekFrame_ = 0;    // mutex
    bool seekPending_ = false;      // mutex
    bool wrapPending_ = false;      // mutex: the worker must go back to the start (looping)
    bool decodeEnded_ = false;      // mutex: the worker reached the end and waits
    bool finished_ = false;         // mutex
    bool loop_ = false;             // mutex
    bool stopping_ = false;         // mutex: the worker must end

    std::thread worker_; // last: starts after every other member exists
};

} // namespace lvsound
