// The main window's sound timing commands: the sound pages' "Start/Stop" buttons, which choose
// the part of a track's file that plays, and the Distribute commands, which spread a track's
// playing time over the selected slides.

#include "designer/SlideshowDesign.h"

#include "designer/DistSoundTimeForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SoundStartForm.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "widgets/ListDrawGrid.h"

#include <QAbstractButton>
#include <QAction>

void TSlideshowDesignForm::connectSoundTimingCommands() {
    for (const char* name : {"btnSetForegroundStart", "btnSetBackgroundStart"}) {
        auto* button = PageControl1->findChild<QAbstractButton*>(QLatin1String(name));
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { btnSetForegroundStartClick(button); });
    }
    for (const char* name : {"DistributeForeSound1", "DistributeForeSound2"})
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this,
                &TSlideshowDesignForm::DistributeForeSound1Click);
    for (const char* name : {"DistributeBackSound1", "DistributeBackSound2"})
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this,
                &TSlideshowDesignForm::DistributeBackSound1Click);
}

void TSlideshowDesignForm::btnSetForegroundStartClick(const QObject* Sender) {
    if (!Show || !Sender)
        return;
    TSlide* slide = Show->Slides().Slide(ImageListBox->FirstSelected());
    if (!slide)
        return;
    TSlideSound& track = Sender->property("Tag").toInt() == 0 ? slide->TrackA : slide->TrackB;
    if (SelectSoundStart(this, track))
        Show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::DistributeSound(int Track) {
    if (!Show)
        return;
    const TSlideList& slides = Show->Slides();
    const int first = ImageListBox->FirstSelected();
    TSlide* slide = slides.Slide(first);
    if (!slide)
        return;
    int last = first;
    while (last + 1 < slides.Count() && ImageListBox->IsSelected(last + 1))
        ++last;
    // The time is spread over two slides at least: the last one always waits for the sound.
    if (last == first)
        return;
    TSlideSound& track = Track == 0 ? slide->TrackA : slide->TrackB;
    if (DistributeSoundTime(this, *Show, first, last, track, services_.Settings)) {
        // The dialog wrote the slides; the grid and the pages show their new times.
        ImageListBox->viewport()->update();
        ImageListBoxClick();
    }
}
