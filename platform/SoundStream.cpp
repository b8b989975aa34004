/*
 * Decodes a sound ahead of playback: a worker thread fills a fixed ring of stereo blocks while the
 * mixer drains them under the shared mix mutex. The worker writes the slot at tail() with the
 * mutex released, then publishes it by raising count_, and the mixer consumes from head_. seekMs
 * and setLoop only set flags and bump epoch_; the worker does the decoder seek and discards any
 * block whose epoch changed while it decoded. Each block carries the round (pass through a looping
 * file) it came from, so the mixer sees a wrap and setLoop(false) can drop the next pass.
 */
#include "platform/SoundStream.h"

#include <algorithm>

namespace lvsound {

SoundStream::SoundStream(std::unique_ptr<SoundDecoder> decoder, int rate, int bufferMs, bool loop,
                         std::mutex& mutex, std::condition_variable& dataReady)
    : decoder_(std::move(decoder)), rate_(rate), lengthMs_(decoder_->lengthMs()), mutex_(mutex),
      dataReady_(dataReady), loop_(loop) {
    // Enough blocks for bufferMs, and never fewer than two so that the worker can fill one
    // while the mixer empties the other.
    const std::int64_t frames = std::max<std::int64_t>(framesFromMs(bufferMs, rate), 1);
    // For 22050 frames this rounds up to 11 blocks of 2048; a buffer of 100 frames gives 1 block,
    // which is raised to 2.
    const auto blocks =
        static_cast<std::size_t>(std::max<std::int64_t>((frames + kBlockFrames - 1) / kBlockFrames, 2));
    ring_.resize(blocks);
    for (Block& b : ring_)
        b.samples.resize(2 * kBlockFrames);
    // Started only after the ring is sized, because run() indexes ring_ at once.
    worker_ = std::thread([this] { run(); });
}

SoundStream::~SoundStream() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot check its wait predicate and then sleep through
        // the flag.
        stopping_ = true;
    }
    workWanted_.notify_all();
    worker_.join(); // at most one block's decoding away
}

std::int64_t SoundStream::positionMs() const {
    const std::int64_t ms = msFromFrames(position_, rate_);
    return finished_ ? std::max(ms, lengthMs_) : ms;
}

void SoundStream::seekMs(std::int64_t ms) {
    const std::int64_t frame = framesFromMs(ms, rate_);
    // The new epoch makes the worker discard a block it is decoding right now, and zeroing count_
    // empties the ring without touching the blocks.
    ++epoch_;
    count_ = 0;
    queuedFrames_ = 0;
    seekPending_ = true;
    seekFrame_ = frame;
    wrapPending_ = false;
    decodeEnded_ = false;
    finished_ = false;
    position_ = frame;
    // A seek keeps decodeRound_, so the blocks that follow belong to the current pass rather than
    // looking like a wrap.
    playRound_ = decodeRound_;
    workWanted_.notify_one();
}

void SoundStream::setLoop(bool loop) {
    if (loop == loop_)
        return;
    loop_ = loop;
    if (loop) {
        // The worker may already have stopped at the end: send it round again.
        if (decodeEnded_ && !finished_) {
            decodeEnded_ = false;
            wrapPending_ = true;
            workWanted_.notify_one();
        }
        return;
    }
    // Loop was turned off before the worker acted on its wrap, so it stops at the end instead.
    if (wrapPending_) {
        wrapPending_ = false;
        decodeEnded_ = true;
    }
    if (decodeRound_ != playRound_) {
        // The worker has already gone round again: drop the next pass and stop it there.
        while (count_ > 0) {
            // Trims from the newest block backwards and stops at the first block of the pass being
            // played.
            const Block& last = ring_[(head_ + count_ - 1) % ring_.size()];
            if (last.round == playRound_)
                break;
            queuedFrames_ -= last.frames - last.offset;
            --count_;
        }
        // Also discards the worker's block in flight, which belongs to the next pass.
        ++epoch_;
        decodeEnded_ = true;
    }
    dataReady_.notify_all();
}

bool SoundStream::ready(int frames) const {
    // A full ring counts as ready because the worker cannot add more until the mixer drains it.
    return finished_ || queuedFrames_ >= frames || endKnown() || count_ == ring_.size();
}

int SoundStream::mixInto(std::int32_t* acc, int frames, int volume) {
    int done = 0;
    while (done < frames && !finished_) {
        if (count_ == 0) {
            // An empty ring is only an underrun, unless decoding has truly ended with nothing
            // pending.
            if (endKnown())
                finished_ = true;
            break;
        }
        Block& b = ring_[head_];
        // A block from another round means the current pass has played out.
        if (b.round != playRound_) {
            if (!loop_) {
                finished_ = true;
                break;
            }
            playRound_ = b.round;
        }
        const int n = std::min(frames - done, b.frames - b.offset);
        const std::int16_t* src = b.samples.data() + 2 * b.offset;
        std::int32_t* dst = acc + 2 * done;
        // At volume 128 a sample of 1000 adds 1000*128/255 = 501; at 0 or below nothing is added
        // but the frames are still consumed.
        if (volume >= 255) {
            for (int i = 0; i < 2 * n; ++i)
                dst[i] += src[i];
        } else if (volume > 0) {
            for (int i = 0; i < 2 * n; ++i)
                dst[i] += src[i] * volume / 255;
        }
        b.offset += n;
        done += n;
        queuedFrames_ -= n;
        // Follows the block's own start, so after a wrap the position restarts from the beginning
        // of the file.
        position_ = b.start + b.offset;
        if (b.offset == b.frames) {
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
    }
    // Consumed frames may have freed a slot, so the worker is woken.
    if (done > 0)
        workWanted_.notify_one();
    return done;
}

void SoundStream::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workWanted_.wait(lock, [this] {
            return stopping_ || seekPending_ || wrapPending_ || (!decodeEnded_ && count_ < ring_.size());
        });
        if (stopping_)
            return;
        // If a seek or loop change bumps the epoch while the mutex is dropped, the work below is
        // thrown away.
        const unsigned epoch = epoch_;
        if (seekPending_ || wrapPending_) {
            const std::int64_t target = seekPending_ ? seekFrame_ : 0;
            // A wrap starts a new round; a seek stays in the current one.
            if (!seekPending_)
                ++decodeRound_;
            seekPending_ = wrapPending_ = false;
            decodeEnded_ = false;
            decodeFrame_ = target;
            lock.unlock();
            const bool ok = decoder_->seek(target);
            lock.lock();
            // A failed seek ends decoding unless a newer request has already replaced it.
            if (epoch == epoch_ && !ok) {
                decodeEnded_ = true;
                dataReady_.notify_all();
            }
            continue;
        }
        // The tail slot lies outside the mixer's head_..count_ range, so it can be written without
        // the lock.
        Block& block = ring_[tail()];
        lock.unlock();
        const int n = decoder_->read(block.samples.data(), kBlockFrames);
        lock.lock();
        if (epoch != epoch_)
            continue; // a seek or a loop change made this block stale
        if (n > 0) {
            block.frames = n;
            block.offset = 0;
            block.start = decodeFrame_;
            block.round = decodeRound_;
            decodeFrame_ += n;
            // Raising count_ only now is what makes the block visible to the mixer.
            ++count_;
            queuedFrames_ += n;
        }
        // A short read is taken as the end of the file.
        if (n < kBlockFrames) {
            // A pass that yields nothing at all (the file vanished or broke) ends the stream
            // instead of going round forever.
            const bool emptyPass = n <= 0 && decodeFrame_ == 0;
            if (loop_ && !emptyPass)
                wrapPending_ = true;
            else
                decodeEnded_ = true;
        }
        dataReady_.notify_all();
    }
}

} // namespace lvsound
