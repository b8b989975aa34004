#pragma once

#include "transitions/SimdLevel.h"
#include "transitions/teTimed.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace lvmask {
// The lowest and the highest grey of every run of 64 pixels of a grey mask's rows, runs counted
// from column 0. The smoothing blend passes over a run none of whose greys changes weight in a
// frame without looking at its pixels.
class GrayRuns {
public:
    static constexpr int kLength = 64;

    GrayRuns() = default;
    explicit GrayRuns(const QImage& gray);

    // Whether these are the runs of a mask of gray's size (they must have been taken from it).
    bool describes(const QImage& gray) const { return !size_.isEmpty() && size_ == gray.size(); }
    std::uint8_t lowest(int y, int run) const { return lowest_[index(y, run)]; }
    std::uint8_t highest(int y, int run) const { return highest_[index(y, run)]; }

private:
    std::size_t index(int y, int run) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(runsPerRow_) +
               static_cast<std::size_t>(run);
    }

    QSize size_;
    int runsPerRow_ = 0;
    std::vector<std::uint8_t> lowest_;
    std::vector<std::uint8_t> highest_;
};
} // namespace lvmask

// The bitmap-mask effect: pixels turn in the order of the grey levels of a mask picture stretched
// over the area, white first and black last (the other way round when reversed). With smoothing
// each pixel fades in over a band of grey levels instead of turning at once.
class TBmpMaskTransition : public TTimedTransitionEffect {
public:
    TBmpMaskTransition();

    QString ClassName() const override { return QStringLiteral("TBmpMaskTransition"); }
    QString Description() const override { return QStringLiteral("Bitmap mask"); }
    QString EditorClassName() const override { return QStringLiteral("TBmpMaskTransitionEditor"); }
    int AlignedWidth(int Width) const override;
    bool AllowsControlRendering() const override { return false; }
    bool NeedsWorkBitmap() const override { return true; }
    // The smoothing blend reads the old picture on every frame.
    bool WorkBitmapMayBeSource() const override { return !IsSmoothing(); }

    // ---- Published ----
    // An 8-bit picture (grey levels, or palette indices read through the palette's grey). Setting
    // a picture of another depth raises ETransitionEffectError; an empty picture clears the mask.
    const QImage& Mask() const { return mask_; }
    void setMask(const QImage& Value);
    // 0 (no smoothing) .. 5: pixels fade over 8, 16, 32, 64 or 128 grey levels. Other values are
    // ignored.
    int SmoothingLevel() const { return smoothingLevel_; }
    void setSmoothingLevel(int Value);

    bool IsSmoothing() const;
    void Assign(const TTransitionEffect& Source) override;

    // The fade width of a smoothing level (0 without smoothing).
    static int FadeWidth(int level);
    // One pixel of the smoothed frame at `Step`: with w = min(max(m + Step - 255, 0), L) * 256 / L,
    // each of R, G and B becomes S + floor((D - S) * w / 256); the top byte is 0xFF.
    static std::uint32_t BlendPixel(std::uint32_t source, std::uint32_t destination, int m, int Step, int L);

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void CleanupFrames(TTETransitionData& Data) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    QImage mask_;
    std::uint16_t smoothingLevel_ = 0;
    int fadeWidth_ = 0;              // L of the running pass; 0 without smoothing
    QImage stretched_;               // the mask over the area, as grey levels (inverted when reversed)
    lvmask::GrayRuns stretchedRuns_; // of stretched_, in smoothed runs
};

namespace lvmask {
// work := BlendPixel(source, destination, m, step, fadeWidth) over `rect`, in groups of eight
// pixels from its left edge. Work holds the blend of previousStep (the old picture for 0): groups
// whose weights did not change since then are passed over. fadeWidth is one of the fade widths
// of the smoothing levels (a power of two up to 256); with another width nothing is drawn.
void bitmapMaskBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                     int step, int previousStep, int fadeWidth, const QRect& rect);
// The same, with the runs of `gray` (taken from it): runs without a grey whose weight changes
// are passed over whole, which gives the same bytes.
void bitmapMaskBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                     int step, int previousStep, int fadeWidth, const QRect& rect, const GrayRuns& runs);
// Every pixel of `rect` whose grey level lies in low .. high takes the pixel of `destination`.
void bitmapMaskRangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
                         const QRect& rect);
// The same, passing over the runs of `gray` (taken from it) that hold no grey in the range.
void bitmapMaskRangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
                         const QRect& rect, const GrayRuns& runs);

// The versions of the two routines (see SimdLevel.h): reference and SSE2 are written, and AVX2
// for the blend. Each gives exactly the reference's bytes; the routines above run the version of the
// process's level.
using BitmapMaskBlendFunction = void (*)(QImage& work, const QImage& source, const QImage& destination,
                                         const QImage& gray, int step, int previousStep, int fadeWidth,
                                         const QRect& rect);
using BitmapMaskRangeCopyFunction = void (*)(QImage& work, const QImage& destination, const QImage& gray,
                                             int low, int high, const QRect& rect);
BitmapMaskBlendFunction bitmapMaskBlendVersion(SimdLevel level);
BitmapMaskRangeCopyFunction bitmapMaskRangeCopyVersion(SimdLevel level);
// The levels a version of the blend is written for, and those of both routines.
std::vector<SimdLevel> bitmapMaskBlendLevels();
std::vector<SimdLevel> bitmapMaskRoutinesLevels();
} // namespace lvmask

void RegisterTeBmpMskClasses();
