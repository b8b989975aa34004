// The window's side of the two sound tracks: starting and adjusting them at each slide change,
// finding where they stand when the show starts or jumps, and the end and sync callbacks that
// move the show on.

#include "player/SlidePrep.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "player/ShowArchive.h"
#include "player/SlideTiming.h"
#include "player/Sound.h"
#include "player/TrackStarts.h"

namespace {

// A fade up starts just above silence: volume 0 would close the track.
constexpr int kFadeUpStartVolume = 4;
constexpr int kFullVolume = 255;

// The track a slide waits for never loops: a looping track would never end the slide.
bool mayLoop(const TSlide& slide, const TSlideSound& setting) {
    if (slide.Duration == sdForeSoundEnded && setting.TrackNumber == 0)
        return false;
    if (slide.Duration == sdBackSoundEnded && setting.TrackNumber == 1)
        return false;
    return setting.Loop;
}

} // namespace

bool TSlidePrepForm::ManageSound(TSlide& Slide, bool Paused, int Tracks) {
    bool started = true;
    if (Tracks & TrackA)
        started = StartTrack(ForeSound, Slide, Slide.TrackA, Paused) && started;
    if (Tracks & TrackB)
        started = StartTrack(BackSound, Slide, Slide.TrackB, Paused) && started;
    return started;
}

// Starts the setting's file on this slide (replacing the track before it), or lets the running
// track go on with the slide's looping; then brings its volume to the slide's, fading when asked.
bool TSlidePrepForm::StartTrack(QPointer<TSound>& Var, TSlide& Slide, TSlideSound& Setting, bool Paused) {
    bool result = true;
    if (Setting.Play_Sound) {
        if (Var) {
            // The old track says it has ended (its callback clears the variable); one without a
            // callback is freed here.
            Var->Close(false);
            if (Var)
                FreeTrack(Var);
        }
        if (Archive_)
            Archive_->ExtractTrack(Setting);
        TSound* track = new TSound(Setting.FileName, Setting.TrackNumber);
        Var = track;
        track->Looping = mayLoop(Slide, Setting);
        const int volume = Setting.FadeOption == foFadeUp     ? kFadeUpStartVolume
                           : Setting.FadeOption == foFadeDown ? kFullVolume
                                                              : Setting.Volume;
        track->EndCallback = [this](TSound* sound) { SoundEnded(sound); };
        if (!track->Play(volume, Setting.StartPoint, Paused, Setting.StopPoint)) {
            FreeTrack(Var);
            result = false;
        }
    } else if (Var) {
        // A continuing track may stop looping here, never start to.
        Var->SetLoop(Var->Looping && mayLoop(Slide, Setting));
    }
    if (Var && !Paused) {
        if (Setting.FadeOption == foFadeUp || Setting.FadeOption == foFadeDown)
            Var->Fade(Setting.FadeTime, Setting.Volume);
        else
            Var->SetVolume(Setting.Volume);
    }
    return result;
}

// Where the tracks stand when slide Index comes next: each track that would still be playing
// there starts at the position it would have reached.
void TSlidePrepForm::StartSounds(int Index) {
    StopSounds();
    if (!currentShow_)
        return;
    std::unique_ptr<TSound> candidates[2];
    const TrackStarts starts =
        planTrackStarts(*currentShow_, Index, [&](int, std::uint8_t track, const QString& fileName) {
            auto sound = std::make_unique<TSound>(fileName, track);
            const int length = sound->Open() ? sound->StopMs : 0;
            candidates[track & 1] = std::move(sound);
            return length;
        });
    const auto start = [this](QPointer<TSound>& Var, std::unique_ptr<TSound> candidate,
                              const TrackStart& plan) {
        if (!plan.Play || !candidate)
            return;
        Var = candidate.release();
        Var->EndCallback = [this](TSound* sound) { SoundEnded(sound); };
        if (!Var->Play(plan.Volume, plan.PositionMs, false, plan.StopPoint))
            FreeTrack(Var);
    };
    start(ForeSound, std::move(candidates[0]), starts.A);
    start(BackSound, std::move(candidates[1]), starts.B);
}

// A track's end callback: a slide waiting for this track moves on (after its own time for an
// end rule, at once for a sync rule whose track ended first). A slide waiting for the other
// track is not touched.
void TSlidePrepForm::SoundEnded(TSound* Sound) {
    Sound->Close(false);
    const TSlide* P = slideAt(shownIndex_);
    const bool foreTrack = Sound->TrackNumber == 0;
    if (P) {
        const bool waits = foreTrack ? (P->Duration == sdForeSoundEnded || P->Duration == sdForeSoundSync)
                                     : (P->Duration == sdBackSoundEnded || P->Duration == sdBackSoundSync);
        if (waits) {
            const bool sync = P->Duration == sdForeSoundSync || P->Duration == sdBackSoundSync;
            RemainingMs_ = sync ? 0 : P->Additional_Time;
            SlideTimer_->SetInterval(SlideTimerInterval(RemainingMs_));
            SlideTimer_->SetEnabled(true);
        }
    }
    QPointer<TSound>& var = foreTrack ? ForeSound : BackSound;
    if (var == Sound)
        var = nullptr;
    Sound->PostRelease();
}

// The sync position of the slide on screen was reached: the next slide comes at once.
void TSlidePrepForm::SoundSyncReached(TSound*) {
    // Cleared first: the slide change that follows sets the next slide's own time.
    RemainingMs_ = 0;
    SlideTimerTimer();
}

void TSlidePrepForm::StopSounds() {
    FreeTrack(ForeSound);
    FreeTrack(BackSound);
}

// Frees a track quietly (no end callback). The track may be the one whose message is being
// handled (a sync callback that moved the show on), so it goes after the current message.
void TSlidePrepForm::FreeTrack(QPointer<TSound>& Var) {
    if (TSound* track = Var.data()) {
        Var = nullptr;
        track->Close(true);
        track->deleteLater();
    }
}

// A watch of the slide that is leaving must not cut the next one short.
void TSlidePrepForm::cancelSyncWatches() {
    for (TSound* track : {ForeSound.data(), BackSound.data()})
        if (track)
            track->SyncAt(0, nullptr);
}
