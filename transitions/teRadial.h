#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teMasked.h"

#include <QPoint>

#include <array>
#include <vector>

// The rectangle the blades' ends travel along: one pixel outside the area, whose width and height
// are first made odd (w and h; an even size gains a pixel) so that the area has a middle pixel,
// (cx, cy). Its positions are numbered clockwise from the top-left corner C1 = (-1, -1), which is
// position 1; C2 = (w, -1) is Q2, C3 = (w, h) is Q3, C4 = (-1, h) is Q4, and after position P
// (the point just below C1) position 1 comes again.
struct TRadialOutline {
    int w = 0, h = 0;
    int cx = 0, cy = 0;
    int Q2 = 0, Q3 = 0, Q4 = 0;
    int P = 0;

    static TRadialOutline of(int Width, int Height);
    // Any position, brought into 1 .. P.
    int wrap(int k) const;
    // The point of position k (wrapped first).
    QPoint point(int k) const;
    // The corners C1 .. C4.
    QPoint corner(int i) const;
    // The position of corner C1 .. C4 (1, Q2, Q3, Q4).
    int cornerPosition(int i) const;
};

// One blade: a ray that turns about its centre, its end moving one position a step. A forward
// blade's step s ends at position s + Base; a backward blade uncovers first what its forward
// twin uncovers last. Lead makes a blade start that many steps into its sweep (the second blade
// of a parallel pair).
struct TRadialBlade {
    QPoint Centre;
    int Base = 0;
    // The steps of the blade's sweep: P for a blade in the middle of the area (its sweep is a
    // full turn, so backward steps wrap around), the edge's or corners' share for the others.
    int Range = 0;
    bool Turns = false; // in the middle of the area
    bool Backward = false;
    int Lead = 0;

    // The end position of the wedge that paints the blade's steps Step - Count + 1 .. Step.
    int endPosition(int Step, int Count, const TRadialOutline& outline) const;
};

// "Radial": the new picture is uncovered by one, two or four rays turning about a centre like
// clock hands. Styles: 1 one blade in the middle, 2 two blades, 3 four blades, 4 one blade on the
// middle of an edge, 5 two blades there, 6 one blade in a corner, 7 two blades there; the
// sub-styles choose where the blades start and which way they turn. With smoothing every pixel
// fades in over several steps, the previous frame's greys kept on a second grey mask.
class TRadialTransition : public TMaskedTransition {
public:
    TRadialTransition() { setStyleCount(7); }

    QString ClassName() const override { return QStringLiteral("TRadialTransition"); }
    QString Description() const override { return QStringLiteral("Radial"); }

    // Style 0: 0; styles 5 and 7: 16; the others 8.
    int SubStyleCount(int Style) const override;
    // Odd and even sub-styles trade places: 1 and 2, 3 and 4, ... 15 and 16.
    int ReversedSubStyle(int Style, int SubStyle) const override;
    bool UsesTwoSmoothMasks() const override { return true; }
    // Without smoothing each frame paints only the rays of its own steps.
    bool ClearsMaskEachFrame() const override { return !IsSmoothing(); }

    // The blades of a style and sub-style over `outline`, for a run of N steps. In the two-blade
    // styles without smoothing the blades take turns step by step (see PaintMask).
    static std::vector<TRadialBlade> Blades(int Style, int SubStyle, bool Smoothing, int N,
                                            const TRadialOutline& outline);
    // The pattern's step count of a style and sub-style.
    static int PatternSteps(int Style, int SubStyle, bool Smoothing, const TRadialOutline& outline);
    // The corners C1 .. C4 a wedge may take into its outline: those away from a blade centre that
    // lies on an edge or in a corner (a corner in line with the centre adds nothing).
    static std::array<bool, 4> AllowedCorners(int Style, int SubStyle);

protected:
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;

private:
    // Paints (when Paint) the blade's steps Step - Count + 1 .. Step: a ray for one step, else the
    // wedge between the first and the last ray; adds its bounds to UpdateRect and, with
    // MarkDirty, to the dirty list.
    void wedge(TMaskCanvas& Mask, const TRadialBlade& blade, int Step, int Count, bool Paint, bool MarkDirty);

    TRadialOutline outline_;
    std::array<bool, 4> corners_{};
    std::vector<TRadialBlade> blades_;
    bool takeTurns_ = false;
    lvraster::Clip clip_;
    std::vector<QRect> bands_; // kept between wedges to save allocations
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeRadialClasses();
