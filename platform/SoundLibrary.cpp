/*
 * Mixes the open streams' channels into 16-bit stereo, either from SDL's output callback or, in
 * the non-real-time mode, one block per update call that is then handed to the tap outside the
 * lock. All state is under mutex_. lifecycle_ orders start and close so that the device is opened
 * or closed without mutex_, because the callback takes mutex_. Stream handles are keys of
 * streams_, and channel handles pack a channel index with its play generation, so a stale handle
 * fails lookup. Streams are destroyed only after mutex_ is released, since their worker threads
 * need it to finish.
 */
#include "platform/SoundLibrary.h"

#include "platform/SoundStream.h"

#include <QObject>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <limits>

namespace lvsound {

namespace {

// Largest block mixed in one go; the output callback splits bigger requests.
constexpr int kMaxMixFrames = 4096;

// SDL's buffer in frames: a quarter of the requested time, as a power of two between 256 and
// 1024 frames. The streams decode well ahead, so a short device buffer costs nothing but makes
// positions advance smoothly.
int deviceFrames(int bufferMs) {
    // max(bufferMs, 1) keeps zero and negative requests at the 256-frame minimum. For bufferMs
    // 100, wanted is 44100*100/4000 = 1102, so frames doubles 256 → 512 → 1024 and stops there;
    // for bufferMs 40, wanted is 441 and frames stays 256.
    const std::int64_t wanted = std::int64_t{SoundLibrary::kRealtimeRate} * std::max(bufferMs, 1) / 4000;
    int frames = 256;
    while (frames < 1024 && frames * 2 <= wanted)
        frames *= 2;
    return frames;
}

std::int16_t saturate(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Channel handles: the channel's index in the low byte, its generation above.
int makeHandle(std::size_t index, unsigned generation) {
    // The index fits the low byte because there are at most 32 channels. The generation is capped
    // at 0x7FFFFF, so the shifted value stays below INT_MAX and positive. For example, index 1
    // with generation 3 gives 0x301 = 769.
    return static_cast<int>((generation << 8) | static_cast<unsigned>(index));
}

} // namespace

// Two 32-bit samples per frame for the largest block, so that several channels sum without
// wrapping before they are saturated.
SoundLibrary::SoundLibrary() : accumulator_(2 * kMaxMixFrames) {}

SoundLibrary::~SoundLibrary() {
    close();
}

bool SoundLibrary::start(int bufferMs) {
    std::lock_guard life(lifecycle_);
    {
        std::lock_guard lock(mutex_);
        if (mode_ != Mode::Closed)
            return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return false;
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::Realtime;
        rate_ = kRealtimeRate;
        // Mode, rate and channels are in place before the device opens, because the callback may
        // run as soon as it is unpaused.
        channels_.assign(kRealtimeChannels, Channel{});
    }
    SDL_AudioSpec want{};
    want.freq = kRealtimeRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(deviceFrames(bufferMs));
    want.callback = &SoundLibrary::outputCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Undoes the state set above and the subsystem init, so that a later start finds the library
    // Closed.
    if (device_ == 0) {
        {
            std::lock_guard lock(mutex_);
            mode_ = Mode::Closed;
            rate_ = 0;
            channels_.clear();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device opens paused; this starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool SoundLibrary::startNonRealtime(int mixRate) {
    std::lock_guard life(lifecycle_);
    std::lock_guard lock(mutex_);
    if (mode_ != Mode::Closed || mixRate < 8000 || mixRate > 192000)
        return false;
    mode_ = Mode::NonRealtime;
    rate_ = mixRate;
    channels_.assign(kNonRealtimeChannels, Channel{});
    return true;
}

void SoundLibrary::close() {
    std::lock_guard life(lifecycle_);
    // The device goes first, without the mix mutex: closing waits for a running callback,
    // which takes that mutex.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The streams are moved out under the lock but destroyed after it, because destroying them
    // joins workers that take mutex_.
    std::map<int, std::unique_ptr<SoundStream>> closing;
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::Closed;
        rate_ = 0;
        channels_.clear();
        closing.swap(streams_);
        tap_ = nullptr;
        // Wakes an update waiting for data, so that it sees Closed and returns false.
        dataReady_.notify_all();
    }
    closing.clear(); // joins the workers, which need the mix mutex to finish
}

bool SoundLibrary::isStarted() const {
    std::lock_guard lock(mutex_);
    return mode_ != Mode::Closed;
}

int SoundLibrary::mixRate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

void SoundLibrary::setStreamBufferMs(int ms) {
    std::lock_guard lock(mutex_);
    streamBufferMs_ = std::clamp(ms, 1, 60000);
}

int SoundLibrary::openStream(const QString& path, bool loop, QString* error, SoundSource source) {
    // Rate and buffer are copied under the lock, and the decoder opens without it, because opening
    // reads the whole file.
    int rate = 0;
    int bufferMs = 0;
    {
        std::lock_guard lock(mutex_);
        rate = rate_;
        bufferMs = streamBufferMs_;
    }
    QString why;
    std::unique_ptr<SoundStream> stream;
    if (rate == 0) {
        why = QObject::tr("The sound system is not started.");
    } else if (std::unique_ptr<SoundDecoder> decoder = openSoundDecoder(path, rate, why, source)) {
        stream = std::make_unique<SoundStream>(std::move(decoder), rate, bufferMs, loop, mutex_, dataReady_);
    }
    if (stream) {
        std::unique_lock lock(mutex_);
        // The library may have been closed (or restarted at another rate) meanwhile.
        if (rate_ == rate) {
            const int id = nextStream_;
            // Ids wrap from INT_MAX back to 1, so 0 stays the failure value.
            nextStream_ = nextStream_ == std::numeric_limits<int>::max() ? 1 : nextStream_ + 1;
            streams_[id] = std::move(stream);
            return id;
        }
        lock.unlock();
        // The stream is destroyed outside the lock, since its destruction joins a worker that
        // takes mutex_.
        stream.reset();
        why = QObject::tr("The sound system is not started.");
    }
    if (error)
        *error = why;
    return 0;
}

bool SoundLibrary::closeStream(int stream) {
    std::unique_ptr<SoundStream> closing;
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(stream);
        if (it == streams_.end())
            return false;
        // The channel is freed first so that it keeps no pointer to the stream that is about to be
        // destroyed.
        if (Channel* c = channelLocked(it->second->channel))
            releaseChannelLocked(*c);
        closing = std::move(it->second);
        streams_.erase(it);
    }
    return true; // closing joins its worker here, outside the mutex
}

int SoundLibrary::streamLengthMs(int stream) const {
    std::lock_guard lock(mutex_);
    const SoundStream* s = streamLocked(stream);
    return s ? static_cast<int>(std::min<std::int64_t>(s->lengthMs(), std::numeric_limits<int>::max())) : -1;
}

int SoundLibrary::playStream(int stream, bool paused) {
    std::lock_guard lock(mutex_);
    SoundStream* s = streamLocked(stream);
    if (!s)
        return -1;
    // Replaying frees the old channel, so its handle becomes invalid.
    if (Channel* c = channelLocked(s->channel))
        releaseChannelLocked(*c);
    if (s->finished())
        s->seekMs(0);
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        if (c.stream)
            continue;
        // Each play bumps the generation, wrapping to 1 after 0x7FFFFF; the first play on channel
        // 0 gets generation 1 and handle 256.
        c.generation = c.generation >= 0x7FFFFF ? 1 : c.generation + 1;
        c.stream = s;
        c.volume = kMaxVolume;
        c.paused = paused;
        s->channel = makeHandle(i, c.generation);
        return s->channel;
    }
    // Every channel is busy; in real time that is the third play.
    return -1;
}

bool SoundLibrary::stopStream(int stream) {
    std::lock_guard lock(mutex_);
    SoundStream* s = streamLocked(stream);
    if (!s)
        return false;
    if (Channel* c = channelLocked(s->channel))
        releaseChannelLocked(*c);
    s->seekMs(0);
    return true;
}

int SoundLibrary::streamTimeMs(int stream) const {
    std::lock_guard lock(mutex_);
    const SoundStream* s = streamLocked(stream);
    return s ? static_cast<int>(std::min<std::int64_t>(s->positionMs(), std::numeric_limits<int>::max()))
             : -1;
}

bool SoundLibrary::setStreamTimeMs(int stream, int ms) {
    std::lock_guard lock(mutex_);
    SoundStream* s = streamLocked(stream);
    if (!s)
        return false;
    s->seekMs(std::max(ms, 0));
    return true;
}

bool SoundLibrary::setPaused(int channel, bool paused) {
    std::lock_guard lock(mutex_);
    Channel* c = channelLocked(channel);
    if (!c)
        return false;
    c->paused = paused;
    return true;
}

bool SoundLibrary::setVolume(int channel, int volume) {
    std::lock_guard lock(mutex_);
    Channel* c = channelLocked(channel);
    if (!c)
        return false;
    c->volume = std::clamp(volume, 0, kMaxVolume);
    return true;
}

int SoundLibrary::volume(int channel) const {
    std::lock_guard lock(mutex_);
    const Channel* c = channelLocked(channel);
    return c ? c->volume : -1;
}

bool SoundLibrary::setLoopMode(int channel, bool loop) {
    std::lock_guard lock(mutex_);
    Channel* c = channelLocked(channel);
    if (!c)
        return false;
    // channelLocked returns only channels that hold a stream, so stream is never null here.
    c->stream->setLoop(loop);
    return true;
}

bool SoundLibrary::isPlaying(int channel) const {
    std::lock_guard lock(mutex_);
    return channelLocked(channel) != nullptr;
}

bool SoundLibrary::update() {
    // The block is mixed into this stack buffer, so the tap can be called after the lock is
    // released and may itself call the library.
    std::array<std::int16_t, 2 * kUpdateFrames> block;
    MixTap tap;
    {
        std::unique_lock lock(mutex_);
        if (mode_ != Mode::NonRealtime)
            return false;
        // No real-time limit here: wait for the decoders so that every block is complete and
        // the result never depends on thread timing.
        dataReady_.wait(lock, [this] { return mode_ != Mode::NonRealtime || allReadyLocked(kUpdateFrames); });
        // Reached when close or a restart woke the wait instead of data.
        if (mode_ != Mode::NonRealtime)
            return false;
        mixLocked(block.data(), kUpdateFrames);
        // The tap is copied under the lock, so a concurrent setMixTap does not affect the call
        // below.
        tap = tap_;
    }
    if (tap)
        tap(block.data(), kUpdateFrames);
    return true;
}

void SoundLibrary::setMixTap(MixTap tap) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

void SoundLibrary::mixBuffers(std::int16_t* dest, const std::int16_t* src, int frames, int volume) {
    const int v = std::clamp(volume, 0, kMaxVolume);
    // For example dest 30000 plus src 10000 at volume 255 gives 40000, saturated to 32767; at
    // volume 128 the src adds 10000*128/255 = 5019.
    for (int i = 0; i < 2 * frames; ++i)
        dest[i] = saturate(std::int32_t{dest[i]} + std::int32_t{src[i]} * v / kMaxVolume);
}

void SoundLibrary::outputCallback(void* library, unsigned char* bytes, int length) {
    auto* self = static_cast<SoundLibrary*>(library);
    auto* out = reinterpret_cast<std::int16_t*>(bytes);
    // Each stereo frame is two 16-bit samples, 4 bytes.
    int frames = length / 4;
    std::lock_guard lock(self->mutex_);
    while (frames > 0) {
        // Blocks are capped at kMaxMixFrames because the accumulator holds no more.
        const int n = std::min(frames, kMaxMixFrames);
        self->mixLocked(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void SoundLibrary::mixLocked(std::int16_t* out, int frames) {
    std::fill_n(accumulator_.begin(), 2 * frames, 0);
    for (Channel& c : channels_) {
        if (!c.stream || c.paused)
            continue;
        // Every unpaused stream of a channel is summed into the shared 32-bit accumulator at its
        // channel's volume.
        c.stream->mixInto(accumulator_.data(), frames, c.volume);
        // A stream that has played out frees its channel here, so that channel's handle stops
        // being valid.
        if (c.stream->finished())
            releaseChannelLocked(c);
    }
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = saturate(accumulator_[std::size_t(i)]);
}

SoundLibrary::Channel* SoundLibrary::channelLocked(int handle) {
    return const_cast<Channel*>(std::as_const(*this).channelLocked(handle));
}

const SoundLibrary::Channel* SoundLibrary::channelLocked(int handle) const {
    // Rejects 0 and the -1 that a released stream's channel is set to.
    if (handle <= 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(handle & 0xFF);
    const auto generation = static_cast<unsigned>(handle) >> 8;
    if (index >= channels_.size())
        return nullptr;
    const Channel& c = channels_[index];
    // A free channel or a changed generation means the handle is stale.
    return c.stream && c.generation == generation ? &c : nullptr;
}

SoundStream* SoundLibrary::streamLocked(int handle) const {
    const auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : it->second.get();
}

void SoundLibrary::releaseChannelLocked(Channel& channel) {
    channel.stream->channel = -1;
    channel.stream = nullptr;
    channel.paused = false;
}

bool SoundLibrary::allReadyLocked(int frames) const {
    for (const Channel& c : channels_) {
        // Free and paused channels are not waited for, so they never hold up update.
        if (c.stream && !c.paused && !c.stream->ready(frames))
            return false;
    }
    return true;
}

} // namespace lvsound
