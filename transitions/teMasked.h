#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// The smoothing constants of a level 1..6: a pixel that turns at pattern step k shows grey
// FirstGray at step k and loses GrayStep a step after that; after FadeSteps steps it is 0 (the
// new picture). LastGray is the grey of its last fading step.
struct TMaskSmoothing {
    int GrayStep = 0;
    int FadeSteps = 0;
    int FirstGray = 0;
    int LastGray = 0;
};
// All zero for a level outside 1..6 (no smoothing).
TMaskSmoothing MaskSmoothing(int level);

// The mask a masked effect paints on, with its current pen and brush: on a 1-bit mask black (a 0
// bit: the pixel shows the new picture), on a grey mask the grey level of the steps being painted.
// Effects paint with the raster kit through Ink().
class TMaskCanvas {
public:
    static TMaskCanvas bits(lvraster::BitMask& mask);
    static TMaskCanvas gray(QImage& mask, std::uint8_t level);

    const lvraster::Ink& Ink() const { return ink_; }
    // The 1-bit mask (null on a grey mask), for effects that set bits straight in its rows.
    lvraster::BitMask* Bits() const { return bits_; }
    QImage* Gray() const { return gray_; }
    std::uint8_t Level() const { return level_; }
    void setLevel(std::uint8_t level); // grey masks only
    int Width() const;
    int Height() const;

private:
    TMaskCanvas(lvraster::BitMask* bits, QImage* gray, std::uint8_t level, lvraster::Ink ink)
        : bits_(bits), gray_(gray), level_(level), ink_(ink) {}

    lvraster::BitMask* bits_;
    QImage* gray_;
    std::uint8_t level_;
    lvraster::Ink ink_;
};

// The base of the effects that work by painting a pattern into a mask (blocks, circle, diagonal,
// interlaced, radial, waterfall). An effect knows only its geometry: how many steps its pattern
// has (PrepareMask) and which pixels change in given steps (PaintMask). This class owns the masks
// and turns them into frames: without smoothing it copies the new picture into the work picture
// wherever the 1-bit mask is 0; with smoothing every pixel fades in over several steps through a
// grey mask. It also owns the Style / SubStyle choice (0 draws one at random, once per run, the
// same in both passes of a two-pass run) and the sub-style a reversed run draws.
//
// Writing an effect: set the style count in the constructor (setStyleCount), answer
// SubStyleCount and ReversedSubStyle for its styles, PrepareMask and PaintMask, and the switches
// (UsesPreviousMask, ClearsMaskEachFrame, InvertsMask, UsesTwoSmoothMasks, IsSmoothing) where they
// differ. The switches may depend on the effective style; they are read once per pass.
class TMaskedTransition : public TTimedTransitionEffect {
public:
    TMaskedTransition();

    QString ClassName() const override { return QStringLiteral("TMaskedTransition"); }
    QString EditorClassName() const override { return QStringLiteral("TMaskedTransitionEditor"); }
    // Masks are whole bytes of 8 pixels (grey) or words of 32 (1-bit): the pictures match them.
    int AlignedWidth(int Width) const override;
    bool AllowsControlRendering() const override { return false; }
    bool NeedsWorkBitmap() const override { return true; }
    // Without smoothing the new pixels are copied over the old picture itself; the smoothing blend
    // reads the old picture, so it needs a work picture of its own.
    bool WorkBitmapMayBeSource() const override { return !IsSmoothing(); }

    // ---- Published by the effects that use them ----
    // 0 (a random style) .. StyleCount; default 1. A value that is not new or above StyleCount
    // is ignored; a new style resets SubStyle to 1 (to 0, random, with style 0).
    int Style() const { return style_; }
    void setStyle(int Value);
    // 0 (random) .. SubStyleCount(Style); default 1. Other values are ignored.
    int SubStyle() const { return subStyle_; }
    void setSubStyle(int Value);
    // 0 (no smoothing) .. 6; default 0. Other values are ignored.
    int SmoothingLevel() const { return smoothingLevel_; }
    void setSmoothingLevel(int Value);
    int StyleCount() const { return styleCount_; }

    // Style, or the style drawn for this run (drawn at the first call of a run).
    int EffectiveStyle() const;
    // SubStyle, or the sub-style drawn for this run; a reversed run gets ReversedSubStyle of it.
    int EffectiveSubStyle() const;

    virtual int ReversedSubStyle(int Style, int SubStyle) const;
    virtual int SubStyleCount(int Style) const;
    virtual bool UsesPreviousMask() const { return false; }
    virtual bool ClearsMaskEachFrame() const { return false; }
    virtual bool InvertsMask() const { return false; }
    virtual bool UsesTwoSmoothMasks() const { return false; }
    // SmoothingLevel is not 0 (the processor's blend is always there, the screen is 32 bits deep).
    virtual bool IsSmoothing() const;

    // Copies the settings of another effect, and Style, SubStyle and SmoothingLevel (through their
    // setters) of another masked effect.
    void Assign(const TTransitionEffect& Source) override;

    // The pattern's step count of the running pass (0 outside a run).
    int MaskSteps() const { return maskSteps_; }

protected:
    void setStyleCount(int count) { styleCount_ = count; }

    // The number of steps of the pattern for the effective style and the area (Data.Width x
    // Data.Height); 0 or less ends the run quietly.
    virtual int PrepareMask(TTETransitionData& Data) = 0;
    // For the steps PreviousStep + 1 .. Step (StepDelta of them; TotalSteps is the pattern's step
    // count): when Paint is set, paint every pixel those steps change onto Mask with its ink. In
    // any case set UpdateRect to cover what they change (it starts as the whole area), optionally
    // ExcludedRect to a part of it they leave alone, and, when MarkDirty is set and the effect
    // works with DirtyRects, add the changed rectangles there.
    virtual void PaintMask(TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps, int PreviousStep,
                           TTETransitionData& Data, bool Paint, bool MarkDirty) = 0;

    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;
    void DoExecute(TTETransitionData& Data) override;

    // The frame of a 1-bit or grey mask: PaintMask, then (unless PaintOnly) the inversion, the
    // previous-mask step and the masked copy over the changed area, all with FlushFrames set;
    // without FlushFrames the effect draws straight onto the canvas and nothing is copied.
    void MaskFrame(TTETransitionData& Data, TMaskCanvas& Mask, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep, bool PaintOnly, bool Paint, bool MarkDirty);

    // The 1-bit mask of the running pass (empty in smoothed runs and outside a run).
    lvraster::BitMask& RunBitMask() { return mask_; }

    // True while a smoothed frame paints a grey step whose PreviousStep is painted next, in the
    // same frame and before anything reads the mask: whatever PaintMask paints for PreviousStep
    // will cover its pixels, so an effect may leave that shape out of this step's painting.
    bool PreviousStepPaintedNext() const { return previousPaintedNext_; }

    // True while a smoothed frame paints on one inverted grey mask and has not filled the previous
    // update rectangle with 0 (as a frame that skips more steps than a pixel takes to fade does
    // first): every pixel that earlier frames left at 255 still holds 255.
    bool GrayMaskKeptSinceLastFrame() const { return grayMaskKept_; }

    // The parts of the frame's changed area, each widened to `unit` pixels: the dirty rectangles
    // when there are two or more, else UpdateRect minus ExcludedRect.
    std::vector<QRect> ChangedParts(int unit) const;

private:
    struct Switches {
        bool smoothing = false;
        bool previousMask = false;
        bool clearsEachFrame = false;
        bool inverts = false;
        bool twoSmoothMasks = false;
    };

    void smoothedFrame(TTETransitionData& Data, int Step, int StepDelta, int PreviousStep);
    void paintGray(TTETransitionData& Data, int lastStep, int steps, int gray);
    void forgetRandomChoice();

    std::uint16_t style_ = 1;
    std::uint16_t subStyle_ = 1;
    mutable std::uint16_t chosenStyle_ = 0;    // drawn for this run; 0 while none is drawn
    mutable std::uint16_t chosenSubStyle_ = 0; // stored as drawn, before any reversal
    std::uint16_t smoothingLevel_ = 0;
    std::uint16_t styleCount_ = 1;

    Switches run_;
    lvraster::BitMask mask_;
    lvraster::BitMask previousMask_;
    QImage grayMask_;
    QImage secondGrayMask_;
    int maskSteps_ = 0;
    TMaskSmoothing smooth_;
    bool previousPaintedNext_ = false;
    bool grayMaskKept_ = false;
};
