#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The sound of a generated video: the show's two sound tracks (track A in front, track B behind)
// followed through the frame-counting pass, rendered through the sound library's non-real-time
// mode with the slides' volumes and fades, and mixed into one 16-bit stereo WAV file.
//
// How the video generator uses it (all on one thread, the generator's):
//   1. Start the sound library in its non-real-time mode at the encoder's sample rate.
//   2. Make a TVideoSoundTimeline over that library. For each slide i of the counting pass, once
//      its transition of t ms has been counted and the video time (lead-in included) has grown
//      by t: SlideTransition(slide, i, t, video time); H = HoldMs(slide, t); SlideHold(slide, H).
//      After the last slide: Finish().
//   3. WriteVideoSound(library, timeline, slides, wav path, progress) writes the WAV.
// WriteShowVideoSound does all three for a show whose transition frame counts are known.
//
// Sound files that are missing or cannot be decoded give silence where they would play and a
// warning; nothing here throws.
//
// The timeline is in VideoSoundTimeline.cpp, the sound pass and the whole-show helpers in
// VideoSound.cpp.

namespace lvsound {
class SoundLibrary;
}
class TSlide;
class TSlideList;
class TSlideShow;
class TSlideSound;

// One occurrence of a sound on a track, in the order the occurrences start.
struct TSoundRec {
    static constexpr std::int32_t kLoopingEnd = 2147483647;

    QString File;
    std::int32_t Start = 0;    // ms from the beginning of the video
    std::int32_t End = 0;      // ms in the file where it stops; after rendering its rendered length
    std::int32_t Position = 0; // current ms in the file, from StartPoint on
    bool Loop = false;
    bool Ended = false;
    std::uint8_t Track = 0; // 0 track A, 1 track B
    std::int32_t FirstSlide = 0;
    std::int32_t StartPoint = 0;
};

// Per slide: its transition's length (rounded to whole ms) and its hold time.
struct TVideoSlideTiming {
    std::int32_t TransitionMs = 0;
    std::int64_t HoldMs = 0;
};

// A sound file's length in ms; 0 when it cannot be opened (error then says why).
using TSoundLengthFunction = std::function<std::int32_t(const QString& file, QString* error)>;

// The length of file as the library opens it; 0 when it does not open.
std::int32_t SoundFileLengthMs(lvsound::SoundLibrary& library, const QString& file, QString* error);

// The counting pass's bookkeeping of both tracks: which occurrence plays on each, where in its
// file, and per slide the transition and hold times the envelopes are later laid over.
class TVideoSoundTimeline {
public:
    explicit TVideoSoundTimeline(TSoundLengthFunction lengthMs);

    // Slide index's transition has run for transitionMs; videoTimeMs is the video's length up to
    // its end. Advances both tracks, ends looping sounds the slide does not continue and starts
    // the slide's own sounds at the video time.
    void SlideTransition(const TSlide& slide, int index, double transitionMs, double videoTimeMs);
    // How long the slide stays after its transition, by its Duration rule (the sound rules read
    // the current occurrences).
    std::int64_t HoldMs(const TSlide& slide, double transitionMs) const;
    // The slide's hold of holdMs: advances or ends both tracks; records the slide's timing.
    void SlideHold(const TSlide& slide, std::int64_t holdMs);
    // After the last slide: ends the sounds that still loop.
    void Finish();

    // The single steps, for each track (0 A, 1 B).
    void AdvanceTrack(int track, std::int64_t ms);
    void EndLoopingTrack(const TSlideSound& setting);
    void StartTrack(const TSlideSound& setting, int slideIndex, double videoTimeMs);
    void AfterHold(const TSlideSound& setting, std::int64_t holdMs);

    // The occurrence now playing on track, or null.
    const TSoundRec* Current(int track) const;
    std::vector<TSoundRec>& Occurrences() { return occurrences_; }
    const std::vector<TSoundRec>& Occurrences() const { return occurrences_; }
    const std::vector<TVideoSlideTiming>& Timing() const { return timing_; }
    // Sounds that could not be opened, one sentence each.
    const QStringList& Warnings() const { return warnings_; }

private:
    TSoundRec* current(int track);

    TSoundLengthFunction lengthMs_;
    std::vector<TSoundRec> occurrences_;
    int current_[2] = {-1, -1}; // index into occurrences_, -1 for none
    std::vector<TVideoSlideTiming> timing_;
    int timedSlide_ = -1; // the slide SlideTransition saw last
    QStringList warnings_;
};

// What the sound pass reports while it works. Every member may be empty.
struct TVideoSoundProgress {
    std::function<void(const QString& text)> Label;
    std::function<void(std::int64_t position, std::int64_t maximum)> Bar;
    // Polled between pieces of work (the place to process pending events); true stops the pass.
    std::function<bool()> StopRequested;
};

enum class TVideoSoundResult { Written, Stopped, Failed };

struct TVideoSoundOutcome {
    TVideoSoundResult Result = TVideoSoundResult::Failed;
    QString Error;        // Failed: a sentence for the user
    QStringList Warnings; // sounds that gave silence (WriteVideoSound: only those found while rendering)
};

// The sound pass: renders every occurrence of the timeline through library (started in the
// non-real-time mode; its rate is the WAV's), applies the envelopes of slides (the show's slides,
// as counted) and mixes both tracks into wavPath. The WAV appears only when complete: a failure or
// a stop leaves no file there (an existing file stays as it was). Work files live in a private
// folder of their own under the user's temporary folder and are removed in every case.
// Occurrences' End becomes their rendered length.
// The WAV is written through the write gate: never over keep (the show's files) nor a sound of
// the slides, nor anything but a regular file.
TVideoSoundOutcome WriteVideoSound(lvsound::SoundLibrary& library, TVideoSoundTimeline& timeline,
                                   const TSlideList& slides, const QString& wavPath,
                                   const TVideoSoundProgress& progress = {}, const QStringList& keep = {});

// Prepares a show's slides as the video generator renders them, as far as sound and timing
// go: MIDI tracks are switched off (the video has no MIDI synthesiser), and a slide that waits for
// Enter becomes a timed slide of its transition's length plus 5000 ms.
void PrepareSlidesForVideo(TSlideList& slides);

// The whole of it for a show whose slides' transition frame counts are known (frames[i] for
// slide i, 0 for none; missing entries count 0): prepares the slides, starts a library of its own
// at sampleRate, follows the timeline at framePeriodMs per frame after leadInFrames of black and
// writes the WAV. The show's slides are changed as PrepareSlidesForVideo says.
TVideoSoundOutcome WriteShowVideoSound(TSlideShow& show, const std::vector<int>& transitionFrames,
                                       double framePeriodMs, int leadInFrames, int sampleRate,
                                       const QString& wavPath, const TVideoSoundProgress& progress = {});

// The transition frames of every slide at framesPerSecond, as the video generator counts them:
// each slide composed at the show's size and run off screen from the picture before it, the
// random choices seeded with seed. Stops early (fewer entries) once stopRequested says so.
std::vector<int> CountTransitionFrames(TSlideShow& show, int framesPerSecond, std::uint32_t seed,
                                       const std::function<bool()>& stopRequested = {});

// The sound track a video of show gets, written to wavPath: refused before anything is made when
// wavPath is a file of the show or no file to write (Error holds the sentence); then the frames
// are counted (seed 1) and WriteShowVideoSound writes the WAV after the video's 2 s of black.
TVideoSoundOutcome MakeShowVideoSound(TSlideShow& show, double framePeriodMs, int sampleRate,
                                      const QString& wavPath, const TVideoSoundProgress& progress = {});
