#pragma once

#include "transitions/teMasked.h"

#include <QRect>

// The diagonal effect: the new picture sweeps in along one-pixel diagonal lines, from one corner
// (style 1) or from two opposite corners at once (style 2).
//
// Diagonals are numbered 1 .. W + H - 1. Diagonal k of the first family holds the pixels with
// x + y = k - 1 (from the top-left corner to the bottom-right one); diagonal k of the second family
// the pixels with x - y = k - H (from the bottom-left corner to the top-right one). The pattern
// has one step per diagonal.
class TDiagonalTransition : public TMaskedTransition {
public:
    TDiagonalTransition();

    QString ClassName() const override { return QStringLiteral("TDiagonalTransition"); }
    QString Description() const override { return QStringLiteral("Diagonal"); }
    int SubStyleCount(int Style) const override { return Style == 0 ? 0 : 4; }
    int ReversedSubStyle(int Style, int SubStyle) const override;
    // Only the single sweep fades; two sweeps meeting always turn pixels at once.
    bool IsSmoothing() const override { return EffectiveStyle() == 1 && TMaskedTransition::IsSmoothing(); }
    bool ClearsMaskEachFrame() const override { return SmoothingLevel() == 0; }

    enum class Family { First, Second };
    // The end points of diagonal k (both inside the W x H area) and its bounding rectangle.
    static QPoint DiagonalStart(Family f, int k, int W, int H);
    static QPoint DiagonalEnd(Family f, int k, int W, int H);
    static QRect DiagonalBounds(Family f, int k, int W, int H);

protected:
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;

private:
    // Paints the `count` diagonals last - count + 1 .. last of a family and adds what they cover
    // to the update rectangle and, with MarkDirty, to the dirty list.
    void paintDiagonals(TMaskCanvas& Mask, Family f, int last, int count, int W, int H, bool Paint,
                        bool MarkDirty);
    // The two sweeps of style 2 over the pattern steps PreviousStep + 1 .. Step.
    void paintTwoSweeps(TMaskCanvas& Mask, Family f, int Step, int StepDelta, int N, int W, int H, bool Paint,
                        bool MarkDirty);
};

void RegisterTeDiagonClasses();
