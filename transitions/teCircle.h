#pragma once

#include "transitions/teMasked.h"

#include <QPoint>
#include <QRect>

#include <utility>
#include <vector>

// The circle effect's geometry as pure functions, shared by the effect and its tests.

// The point the disc grows from or shrinks toward, on a W x H area: the centre (style 1), a
// corner (style 2) or the middle of a side (style 3).
QPoint CircleCentre(int style, int subStyle, int W, int H);
// Whether the sub-style shrinks the disc (style 1 sub-style 2, styles 2 and 3 sub-styles 5..8).
bool CircleShrinks(int style, int subStyle);
// The pattern's steps: the distance from the point to the farthest corner, rounded, plus one,
// measured with the half sizes in whole pixels (W div 2, H div 2).
int CircleSteps(int style, int subStyle, int W, int H);
// The square whose inscribed disc has radius r about P.
QRect CircleDisc(QPoint P, int r);
// The square inside disc r shrunk by one pixel (empty for small r): pixels that a disc of
// radius r holds whole.
QRect CircleInner(QPoint P, int r);

// "Circle": the new picture shows inside a disc that grows from a point (the centre, a corner or
// the middle of a side) until it covers the area, or outside a disc that shrinks toward it. Each
// step changes the radius by one pixel.
class TCircleTransition : public TMaskedTransition {
public:
    TCircleTransition();

    QString ClassName() const override { return QStringLiteral("TCircleTransition"); }
    QString Description() const override { return QStringLiteral("Circle"); }

    int SubStyleCount(int Style) const override;
    int ReversedSubStyle(int Style, int SubStyle) const override;
    bool UsesPreviousMask() const override { return true; }
    bool InvertsMask() const override;
    bool UsesTwoSmoothMasks() const override { return !InvertsMask(); }

protected:
    int PrepareMask(TTETransitionData& Data) override;
    void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                   TTETransitionData& Data, bool Paint, bool MarkDirty) override;

private:
    // The rows 0 .. rows - 1 of disc `radius` about `centre`: row top + i spans x0 .. x1 - 1 of
    // spans[i] (none when x0 >= x1), the rows above and below none.
    struct DiscRows {
        QPoint centre;
        int radius = -1;
        int rows = 0;
        int top = 0;
        std::vector<std::pair<int, int>> spans;
        std::pair<int, int> span(int y) const {
            const int i = y - top;
            return i >= 0 && i < static_cast<int>(spans.size()) ? spans[static_cast<std::size_t>(i)]
                                                                : std::pair{0, 0};
        }
    };
    // The rows of a disc, worked out once for the frames that paint it again (per run: the two
    // discs asked for last).
    const DiscRows& discRows(QPoint P, int r, int rows);
    // The pixels of `disc` (outside `hole`, when given) with `ink`.
    static void paintDisc(const lvraster::Ink& ink, const DiscRows& disc, const DiscRows* hole);
    // Adds to DirtyRects rectangles inside `area` that cover the pixels of `outer` outside `inner`.
    void markRingBands(const DiscRows& outer, const DiscRows& inner, const QRect& area);

    DiscRows discs_[2];
    int nextDisc_ = 0;
};

void RegisterTeCircleClasses();
