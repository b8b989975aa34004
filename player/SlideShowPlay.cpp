// TSlideShow::Play: the one entry the designer and the automation server use to play a show.

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/Settings.h"
#include "player/SlidePrep.h"
#include "player/Sound.h"
#include "transitions/FrameMemory.h"

#include <QGuiApplication>

namespace {

// The sound library's buffer for the player, in milliseconds.
constexpr int kPlayerSoundBufferMs = 800;
// A screen saver never waits for a key: such slides stay this long.
constexpr int kScreenSaverSlideMs = 5000;

// Whatever happens in the window, the sound library is closed and the show stops playing; the
// pictures and transitions of the run leave no memory behind in the program that played it.
struct PlayCleanup {
    TSlideShow& show;
    ~PlayCleanup() {
        CloseSoundSystem();
        show.SetPlaying(false);
        lvraster::giveBackJobMemory();
    }
};

} // namespace

int TSlideShow::Play(int StartIndex, bool NoLoop, bool Windowed, bool ScreenSaver, int /*Spare*/,
                     TShowArchive* Archive, const TPlayerServices* Services) {
    const TPlayerServices services = Services ? *Services : TPlayerServices{};
    if (services.CloseAuditWindow)
        services.CloseAuditWindow();
    NumberSlides();
    for (int i = 0; i < Slides().Count(); ++i) {
        TSlide* slide = Slides().Slide(i);
        slide->PlayState = TPlayState::NotMeasured;
        slide->PlayedLate = false;
        slide->PlayTime = 0;
        slide->PlayCount = 0;
    }

    PlayCleanup cleanup{*this};
    TSlidePrepForm form({.StartIndex = StartIndex,
                         .RepeatQueue = false,
                         .Archive = Archive,
                         .ScreenSaver = ScreenSaver,
                         .Windowed = Windowed,
                         .PlaySize = CurrentSize},
                        QList<TSlideShow*>{this}, services);
    form.LoopShow = (NoLoop ? false : Loop) || ScreenSaver;
    if (ScreenSaver) {
        const TSettings ownSettings;
        ReadScreenSaverSettings(services.Settings ? *services.Settings : ownSettings);
    } else {
        Silent = false;
    }
    if (!Silent) {
        // The library is part of the program: nothing is looked for beside it or the show.
        if (LoadSoundLibrary(true))
            InitSoundSystem(kPlayerSoundBufferMs);
    }
    if (ScreenSaver) {
        for (int i = 0; i < Slides().Count(); ++i) {
            TSlide* slide = Slides().Slide(i);
            if (Silent) {
                slide->TrackA.Play_Sound = false;
                slide->TrackB.Play_Sound = false;
            }
            if (slide->Duration == sdEnterPressed) {
                slide->Duration = sdTimeElapsed;
                slide->Additional_Time = kScreenSaverSlideMs;
            }
        }
    }
    SetPlaying(true);
    form.HideCursor = HideMouseCursor && !KeepCursorVisible;
    form.ShowModal();
    return form.ReturnIndex;
}
