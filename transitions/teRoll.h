#pragma once

#include "transitions/teTimed.h"

#include <QImage>

#include <vector>

// The shading of a roll `thickness` pixel lines thick: entries 0 .. thickness + 1, added to R, G
// and B of the roll's k-th line (k = 1 .. thickness). Darker at the rims (-110), brighter in the
// middle (up to +110), linear ramps between; entries 0 and thickness + 1 are 0.
std::vector<int> RollProfile(int thickness);

// "Roll": the old picture rolls up like a sheet of paper from one edge to the other, showing the
// new picture behind it; with Unroll the new picture unrolls over the old one. The roll is a band
// Size pixels thick showing the back of the rolled part (the picture mirrored), shaded like a
// cylinder with Use3D.
class TRollTransition : public TTimedTransitionEffect {
public:
    TRollTransition();

    QString ClassName() const override { return QStringLiteral("TRollTransition"); }
    QString Description() const override { return QStringLiteral("Roll"); }
    QString EditorClassName() const override { return QStringLiteral("TRollTransitionEditor"); }
    // The shading works on whole pairs of pixels of rows that are multiples of 8 pixels.
    int AlignedWidth(int Width) const override;
    bool NeedsWorkBitmap() const override { return true; }

    // The roll's thickness in pixels (default 60); 0 or less draws no roll.
    int Size() const { return size_; }
    void setSize(int Value) { size_ = Value; }
    // True (default): the new picture unrolls over the old one; a reversed run does the other.
    bool Unroll() const { return unroll_; }
    void setUnroll(bool Value) { unroll_ = Value; }
    // Shades the roll (default True).
    bool Use3D() const { return use3D_; }
    void setUse3D(bool Value) { use3D_ = Value; }

    // Whether the roll is shaded: Use3D on a processor with the blend routines (the screen is
    // always 32 bits deep).
    bool Is3D() const;
    bool IsUnrolling() const { return unroll_ != IsReversed(); }

    void Assign(const TTransitionEffect& Source) override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    // A rectangle of the area from a range along the roll's way (0 at the edge it starts from)
    // and the whole extent across it.
    QRect realRect(int from, int to) const;
    void shade(QImage& work, const QRect& roll, const QRect& within);

    int size_ = 60;
    bool unroll_ = true;
    bool use3D_ = true;

    // Run state, along the roll's way: the flat strip F and the roll R as [lo, hi).
    TTEEffectDirection direction_ = tedDown;
    int W_ = 0, H_ = 0;
    int length_ = 0; // the extent along the way
    int S_ = 0;
    bool unrolling_ = false;
    bool shaded_ = false;
    int fLo_ = 0, fHi_ = 0, rLo_ = 0, rHi_ = 0;
    std::vector<int> profile_;
    int profileFor_ = -1;
    QImage mirrored_;
};

void RegisterTeRollClasses();
