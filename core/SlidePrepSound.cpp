// The window's side of the two sound tracks: starting and adjusting them at each slide change,
// and the end and sync callbacks that move the show on.

#include "core/SlidePrep.h"

#include "core/Slide.h"
#include "core/SlideList.h"
#include "core/SlideTiming.h"
#include "core/Sound.h"

bool TSlidePrepForm::ManageSound(TSlide&, bool, int) {
    return true;
}

bool TSlidePrepForm::StartTrack(QPointer<TSound>&, TSlide&, TSlideSound&) {
    return false;
}

void TSlidePrepForm::StartSounds(int) {
    StopSounds();
}

// A track's end callback: a slide waiting for this track moves on (after its own time for an
// end rule, at once for a sync rule whose track ended first).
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
    if (foreTrack)
        ForeSound = nullptr;
    else
        BackSound = nullptr;
    Sound->PostRelease();
}

void TSlidePrepForm::SoundSyncReached(TSound*) {
    SlideTimerTimer();
    RemainingMs_ = 0;
}

void TSlidePrepForm::StopSounds() {
    FreeTrack(ForeSound);
    FreeTrack(BackSound);
}

void TSlidePrepForm::FreeTrack(QPointer<TSound>& Var) {
    delete Var.data();
    Var = nullptr;
}

void TSlidePrepForm::cancelSyncWatches() {}
