#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

// The zoom source rectangle Z of a picture: ZoomWidth wide from ZoomOrigin, as high as the
// picture's aspect ratio (held as a 32-bit float) makes that width, truncated. The values come
// from show files, so Z is kept inside the picture: at least 1 x 1, no larger than the picture,
// moved in where it reaches out. A picture without pixels gives an empty rectangle.
QRect ZoomSourceRect(QSize picture, int zoomWidth, QPoint zoomOrigin);

// The part of the picture each step shows, step 1 first; the last one is Z. Every edge starts at
// the picture's edge and moves towards Z's at its own speed so that all four arrive together,
// the farthest one pixel a step (distances and speeds are 32-bit floats, rounded half to even).
// When Z is the whole picture the zoom has the one step Z.
std::vector<QRect> ZoomStepRects(QSize picture, const QRect& Z);

// "Zoom": a shrinking part of Picture is stretched into ZoomRectangle of the area, frame by frame,
// until the part is the zoom rectangle Z. The rest of the area and ExcludedRegion keep the look
// the run started with. The run's last picture is the fully zoomed one (not the control's new
// look): it is drawn into Destination before the first frame, so that it is also the frame handed
// out last off screen.
class TZoomTransition : public TTimedTransitionEffect {
public:
    // Set by the caller before the run.
    int ZoomWidth = 0;                                    // Z's width in picture pixels
    QPoint ZoomOrigin;                                    // Z's top-left corner in the picture
    QRect ZoomRectangle = lvraster::ltrb(-1, -1, -1, -1); // where in the area the picture is drawn
    QRegion ExcludedRegion;                               // never drawn (captions, say)
    QImage Picture;                                       // the picture to zoom into

    QString ClassName() const override { return QStringLiteral("TZoomTransition"); }
    QString Description() const override { return QStringLiteral("Zoom"); }
    bool AllowsControlRendering() const override { return false; }
    bool NeedsSourceImage() const override { return false; }
    bool SupportsTwoPasses() const override { return false; }

protected:
    // Throws std::runtime_error without a picture or a target rectangle.
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    void drawStep(QImage& target, int step) const;

    QImage picture_; // Picture as RGB32
    std::vector<QRect> steps_;
    lvraster::Clip clip_; // ZoomRectangle without ExcludedRegion, inside the area
    QRect drawn_;         // ZoomRectangle inside the area
    bool setUp_ = false;
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeZoomClasses();
