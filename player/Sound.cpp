#include "player/Sound.h"

#include "base/Messages.h"
#include "platform/SoundLibrary.h"
#include "player/SoundThreads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

QPointer<TSound> ForeSound;
QPointer<TSound> BackSound;
bool SoundSystemStarted = false;

namespace {

// Streams decode this far ahead.
constexpr int kStreamBufferMs = 1500;

// The loaded library. Created once and never freed: a track's thread may still be reading a
// position while the program ends, and the library outlives every track that way. Closing it
// (CloseSoundSystem, at the end of the program) stops its output and its streams.
std::atomic<lvsound::SoundLibrary*> loadedLibrary{nullptr};

lvsound::SoundLibrary* library() {
    return loadedLibrary.load();
}

// A callback must not take the message loop down with it: report and carry on, as the window
// procedure of a track always did.
template <typename F> void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCritical("Sound track %s failed: %s", what, e.what());
    } catch (...) {
        qCritical("Sound track %s failed", what);
    }
}

// The program's end closes the library, as the unit's finalisation did.
struct SoundFinalization {
    ~SoundFinalization() { CloseSoundSystem(); }
} finalization;

} // namespace

// A completion from one of a track's threads, or its release, as one of the track messages:
// the end and fade completions travel as SoundEnd, the sync completion as SoundSync, the
// release as SoundFree. The serial names the thread that finished.
class TSound::Message : public QEvent {
public:
    Message(Completion what, std::uint64_t serial)
        : QEvent(lvmsg::eventType(messageFor(what))), what(what), serial(serial) {}
    // Whoever holds track messages back (while a transition runs) posts a copy later.
    Message* clone() const override { return new Message(*this); }

    const Completion what;
    const std::uint64_t serial;

private:
    static int messageFor(Completion what) {
        switch (what) {
        case Completion::SyncReached:
            return lvmsg::SoundSync;
        case Completion::Release:
            return lvmsg::SoundFree;
        default:
            return lvmsg::SoundEnd;
        }
    }
};

bool LoadSoundLibrary(bool /*Quiet*/) {
    if (!loadedLibrary.load())
        loadedLibrary.store(new lvsound::SoundLibrary);
    return true;
}

void InitSoundSystem(int BufferMs) {
    if (library() && !SoundSystemStarted)
        SoundSystemStarted = library()->start(BufferMs);
}

void InitSoundSystemNonRealtime(int MixRate) {
    if (library() && !SoundSystemStarted)
        SoundSystemStarted = library()->startNonRealtime(MixRate);
}

void CloseSoundSystem() {
    delete ForeSound.data();
    delete BackSound.data();
    if (library())
        library()->close();
    SoundSystemStarted = false;
    ForeSound = nullptr;
    BackSound = nullptr;
}

void ListSoundRuntimeFiles(QStringList& List) {
    List.clear();
}

lvsound::SoundLibrary* LoadedSoundLibrary() {
    return library();
}

TSound::TSound(const QString& FileName, std::uint8_t TrackNumber)
    : FileName(FileName), TrackNumber(TrackNumber) {}

TSound::~TSound() {
    Close(true);
    // A fade or watch on a track that never opened is still running: join it too.
    EndThread.reset();
    SyncThread.reset();
    FadeThread.reset();
}

bool TSound::onOwnThread() const {
    return std::this_thread::get_id() == ownerThread_;
}

bool TSound::Open() {
    openError_.clear();
    lvsound::SoundLibrary* lib = library();
    if (!lib || !lib->isStarted()) {
        openError_ = tr("The sound system is not started.");
        return false;
    }
    if (!QFileInfo::exists(FileName)) {
        openError_ = tr("The file does not exist.");
        return false;
    }
    lib->setStreamBufferMs(kStreamBufferMs);
    stream_ = lib->openStream(FileName, Looping, &openError_);
    if (stream_ == 0)
        return false;
    StopMs = lib->streamLengthMs(stream_);
    return true;
}

bool TSound::Play(int Volume, int StartMs, bool Paused, int StopMs) {
    this->StartMs = StartMs;
    if (IsPlaying)
        Stop();
    if (stream_ == 0)
        Open();
    lvsound::SoundLibrary* lib = library();
    if (stream_ == 0 || !lib)
        return false;
    // Started paused and silent, positioned and set to its volume before it becomes audible.
    channel_ = lib->playStream(stream_, true);
    IsPlaying = channel_ != -1;
    const bool result = IsPlaying;
    if (IsPlaying) {
        lib->setLoopMode(channel_, Looping); // the stream repeats exactly when Looping says so
        SetVolume(Volume);
        lib->setStreamTimeMs(stream_, StartMs);
        if (!Paused)
            Resume();
    }
    if (StopMs > StartMs && StopMs < this->StopMs)
        this->StopMs = StopMs;
    if (IsPlaying)
        WatchEnd();
    return result;
}

void TSound::Stop() {
    EndThread.reset();
    SyncThread.reset();
    FadeThread.reset();
    if (IsPlaying) {
        if (lvsound::SoundLibrary* lib = library())
            lib->stopStream(stream_);
        channel_ = -1;
    }
    IsPlaying = false;
}

void TSound::Close(bool Quiet) {
    SetLoop(false);
    if (stream_ != 0) {
        Stop();
        if (lvsound::SoundLibrary* lib = library())
            lib->closeStream(stream_);
    }
    stream_ = 0;
    if (!Quiet) {
        QPointer<TSound> self(this);
        takeAndCallEnd();
        if (!self)
            return; // the callback freed the track
    }
    EndCallback = nullptr;
    SyncCallback = nullptr;
}

// What the track's end message does: the callback is taken and cleared before it runs, so a
// close from inside the callback (or a second close) calls nothing.
void TSound::takeAndCallEnd() {
    TSoundCallback callback = std::move(EndCallback);
    EndCallback = nullptr;
    if (callback)
        guarded("end callback", [&] { callback(this); });
}

bool TSound::PlayFor(int Ms, int Volume) {
    if (!Play(Volume, 0, false, 0))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(Ms, 0)));
    Close(false);
    return true;
}

void TSound::Pause() {
    if (stream_ != 0 && library())
        library()->setPaused(channel_, true);
}

void TSound::Resume() {
    if (stream_ != 0 && library())
        library()->setPaused(channel_, false);
}

int TSound::GetVolume() const {
    if (stream_ == 0 || !library())
        return 0;
    const int v = library()->volume(channel_);
    return v < 0 ? volume_.load() : v;
}

int TSound::GetPosition() const {
    if (stream_ == 0 || !library())
        return -1;
    return library()->streamTimeMs(stream_);
}

void TSound::SetPosition(int Ms) {
    if (stream_ != 0 && library())
        library()->setStreamTimeMs(stream_, Ms);
}

void TSound::SetVolume(int Volume) {
    if (!FadeThread)
        ApplyVolume(Volume);
}

void TSound::ApplyVolume(int Volume) {
    // The designer's volume bars run to 256.
    const int v = std::clamp(Volume, 0, lvsound::SoundLibrary::kMaxVolume);
    if (stream_ == 0 || !library())
        return;
    library()->setVolume(channel_, v);
    volume_ = v;
    // From a fade thread the close is left to the GUI thread: the fade's completion sees
    // volume 0 and closes the track there.
    if (v == 0 && onOwnThread())
        Close(false);
}

void TSound::SetLoop(bool Loop) {
    if (Loop != Looping && channel_ >= 0 && library())
        library()->setLoopMode(channel_, Loop);
    Looping = Loop;
}

void TSound::Fade(int Ms, int Volume) {
    FadeThread.reset();
    const std::uint64_t serial = ++serial_;
    const int target = std::clamp(Volume, 0, lvsound::SoundLibrary::kMaxVolume);
    FadeThread = std::make_unique<TFadeThread>(this, Ms, target, GetVolume(), serial,
                                               [this, serial] { post(Completion::FadeDone, serial); });
}

void TSound::WatchEnd() {
    EndThread.reset();
    const std::uint64_t serial = ++serial_;
    EndThread = std::make_unique<TEndThread>(this, StopMs, serial,
                                             [this, serial] { post(Completion::EndReached, serial); });
}

int TSound::SyncAt(int PositionMs, TSoundCallback Callback) {
    SyncThread.reset();
    SyncCallback = std::move(Callback);
    if (!SyncCallback)
        return 0;
    const std::uint64_t serial = ++serial_;
    SyncThread = std::make_unique<TSyncThread>(this, PositionMs, serial,
                                               [this, serial] { post(Completion::SyncReached, serial); });
    return PositionMs - std::max(GetPosition(), StartMs);
}

void TSound::PostRelease() {
    QCoreApplication::postEvent(this, new Message(Completion::Release, 0));
}

// Called on a worker thread; the thread is joined before the track is freed, so this is alive.
void TSound::post(Completion what, std::uint64_t serial) {
    QCoreApplication::postEvent(this, new Message(what, serial));
}

bool TSound::event(QEvent* e) {
    const auto* message = dynamic_cast<const Message*>(e);
    if (!message)
        return QObject::event(e);
    switch (message->what) {
    case Completion::FadeDone:
        guarded("fade", [&] { fadeDone(message->serial); });
        break;
    case Completion::EndReached:
        guarded("end watch", [&] { endReached(message->serial); });
        break;
    case Completion::SyncReached:
        guarded("sync callback", [&] { syncReached(message->serial); });
        break;
    case Completion::Release:
        deleteLater();
        break;
    }
    return true;
}

void TSound::fadeDone(std::uint64_t serial) {
    if (!FadeThread || FadeThread->Serial != serial)
        return; // cancelled or replaced meanwhile
    FadeThread.reset();
    if (GetVolume() == 0) {
        SetLoop(false);
        Close(false);
    }
}

void TSound::endReached(std::uint64_t serial) {
    if (!EndThread || EndThread->Serial != serial)
        return;
    EndThread.reset();
    if (!Looping)
        Close(false);
}

void TSound::syncReached(std::uint64_t serial) {
    if (!SyncThread || SyncThread->Serial != serial)
        return;
    SyncThread.reset();
    if (SyncCallback)
        SyncCallback(this);
}
