// The counting pass's bookkeeping of a generated video's sound (VideoSound.h): which occurrence
// plays on each track, where in its file, and per slide the transition and hold times the sound
// pass lays the envelopes over. The sound pass itself is in VideoSound.cpp.

#include "distribution/VideoSound.h"

#include "base/AsmTrunc.h"
#include "model/Slide.h"
#include "model/SlideSound.h"
#include "platform/SoundLibrary.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps 64-bit sums and rounded times inside the int32 range, so a large advance or video time
// saturates instead of wrapping when stored in a TSoundRec field.
std::int32_t clamp32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// A failed open is reported by stream id 0, and a negative length also becomes 0; StartTrack
// treats either as a sound that gives silence.
std::int32_t SoundFileLengthMs(lvsound::SoundLibrary& library, const QString& file, QString* error) {
    const int stream = library.openStream(file, false, error);
    if (stream == 0)
        return 0;
    const int length = library.streamLengthMs(stream);
    library.closeStream(stream);
    return std::max(length, 0);
}

TVideoSoundTimeline::TVideoSoundTimeline(TSoundLengthFunction lengthMs) : lengthMs_(std::move(lengthMs)) {}

TSoundRec* TVideoSoundTimeline::current(int track) {
    // The `& 1` folds any track number onto 0 or 1, so current_ is never indexed out of bounds.
    const int i = current_[track & 1];
    return i < 0 ? nullptr : &occurrences_[std::size_t(i)];
}

const TSoundRec* TVideoSoundTimeline::Current(int track) const {
    const int i = current_[track & 1];
    return i < 0 ? nullptr : &occurrences_[std::size_t(i)];
}

void TVideoSoundTimeline::AdvanceTrack(int track, std::int64_t ms) {
    TSoundRec* o = current(track);
    if (!o || o->Ended)
        return;
    const std::int64_t position = std::int64_t{o->Position} + ms;
    // Example: Position 3000, End 5000, ms 2500 gives 5500, so Position stops at 5000, the
    // occurrence ends and the track becomes empty. A looping sound's End is kLoopingEnd, so it
    // practically never ends here.
    if (position >= o->End) {
        o->Position = o->End;
        o->Ended = true;
        current_[track & 1] = -1;
    } else {
        o->Position = clamp32(position);
    }
}

void TVideoSoundTimeline::EndLoopingTrack(const TSlideSound& setting) {
    const int track = setting.TrackNumber & 1;
    TSoundRec* o = current(track);
    // A slide that has Loop set without Play_Sound lets the looping sound carry on; any other
    // slide cuts it where it stands, and its End becomes the length that has played.
    const bool continuesLoop = setting.Loop && !setting.Play_Sound;
    if (!o || !o->Loop || continuesLoop)
        return;
    o->Ended = true;
    o->End = o->Position;
    current_[track] = -1;
}

void TVideoSoundTimeline::StartTrack(const TSlideSound& setting, int slideIndex, double videoTimeMs) {
    if (!setting.Play_Sound)
        return;
    const int track = setting.TrackNumber & 1;
    // The track is emptied before anything else, so the new sound replaces the old one even when
    // the new one turns out to have no length and is not recorded.
    current_[track] = -1;
    TSoundRec o;
    o.File = setting.FileName;
    o.Loop = setting.Loop;
    if (setting.Loop) {
        o.End = TSoundRec::kLoopingEnd;
    } else if (setting.StopPoint > 0) {
        o.End = setting.StopPoint;
    } else {
        QString error;
        o.End = lengthMs_ ? lengthMs_(setting.FileName, &error) : 0;
        if (o.End <= 0)
            warnings_ << QStringLiteral("Slide %1: the sound %2 gives silence: %3")
                             .arg(slideIndex + 1)
                             .arg(setting.FileName,
                                  error.isEmpty() ? QStringLiteral("it has no length") : error);
    }
    o.Position = o.StartPoint = setting.StartPoint;
    // Rounded half to even, so 2500.5 ms starts at 2500.
    o.Start = clamp32(roundHalfEven(videoTimeMs));
    o.Track = std::uint8_t(track);
    o.FirstSlide = slideIndex;
    // With no length there is nothing to render: no occurrence is kept, and the track stays empty.
    if (o.End <= 0)
        return;
    occurrences_.push_back(o);
    current_[track] = int(occurrences_.size()) - 1;
}

void TVideoSoundTimeline::AfterHold(const TSlideSound& setting, std::int64_t holdMs) {
    const int track = setting.TrackNumber & 1;
    TSoundRec* o = current(track);
    if (!o)
        return;
    if (setting.Volume == 0) {
        AdvanceTrack(track, setting.FadeOption == foFadeDown ? setting.FadeTime : 0);
        // Current is looked up again because AdvanceTrack may already have ended the sound and
        // emptied the track.
        if ((o = current(track)) != nullptr) {
            o->Ended = true;
            current_[track] = -1;
        }
    } else if (!o->Loop || setting.Loop) {
        AdvanceTrack(track, holdMs);
    } else {
        o->Ended = true;
        current_[track] = -1;
    }
}

void TVideoSoundTimeline::SlideTransition(const TSlide& slide, int index, double transitionMs,
                                          double videoTimeMs) {
    const std::int64_t t = roundHalfEven(transitionMs);
    // Both tracks first advance over the transition, then loops that are not continued end, and
    // only then do the slide's sounds start, at the video time after the transition.
    AdvanceTrack(0, t);
    AdvanceTrack(1, t);
    EndLoopingTrack(slide.TrackA);
    EndLoopingTrack(slide.TrackB);
    StartTrack(slide.TrackA, index, videoTimeMs);
    StartTrack(slide.TrackB, index, videoTimeMs);
    // A negative index records no timing.
    if (index >= 0) {
        if (timing_.size() <= std::size_t(index))
            timing_.resize(std::size_t(index) + 1);
        timing_[std::size_t(index)].TransitionMs = clamp32(t);
    }
    timedSlide_ = index;
}

std::int64_t TVideoSoundTimeline::HoldMs(const TSlide& slide, double transitionMs) const {
    const auto untilEnd = [&](int track) -> std::int64_t {
        const TSoundRec* o = Current(track);
        // Example: End 8000, Position 3000 and Additional_Time 1000 give a hold of 6000 ms. With
        // no sound on the track, the hold is Additional_Time alone.
        return (o ? std::int64_t{o->End} - o->Position : 0) + slide.Additional_Time;
    };
    const auto untilSync = [&](int track) -> std::int64_t {
        const TSoundRec* o = Current(track);
        // Additional_Time is read as a point in the file to wait for. At Position 3000, a value of
        // 5000 gives 2000 ms; a point already passed gives 0.
        return o && slide.Additional_Time > o->Position ? std::int64_t{slide.Additional_Time} - o->Position
                                                        : 0;
    };
    switch (slide.Duration) {
    case sdForeSoundEnded:
        return untilEnd(0);
    case sdBackSoundEnded:
        return untilEnd(1);
    case sdForeSoundSync:
        return untilSync(0);
    case sdBackSoundSync:
        return untilSync(1);
    default:
        // Example: Additional_Time 5000 and a transition of 1200 ms give 3800 ms; a transition
        // longer than Additional_Time gives 0.
        return std::max<std::int64_t>(std::int64_t{slide.Additional_Time} - roundHalfEven(transitionMs), 0);
    }
}

void TVideoSoundTimeline::SlideHold(const TSlide& slide, std::int64_t holdMs) {
    AfterHold(slide.TrackA, holdMs);
    AfterHold(slide.TrackB, holdMs);
    // The hold is recorded against the slide SlideTransition saw last, so SlideHold must follow
    // it.
    if (timedSlide_ >= 0 && std::size_t(timedSlide_) < timing_.size())
        timing_[std::size_t(timedSlide_)].HoldMs = holdMs;
}

void TVideoSoundTimeline::Finish() {
    for (int track = 0; track < 2; ++track) {
        TSoundRec* o = current(track);
        // Only looping sounds are cut, and their End becomes the length that has played. Sounds
        // that do not loop keep their End.
        if (o && o->Loop) {
            o->Ended = true;
            o->End = o->Position;
            current_[track] = -1;
        }
    }
}
