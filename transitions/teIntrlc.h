#pragma once

#include "transitions/teMasked.h"

#include <QRect>

// The interlaced effect: the new picture comes in one-pixel rows or columns in interleaved orders
// (style 1, ten sub-styles), or as concentric rectangle outlines closing in from the border while
// others grow out from the middle (style 2).
class TInterlacedTransition : public TMaskedTransition {
public:
    TInterlacedTransition();

    QString ClassName() const override { return QStringLiteral("TInterlacedTransition"); }
    QString Description() const override { return QStringLiteral("Interlaced"); }
    int SubStyleCount(int Style) const override;
    int ReversedSubStyle(int Style, int SubStyle) const override;
    bool ClearsMaskEachFrame() const override { return EffectiveStyle() == 2; }

    // Line j (1-based) of a style 1 sub-style's order over S lines (rows or columns): every line
    // 0 .. S - 1 comes exactly once in j = 1 .. S.
    static int LineOfStep(int SubStyle, int j, int S);
    // Whether a style 1 sub-style works on rows (else on columns).
    static bool WorksOnRows(int SubStyle);
    // The inset of outline m (0-based) of style 2 on an area whose shorter side is `shorter`:
    // even m close in from the border, odd m grow out from the middle. -1 when there is none.
    static int OutlineInset(int m, int shorter);

protected:
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;

private:
    // Lines j = first .. last of a style 1 order; outlines m = first .. last of style 2.
    void paintLines(TMaskCanvas& Mask, int sub, int first, int last, int W, int H, bool Paint);
    void paintOutlines(TMaskCanvas& Mask, int first, int last, int W, int H, bool Paint);
};

void RegisterTeIntrlcClasses();
