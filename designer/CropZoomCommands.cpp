// The main window's commands on the part of a picture a slide shows: cropping the selected
// slide's picture, and the zoom of a spacer into the picture of the slide before it.

#include "designer/SlideshowDesign.h"

#include "designer/CropImageForm.h"
#include "designer/ZoomForm.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>

void TSlideshowDesignForm::connectCropZoomCommands() {
    for (const char* name : {"CropImage1", "CropImage2"})
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this,
                &TSlideshowDesignForm::CropImage1Click);
    for (const char* name : {"Zoom1", "Zoom2"})
        connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, this,
                &TSlideshowDesignForm::Zoom1Click);
}

bool TSlideshowDesignForm::ZoomAllowed() const {
    if (!Show || selectedCount() != 1)
        return false;
    const int first = ImageListBox->FirstSelected();
    const TSlide* slide = Show->Slides().Slide(first);
    const TSlide* previous = first > 0 ? Show->Slides().Slide(first - 1) : nullptr;
    return slide && slide->Spacer && previous && !previous->FileName.isEmpty();
}

void TSlideshowDesignForm::CropImage1Click() {
    if (!Show)
        return;
    TSlide* slide = Show->Slides().Slide(ImageListBox->FirstSelected());
    if (!slide || slide->FileName.isEmpty())
        return;
    TRect crop;
    if (CropSlidePicture(this, *slide, crop)) {
        slide->PictureCrop = crop;
        Show->Modified = true;
    }
    UpdateControlStates();
}

// The dialog writes the spacer itself; the pages then show its new transition and time.
void TSlideshowDesignForm::Zoom1Click() {
    if (!ZoomAllowed())
        return;
    const int first = ImageListBox->FirstSelected();
    TSlide* spacer = Show->Slides().Slide(first);
    const TSlide* preceding = Show->Slides().Slide(first - 1);
    const bool ok = EditSpacerZoom(this, *preceding, *spacer, services_.Settings);
    Show->Modified = Show->Modified || ok;
    ImageListBox->viewport()->update();
    ImageListBoxClick();
}
