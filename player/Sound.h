#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// Sound tracks: the start and shutdown of the sound library and TSound, one sound file playing
// with its fades, its end and its position watches.
//
// Threads: everything here is called on the GUI thread, except GetVolume, GetPosition and
// ApplyVolume, which a track's own fade and watch threads also call. Every completion (end
// reached, faded to silence, sync position reached, release) reaches the GUI thread as a posted
// message to the track (lvmsg::SoundEnd, SoundSync, SoundFree from core/Messages.h), so the
// owner's callbacks always run on the GUI thread. Posted messages can be held back while a
// transition runs; a track deleted meanwhile loses its pending messages with it.

namespace lvsound {
class SoundLibrary;
}

class TSound;
class TFadeThread;
class TSyncThread;
class TEndThread;

// An end or sync callback; Sender is the track.
using TSoundCallback = std::function<void(TSound* Sender)>;

// --- Unit globals ---

// The player's two tracks: track A (foreground) and track B (background). They own their
// tracks: CloseSoundSystem frees them. A released track clears its pointer by itself.
extern QPointer<TSound> ForeSound;
extern QPointer<TSound> BackSound;

// The library has been started (real time or not) and not closed since.
extern bool SoundSystemStarted;

// --- Library start and shutdown ---

// Makes the sound library available. The library is linked into the program, so this cannot
// fail (Quiet, which would keep a failure from being told, has nothing to keep quiet); a library
// already loaded is kept as it is (freeing it while it is started would pull it from under the
// running tracks). Always true.
bool LoadSoundLibrary(bool Quiet);

// Starts real-time output (44100 Hz, stereo, 2 channels) when the library is loaded and not
// started; BufferMs is the output buffer's length. The buffer of the first start since the last
// close holds. Sets SoundSystemStarted to the result.
void InitSoundSystem(int BufferMs);

// Starts the non-real-time mode (32 channels, mixed on request) at MixRate when the library is
// loaded and not started. The video generator's sound pass uses it.
void InitSoundSystemNonRealtime(int MixRate);

// Frees ForeSound and BackSound, closes the library (every stream with it) and clears
// SoundSystemStarted.
void CloseSoundSystem();

// Clears List: the library is part of the program, so an exported show needs no extra file.
void ListSoundRuntimeFiles(QStringList& List);

// The loaded library, for callers that drive it directly (the video generator's non-real-time
// rendering); null before LoadSoundLibrary. Once loaded it lives as long as the process.
lvsound::SoundLibrary* LoadedSoundLibrary();

// --- A track ---

class TSound : public QObject {
public:
    TSound(const QString& FileName, std::uint8_t TrackNumber);
    // Cancels and joins the track's threads, then closes it quietly (no end callback).
    ~TSound() override;

    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    // Opens the file as a stream (looping when Looping is set) and sets StopMs to its length.
    // False when the library is not started or the file is missing or cannot be played.
    bool Open();

    // Plays from StartMs at Volume (the stream starts paused and silent, is positioned and set,
    // then resumed unless Paused). A StopMs strictly between StartMs and the length lowers
    // StopMs; otherwise it is ignored. Starts the end watch. A playing track is stopped first
    // and played again without reopening. False when the track could not start.
    bool Play(int Volume, int StartMs, bool Paused, int StopMs);

    // Cancels the end, sync and fade threads and stops the stream (it stays open).
    void Stop();

    // Stops and closes the stream. Unless Quiet, the end callback is taken, cleared and called
    // before Close returns; both callbacks are cleared afterwards. A second close calls nothing.
    void Close(bool Quiet);

    // Plays Ms milliseconds from the start and closes (the GUI thread waits meanwhile).
    bool PlayFor(int Ms, int Volume);

    void Pause();
    void Resume();

    // The channel's volume; the last volume set when the channel is gone; 0 when not open.
    int GetVolume() const;
    // The position in ms; -1 when not open.
    int GetPosition() const;
    void SetPosition(int Ms);

    // Sets the volume unless a fade is running.
    void SetVolume(int Volume);

    // Sets the volume (0..255; more is taken as 255). Volume 0 closes the track with
    // notification: at once on the GUI thread; from a fade thread the close follows when the
    // fade's completion reaches the GUI thread.
    void ApplyVolume(int Volume);

    void SetLoop(bool Loop);

    void FadeUp(int Ms, int Volume) { Fade(Ms, Volume); }
    void FadeDown(int Ms, int Volume) { Fade(Ms, Volume); }

    // Replaces a running fade with one from the current volume to Volume over Ms. A fade that
    // ends at volume 0 closes the track with notification.
    void Fade(int Ms, int Volume);

    // Replaces the end watch with one for StopMs; when it is reached the track closes with
    // notification, unless it loops.
    void WatchEnd();

    // Replaces the sync watch: Callback is called when the position reaches PositionMs. Returns
    // the time until then (PositionMs minus the larger of the position and StartMs; negative
    // when passed: the callback then comes almost at once). A null Callback only cancels, 0.
    int SyncAt(int PositionMs, TSoundCallback Callback);

    // Frees the track once the GUI thread has handled the current message.
    void PostRelease();

    // Why the last Open failed, as a sentence for the user (empty after a success).
    QString OpenError() const { return openError_; }

    // The stream handle (0 = not open) and the channel (-1 = none).
    int Stream() const { return stream_.load(); }
    int Channel() const { return channel_.load(); }

    int StartMs = 0;        // start position of the last Play
    bool IsPlaying = false; // a channel was obtained and the track has not been stopped
    bool Looping = false;   // the stream repeats
    QString FileName;
    TSoundCallback EndCallback;   // called once when the track is closed with notification
    TSoundCallback SyncCallback;  // called when the SyncAt position is reached
    int StopMs = 0;               // where the track ends: its length, lowered by a stop point
    std::uint8_t TrackNumber = 0; // 0 track A, 1 track B

protected:
    bool event(QEvent* e) override;

private:
    // What a posted track message reports.
    enum class Completion { EndReached, FadeDone, SyncReached, Release };
    class Message;

    bool onOwnThread() const;
    void takeAndCallEnd();
    void fadeDone(std::uint64_t serial);
    void endReached(std::uint64_t serial);
    void syncReached(std::uint64_t serial);
    void post(Completion what, std::uint64_t serial);

    // Read by the track's threads as well: atomics.
    std::atomic<int> stream_{0};
    std::atomic<int> channel_{-1};
    std::atomic<int> volume_{0}; // the last volume set, 0..255

    std::unique_ptr<TFadeThread> FadeThread;
    std::unique_ptr<TEndThread> EndThread;
    std::unique_ptr<TSyncThread> SyncThread;
    std::uint64_t serial_ = 0; // numbers the threads, so a stale completion is ignored
    const std::thread::id ownerThread_ = std::this_thread::get_id(); // the GUI thread
    QString openError_;
};
