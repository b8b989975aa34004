#include "transitions/teMasked.h"

#include "base/Random.h"
#include "transitions/teMskWk.h"
#include "transitions/teRender.h"

#include <algorithm>
#include <utility>

namespace {

// Units of the mask routines: copies and blends work on whole mask bytes (8 pixels), the
// previous-mask step on whole 32-bit words.
constexpr int kCopyUnit = 8;
constexpr int kWordUnit = 32;

QImage newGrayMask(int width, int height) {
    QImage mask = lvraster::recycledImage(width, height, QImage::Format_Grayscale8);
    if (mask.isNull())
        throw ETransitionEffectError(
            QStringLiteral("Not enough memory for a mask of %1 x %2 pixels").arg(width).arg(height));
    mask.fill(255);
    return mask;
}

} // namespace

TMaskSmoothing MaskSmoothing(int level) {
    static constexpr int kGrayStep[] = {31, 16, 8, 4, 3, 2};
    TMaskSmoothing s;
    if (level < 1 || level > 6)
        return s;
    s.GrayStep = kGrayStep[level - 1];
    s.FadeSteps = 255 / s.GrayStep;
    const int span = (s.FadeSteps - 1) * s.GrayStep;
    s.FirstGray = 254 - (254 - span) / 2;
    s.LastGray = s.FirstGray - span;
    return s;
}

// ---- TMaskCanvas ---------------------------------------------------------------------------------

TMaskCanvas TMaskCanvas::bits(lvraster::BitMask& mask) {
    return TMaskCanvas(&mask, nullptr, 0, lvraster::Ink::bits(mask, false));
}

TMaskCanvas TMaskCanvas::gray(QImage& mask, std::uint8_t level) {
    return TMaskCanvas(nullptr, &mask, level, lvraster::Ink::gray(mask, level));
}

void TMaskCanvas::setLevel(std::uint8_t level) {
    if (!gray_ || level == level_)
        return;
    level_ = level;
    ink_ = lvraster::Ink::gray(*gray_, level);
}

int TMaskCanvas::Width() const {
    return bits_ ? bits_->width() : gray_->width();
}

int TMaskCanvas::Height() const {
    return bits_ ? bits_->height() : gray_->height();
}

// ---- Settings ------------------------------------------------------------------------------------

TMaskedTransition::TMaskedTransition() = default;

int TMaskedTransition::AlignedWidth(int Width) const {
    if (Width <= 0)
        return Width;
    const int unit = IsSmoothing() ? 8 : 32;
    return ((Width - 1) / unit + 1) * unit;
}

void TMaskedTransition::setStyle(int Value) {
    if (Value == style_ || Value < 0 || Value > styleCount_)
        return;
    style_ = static_cast<std::uint16_t>(Value);
    setSubStyle(Value == 0 ? 0 : 1);
}

void TMaskedTransition::setSubStyle(int Value) {
    if (Value == subStyle_ || Value < 0 || Value > SubStyleCount(style_))
        return;
    subStyle_ = static_cast<std::uint16_t>(Value);
}

void TMaskedTransition::setSmoothingLevel(int Value) {
    if (Value < 0 || Value > 6)
        return;
    smoothingLevel_ = static_cast<std::uint16_t>(Value);
}

int TMaskedTransition::EffectiveStyle() const {
    if (style_ != 0)
        return style_;
    if (chosenStyle_ == 0)
        chosenStyle_ = static_cast<std::uint16_t>(lvrandom::Random(styleCount_) + 1);
    return chosenStyle_;
}

int TMaskedTransition::EffectiveSubStyle() const {
    int sub = subStyle_;
    if (sub == 0) {
        if (chosenSubStyle_ == 0)
            chosenSubStyle_ =
                static_cast<std::uint16_t>(lvrandom::Random(SubStyleCount(EffectiveStyle())) + 1);
        sub = chosenSubStyle_;
    }
    return IsReversed() ? ReversedSubStyle(EffectiveStyle(), sub) : sub;
}

int TMaskedTransition::ReversedSubStyle(int /*Style*/, int SubStyle) const {
    return SubStyle;
}

int TMaskedTransition::SubStyleCount(int Style) const {
    return Style == 0 ? 0 : 1;
}

bool TMaskedTransition::IsSmoothing() const {
    return HasMMX() && smoothingLevel_ != 0;
}

void TMaskedTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    if (const auto* masked = dynamic_cast<const TMaskedTransition*>(&Source)) {
        setStyle(masked->Style());
        setSubStyle(masked->SubStyle());
        setSmoothingLevel(masked->SmoothingLevel());
    }
}

void TMaskedTransition::forgetRandomChoice() {
    chosenStyle_ = 0;
    chosenSubStyle_ = 0;
}

// ---- The run -------------------------------------------------------------------------------------

void TMaskedTransition::DoExecute(TTETransitionData& Data) {
    // A run that ends early (an abort, which skips the clean-up of a second pass, or an error)
    // must not hand its random style to the next run.
    try {
        TTimedTransitionEffect::DoExecute(Data);
    } catch (...) {
        forgetRandomChoice();
        throw;
    }
    if (Aborted())
        forgetRandomChoice();
}

void TMaskedTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    const int n = PrepareMask(Data);
    TotalSteps = n;
    maskSteps_ = n;
    // The switches may follow the effective style, which the pattern has fixed by now.
    run_.smoothing = IsSmoothing();
    run_.previousMask = UsesPreviousMask();
    run_.clearsEachFrame = ClearsMaskEachFrame();
    run_.inverts = InvertsMask();
    run_.twoSmoothMasks = UsesTwoSmoothMasks();
    if (n <= 0)
        return;
    const int W = Data.Width;
    const int H = Data.Height;
    if (run_.smoothing) {
        smooth_ = MaskSmoothing(smoothingLevel_);
        TotalSteps = n + smooth_.FadeSteps - 1;
        grayMask_ = newGrayMask(AlignedWidth(W), H);
        if (run_.twoSmoothMasks)
            secondGrayMask_ = newGrayMask(AlignedWidth(W), H);
    } else {
        smooth_ = {};
        mask_.reset(AlignedWidth(W), H, true);
        if (run_.previousMask)
            previousMask_.reset(AlignedWidth(W), H, true);
    }
    if (Data.Work && Data.Source && Data.Work != Data.Source)
        lvraster::copyRect(*Data.Work, QPoint(0, 0), *Data.Source, QRect(0, 0, W, H));
    // Before the first frame the whole area counts as the previous frame's (a smoothed frame
    // ages and clears what the previous one touched).
    PreviousUpdateRect = QRect(0, 0, W, H);
    PreviousExcludedRect = QRect();
    if (run_.smoothing && !run_.twoSmoothMasks)
        DirtyRects->AutoClear = false; // the next frame ages what this frame's rectangles hold
}

void TMaskedTransition::CleanupFrames(TTETransitionData& Data) {
    mask_ = lvraster::BitMask();
    previousMask_ = lvraster::BitMask();
    grayMask_ = QImage();
    secondGrayMask_ = QImage();
    maskSteps_ = 0;
    // The random choice holds for both passes of a two-pass run and is drawn again next run.
    if (PassCount() == 1 || !SupportsTwoPasses() || SecondPass())
        forgetRandomChoice();
    TTimedTransitionEffect::CleanupFrames(Data);
}

void TMaskedTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                  int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    if (run_.smoothing) {
        smoothedFrame(Data, Step, StepDelta, PreviousStep);
        return;
    }
    TMaskCanvas canvas = TMaskCanvas::bits(mask_);
    MaskFrame(Data, canvas, Step, StepDelta, TotalSteps, PreviousStep, false, true, true);
}

std::vector<QRect> TMaskedTransition::ChangedParts(int unit) const {
    if (DirtyRects && DirtyRects->Count() >= 2) {
        std::vector<QRect> parts;
        parts.reserve(static_cast<std::size_t>(DirtyRects->Count()));
        for (int i = 0; i < DirtyRects->Count(); ++i)
            for (const QRect& r : lvmask::changedParts(DirtyRects->Get(i), QRect(), unit))
                parts.push_back(r);
        return parts;
    }
    return lvmask::changedParts(UpdateRect, ExcludedRect, unit);
}

void TMaskedTransition::MaskFrame(TTETransitionData& Data, TMaskCanvas& Mask, int Step, int StepDelta,
                                  int TotalSteps, int PreviousStep, bool PaintOnly, bool Paint,
                                  bool MarkDirty) {
    const QRect area(0, 0, Data.Width, Data.Height);
    UpdateRect = area;
    ExcludedRect = QRect();
    PaintMask(Mask, Step, StepDelta, TotalSteps, PreviousStep, Data, Paint, MarkDirty);
    UpdateRect = UpdateRect.intersected(area);
    ExcludedRect = ExcludedRect.intersected(UpdateRect);
    // Several dirty rectangles are taken whole, by the copies here and by the flush alike.
    if (DirtyRects && DirtyRects->Count() >= 2)
        ExcludedRect = QRect();
    if (FlushFrames() && !PaintOnly && Mask.Bits() && Data.Work && Data.Destination) {
        lvraster::BitMask& bits = *Mask.Bits();
        if (run_.inverts)
            bits.invert();
        if (run_.previousMask) {
            // Not repeatable over a pixel: where rectangles overlap, their union is taken once.
            std::vector<QRect> outer = ChangedParts(kWordUnit);
            const QRegion once = lvmask::widenedUnion(outer, kWordUnit);
            for (const QRect& r : once)
                lvmask::mergePreviousMask(bits, previousMask_, r);
        }
        for (const QRect& r : ChangedParts(kCopyUnit))
            lvmask::maskedCopy(*Data.Work, *Data.Destination, bits, r);
    }
    if (!PaintOnly && run_.clearsEachFrame)
        lvraster::fillRect(Mask.Bits() ? lvraster::Ink::bits(*Mask.Bits(), true)
                                       : lvraster::Ink::gray(*Mask.Gray(), 255),
                           UpdateRect);
}

void TMaskedTransition::paintGray(TTETransitionData& Data, int lastStep, int steps, int gray) {
    // The steps lastStep - steps + 1 .. lastStep, kept inside the pattern's steps 1 .. N.
    const int N = maskSteps_;
    const int hi = std::min(lastStep, N);
    const int lo = std::max(lastStep - steps + 1, 1);
    if (hi < 1 || lo > hi)
        return;
    TMaskCanvas canvas = TMaskCanvas::gray(grayMask_, static_cast<std::uint8_t>(std::clamp(gray, 0, 255)));
    MaskFrame(Data, canvas, hi, hi - lo + 1, N, lo - 1, true, true, false);
}

void TMaskedTransition::smoothedFrame(TTETransitionData& Data, int Step, int StepDelta, int PreviousStep) {
    const int s = Step, p = PreviousStep, d = StepDelta;
    const int N = maskSteps_;
    const int G = smooth_.GrayStep, F = smooth_.FadeSteps, FG = smooth_.FirstGray, LG = smooth_.LastGray;
    const bool two = run_.twoSmoothMasks;
    const bool inverts = run_.inverts;

    // With two masks, grayMask_ is drawn this frame and secondGrayMask_ holds the previous frame.
    if (two)
        std::swap(grayMask_, secondGrayMask_);

    const int decay = p == 0 ? 0 : std::min(d * G, FG);
    const int lastMaskStep = std::min(s, N);
    const int oldestStep = std::max(0, p - F);
    const int newestGray = FG - (s - lastMaskStep) * G; // the grey of the newest step turning now
    // The pattern steps that turn in this frame, p + 1 .. lastMaskStep: the newest of them fade
    // from their grey, the oldest may already have faded out ("expired", grey 0). Counted from
    // the steps that exist, so that a frame passing the pattern's end keeps its greys.
    const int newSteps = p < N ? lastMaskStep - p : 0;
    const int greySteps = newestGray >= LG ? std::min(newSteps, (newestGray - LG) / G + 1) : 0;
    const int expired = newSteps - greySteps;
    const int oldestGray = newestGray - (greySteps - 1) * G;

    // One mask: age what the previous frame left fading (each pixel once, also where its
    // rectangles overlap).
    if (!two && decay > 0) {
        std::vector<QRect> previous;
        if (DirtyRects->Count() >= 2) {
            for (int i = 0; i < DirtyRects->Count(); ++i)
                previous.push_back(DirtyRects->Get(i));
        } else {
            previous = lvmask::changedParts(PreviousUpdateRect, PreviousExcludedRect, kCopyUnit);
        }
        for (const QRect& r : lvmask::widenedUnion(previous, kCopyUnit))
            lvmask::decayGray(grayMask_, r, decay);
    }
    DirtyRects->Clear();

    auto stepOfGray = [&](int g) { return s + (g - FG) / G; };
    grayMaskKept_ = !two && inverts;
    if (p < N && newSteps > 0) {
        if (two) {
            if (inverts)
                paintGray(Data, lastMaskStep + 1, 1, 255);
            // From the newest step down: each step's painting is covered by the next one's where
            // they overlap, and after the oldest grey step come the expired ones (in one piece).
            if (greySteps > 0)
                for (int g = newestGray; g >= oldestGray; g -= G) {
                    previousPaintedNext_ = g - G >= oldestGray || (expired > 0 && !inverts);
                    paintGray(Data, stepOfGray(g), 1, g);
                }
            previousPaintedNext_ = false;
        } else {
            if (expired > 0) {
                if (inverts) {
                    lvraster::fillRect(lvraster::Ink::gray(grayMask_, 0), PreviousUpdateRect);
                    grayMaskKept_ = false;
                } else {
                    paintGray(Data, oldestStep + expired, expired, 0);
                }
            }
            if (greySteps > 0)
                for (int g = oldestGray; g <= newestGray; g += G)
                    paintGray(Data, stepOfGray(g), 1, g);
        }
    }
    if (!two && inverts)
        paintGray(Data, lastMaskStep + 1, 1, 255);
    else if (expired > 0 && !inverts)
        paintGray(Data, p + expired, expired, 0);
    grayMaskKept_ = false;

    // The bounds of every pixel still fading: they set the update and excluded rectangles and
    // the dirty list that the blend and the flush use.
    TMaskCanvas bounds = TMaskCanvas::gray(grayMask_, 0);
    MaskFrame(Data, bounds, lastMaskStep, lastMaskStep - oldestStep, N, oldestStep, true, false, true);

    const std::vector<QRect> parts = ChangedParts(kCopyUnit);
    if (two && decay > 0)
        for (const QRect& r : parts)
            lvmask::decayFromPrevious(grayMask_, secondGrayMask_, r, decay);
    if (Data.Work && Data.Source && Data.Destination)
        for (const QRect& r : parts)
            lvmask::smoothBlend(*Data.Work, *Data.Source, *Data.Destination, grayMask_, r);
}
