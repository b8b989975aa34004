#pragma once

#include "transitions/teTimed.h"

#include <QPoint>
#include <QRect>

// The way a picture travels in `direction`: each coordinate -1, 0 or 1 (Right is (1, 0), UpLeft
// is (-1, -1)); (0, 0) for In, Out and the directions that do not move.
QPoint SlideMotion(TTEEffectDirection direction);

// "Slide": the new picture moves or stretches in over the old one, or the old one moves or
// stretches out from over the new one, along one of ten directions.
//
// The direction is the direction of motion: the new picture enters at the opposite edge or
// corner. A straight run has one step per pixel row or column, a diagonal one max(W, H) steps,
// In and Out max(W, H) / 2. What the part next to the entry edge (the new picture) and the rest
// (the old one) show follows from SlideOut, ElasticDst and ElasticSrc; a reversed run inverts
// SlideOut and trades the two elastic flags.
//
// The effect draws straight onto the canvas. Moving parts are scrolled on the canvas so that
// only the entering strip is copied; when other windows cover the area they are redrawn whole
// from the pictures instead. Both ways give the same frames.
class TSlideTransition : public TTimedTransitionEffect {
public:
    TSlideTransition();

    QString ClassName() const override { return QStringLiteral("TSlideTransition"); }
    QString Description() const override { return QStringLiteral("Slide"); }
    QString EditorClassName() const override { return QStringLiteral("TSlideTransitionEditor"); }

    // The new picture is stretched into the part it has reached instead of moving in.
    bool ElasticDst() const { return elasticDst_; }
    void setElasticDst(bool value) { elasticDst_ = value; }
    // The old picture is squeezed into the part it still holds instead of staying put.
    bool ElasticSrc() const { return elasticSrc_; }
    void setElasticSrc(bool value) { elasticSrc_ = value; }
    // The old picture moves out and uncovers the new one where it lies.
    bool SlideOut() const { return slideOut_; }
    void setSlideOut(bool value) { slideOut_ = value; }

    // Copies the settings of another effect, and the three flags of another slide effect.
    void Assign(const TTransitionEffect& Source) override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    // What each picture does during a run.
    enum class NewPart { Moving, Elastic, Fixed };
    enum class OldPart { Fixed, Moving, Elastic };

    // Where things lie at one step: the part the new picture has reached (entry), the part the
    // old picture still holds (exit; empty when the old picture stays put), and where the moving
    // pictures' top-left corners are.
    struct Layout {
        QRect entry;
        QRect exit;
        QPoint newAt;
        QPoint oldAt;
    };
    Layout layoutAt(int step) const;
    void drawOldMoving(TTETransitionData& Data, const Layout& now, const Layout& before);
    void drawNew(TTETransitionData& Data, const Layout& now, const Layout& before);

    bool elasticDst_ = false;
    bool elasticSrc_ = false;
    bool slideOut_ = false;

    // The run's state, fixed by SetupFrames.
    TTEEffectDirection runDirection_ = tedDown;
    NewPart newPart_ = NewPart::Moving;
    OldPart oldPart_ = OldPart::Fixed;
    int width_ = 0;
    int height_ = 0;
    int totalSteps_ = 0;
    bool useSourceImage_ = false;
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeSlideClasses();
