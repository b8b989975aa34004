/*
 * Runs the bitmap-mask transition and the pixel routines behind it. SetupFrames must come first:
 * it stretches the mask's grey levels over the area into stretched_, inverts them when reversed,
 * records each 64-pixel run's lowest and highest grey, and seeds the work picture with the source.
 * Each DrawFrame then does one of two things. Without smoothing it copies the destination pixels
 * whose grey was reached since the previous step. With smoothing it re-blends source and
 * destination by per-pixel weight. The lvmask routines pick a reference, SSE2 or AVX2 kernel once
 * per process, and their run variants skip runs whose greys cannot change in the frame.
 */
#include "transitions/teBmpMsk.h"

#include "transitions/FrameMemory.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teBmpMskSimd.h"
#include "transitions/teMskWk.h"
#include "transitions/teRender.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Shared by setMask and SetupFrames, so either rejection reads the same.
const QString kEightBits = QStringLiteral("Transition mask should have 8 bits per pixel");

// Only these two 8-bit formats pass; any other depth or layout counts as not eight-bit.
bool isEightBit(const QImage& image) {
    return image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Indexed8;
}

// The mask's grey levels: a palette picture is read through the grey of its palette entries.
QImage grayLevels(const QImage& mask) {
    // A grey picture already holds its levels, so it is returned without conversion.
    if (mask.format() == QImage::Format_Grayscale8)
        return mask;
    // The table has 256 entries so every index byte is in bounds; indices past the end of the
    // palette read as 0.
    std::array<std::uint8_t, 256> gray{};
    const QList<QRgb> palette = mask.colorTable();
    for (int i = 0; i < 256; ++i)
        gray[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(i < palette.size() ? qGray(palette[i]) : 0);
    QImage out(mask.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < mask.height(); ++y) {
        const std::uint8_t* from = mask.constScanLine(y);
        std::uint8_t* to = out.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            to[x] = gray[from[x]];
    }
    return out;
}

// Weight of a pixel of grey m at a step, scaled so a full fade gives 256 when fadeWidth is a power
// of two. fadeWidth must be positive, since it divides. Example: m 200, step 60, fadeWidth 8: 200
// + 60 - 255 = 5, times 32 gives 160.
int pixelWeight(int m, int step, int fadeWidth) {
    return std::clamp(m + step - 255, 0, fadeWidth) * (256 / fadeWidth);
}

} // namespace

TBmpMaskTransition::TBmpMaskTransition() = default;

int TBmpMaskTransition::FadeWidth(int level) {
    return level >= 1 && level <= 5 ? 8 << (level - 1) : 0;
}

// Shifts 0, 8 and 16 take the three low bytes in turn, while the top byte is forced to 0xFF.
// Example: s 100, d 200, w 160 gives (100 * 96 + 200 * 160) >> 8 = 41600 >> 8 = 162.
std::uint32_t TBmpMaskTransition::BlendPixel(std::uint32_t source, std::uint32_t destination, int m, int Step,
                                             int L) {
    const int w = pixelWeight(m, Step, L);
    std::uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = static_cast<int>((source >> shift) & 0xFF);
        const int d = static_cast<int>((destination >> shift) & 0xFF);
        // s * 256 + (d - s) * w = s * (256 - w) + d * w is never negative: the shift floors.
        result |= static_cast<std::uint32_t>((s * (256 - w) + d * w) >> 8) << shift;
    }
    return result;
}

// Rounds up to a multiple of 8 with smoothing and 4 without; for example 13 becomes 16 with
// smoothing. Zero and negative widths come back unchanged.
int TBmpMaskTransition::AlignedWidth(int Width) const {
    if (Width <= 0)
        return Width;
    const int unit = IsSmoothing() ? 8 : 4;
    return ((Width - 1) / unit + 1) * unit;
}

// A null or zero-sized picture clears the mask without raising, while an 8-bit one is kept as a
// deep copy.
void TBmpMaskTransition::setMask(const QImage& Value) {
    if (Value.isNull() || Value.width() <= 0 || Value.height() <= 0) {
        mask_ = QImage();
        return;
    }
    if (!isEightBit(Value))
        throw ETransitionEffectError(kEightBits);
    mask_ = Value.copy();
}

// Out-of-range values leave the current level in place rather than clamping.
void TBmpMaskTransition::setSmoothingLevel(int Value) {
    if (Value < 0 || Value > 5)
        return;
    smoothingLevel_ = static_cast<std::uint16_t>(Value);
}

// Smoothing needs both HasMMX and a nonzero level, so level 3 without MMX draws the hard-edged
// way.
bool TBmpMaskTransition::IsSmoothing() const {
    return HasMMX() && smoothingLevel_ != 0;
}

// The base part is assigned for any effect, but mask and level only come across from another
// TBmpMaskTransition.
void TBmpMaskTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    if (const auto* other = dynamic_cast<const TBmpMaskTransition*>(&Source)) {
        mask_ = other->mask_.copy();
        smoothingLevel_ = other->smoothingLevel_;
    }
}

// Without smoothing there are 256 steps, one per grey level. With fade width L there are 255 + L,
// so black (m 0) reaches full weight L exactly at the last step; level 3 gives L 32 and 287 steps.
void TBmpMaskTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    if (mask_.isNull())
        throw ETransitionEffectError(QStringLiteral("Transition mask is empty"));
    if (!isEightBit(mask_))
        throw ETransitionEffectError(kEightBits);
    const int W = Data.Width, H = Data.Height;
    TotalSteps = 256;
    fadeWidth_ = IsSmoothing() ? FadeWidth(smoothingLevel_) : 0;
    if (fadeWidth_ > 0)
        TotalSteps += fadeWidth_ - 1;
    // The buffer is the aligned width, and fill(0) makes the padding columns past W black, since
    // only the first W columns are stretched into.
    stretched_ = lvraster::recycledImage(AlignedWidth(W), H, QImage::Format_Grayscale8);
    if (stretched_.isNull())
        throw ETransitionEffectError(
            QStringLiteral("Not enough memory for a mask of %1 x %2 pixels").arg(W).arg(H));
    stretched_.fill(0);
    // Palette masks are turned into grey levels before stretching, so the stretch works on greys
    // and not on indices.
    const QImage levels = grayLevels(mask_);
    lvraster::stretchRect(stretched_, QRect(0, 0, W, H), levels, levels.rect());
    if (IsReversed())
        stretched_.invertPixels(); // 255 - m: black turns first
    // Taken after the inversion, so the runs describe exactly the greys DrawFrame reads.
    stretchedRuns_ = lvmask::GrayRuns(stretched_);
    // Both drawing paths touch only pixels whose state changes, so the work picture must already
    // hold the old picture; when it is the source itself there is nothing to copy.
    if (Data.Work && Data.Source && Data.Work != Data.Source)
        lvraster::copyRect(*Data.Work, QPoint(0, 0), *Data.Source, QRect(0, 0, W, H));
}

// Frees the stretched mask and its runs and zeroes the fade width, so the next SetupFrames starts
// afresh.
void TBmpMaskTransition::CleanupFrames(TTETransitionData& Data) {
    stretched_ = QImage();
    stretchedRuns_ = lvmask::GrayRuns();
    fadeWidth_ = 0;
    TTimedTransitionEffect::CleanupFrames(Data);
}

void TBmpMaskTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                   int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    const QRect area(0, 0, Data.Width, Data.Height);
    // The whole area is reported as updated every frame, and nothing is excluded.
    UpdateRect = area;
    ExcludedRect = QRect();
    if (!Data.Work || !Data.Destination)
        return;
    // The copied range holds the greys reached since the previous step. For example, PreviousStep
    // 10 and Step 12 give 244..245, and equal steps give an empty range.
    if (fadeWidth_ == 0) {
        // White pixels turn at step 1, black ones at step 256.
        lvmask::bitmapMaskRangeCopy(*Data.Work, *Data.Destination, stretched_, 256 - Step, 255 - PreviousStep,
                                    area, stretchedRuns_);
    } else if (Data.Source) {
        // Each frame blends from the source, which is why this path draws nothing when there is no
        // source.
        lvmask::bitmapMaskBlend(*Data.Work, *Data.Source, *Data.Destination, stretched_, Step, PreviousStep,
                                fadeWidth_, area, stretchedRuns_);
    }
}

namespace lvmask {

namespace {

using MaskBlendRow = void (*)(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                              const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame);

// The unscaled weight: comparing two steps only needs whether it changed, not its 0..256 scaling.
int maskWeight(int m, int step, const MaskBlendFrame& frame) {
    return std::clamp(m + step - 255, 0, frame.fadeWidth);
}

// Groups of eight from x on, as long as whole groups are left: a group whose weights are all as
// they were at the previous step keeps what the work picture shows. Returns where it stopped. The
// vector versions (teBmpMskSimd.h) do the same.
int maskBlendGroupsReference(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                             const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame) {
    for (; x + 8 <= end; x += 8) {
        bool changed = false;
        for (int i = 0; i < 8 && !changed; ++i)
            changed =
                maskWeight(g[x + i], frame.step, frame) != maskWeight(g[x + i], frame.previousStep, frame);
        // Passing a group over relies on work holding this group's blend from the previous step.
        if (!changed)
            continue;
        for (int i = 0; i < 8; ++i)
            out[x + i] =
                TBmpMaskTransition::BlendPixel(s[x + i], d[x + i], g[x + i], frame.step, frame.fadeWidth);
    }
    return x;
}

using MaskBlendGroups = int (*)(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                                const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame);

// One row from x to end: the groups of eight, then the pixels past the last whole group, which are
// always drawn.
template <MaskBlendGroups Groups>
void maskBlendRowWith(std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                      const std::uint8_t* g, int x, int end, const MaskBlendFrame& frame) {
    // The group kernel returns the first column it did not handle, and the loop finishes from
    // there one pixel at a time.
    for (x = Groups(out, s, d, g, x, end, frame); x < end; ++x)
        out[x] = TBmpMaskTransition::BlendPixel(s[x], d[x], g[x], frame.step, frame.fadeWidth);
}

// The greys whose weight differs between the frame's two steps: those above `above` and below
// `below`. A weight is 0 up to step 255 - m and the fade width from step 255 + L - m on.
struct ChangingGreys {
    // Runs whose highest grey is at or below this have weight 0 at both steps.
    int above;
    // Runs whose lowest grey is at or above this are at full weight at both steps.
    int below;
};

// Example: step 100, previous 90, L 16 gives early 90 and late 100, so greys 156..180 change.
// Equal steps give {255, 0}, which makes every run skip.
ChangingGreys changingGreys(const MaskBlendFrame& frame) {
    const int early = std::min(frame.step, frame.previousStep);
    const int late = std::max(frame.step, frame.previousStep);
    if (early == late)
        return {255, 0};
    return {255 - late, 255 + frame.fadeWidth - early};
}

// Blends row y from x0 to x1 with `runs` telling which runs of 64 pixels hold a grey whose
// weight changes: the groups of eight of the other runs would all be passed over, so the row
// kernel does not see them. x0 must start a group on a run boundary's grid (a multiple of 8).
void blendRowSkipping(MaskBlendRow row, std::uint32_t* out, const std::uint32_t* s, const std::uint32_t* d,
                      const std::uint8_t* g, int y, int x0, int x1, const MaskBlendFrame& frame,
                      const GrayRuns& runs) {
    const ChangingGreys greys = changingGreys(frame);
    // Only whole groups of eight: x0 0 and x1 100 give 96. Since 64 is a multiple of 8, groups
    // starting on x0's grid never straddle a run.
    const int groupsEnd = x0 + (x1 - x0) / 8 * 8;
    int x = x0;
    while (x < groupsEnd) {
        const int run = x / GrayRuns::kLength;
        const int runEnd = std::min(groupsEnd, (run + 1) * GrayRuns::kLength);
        // A run is skipped when all its greys are too dark to have started fading or too light to
        // still be fading.
        if (runs.highest(y, run) <= greys.above || runs.lowest(y, run) >= greys.below) {
            x = runEnd;
            continue;
        }
        // Runs that need drawing one after the other go to the kernel at once.
        int end = runEnd;
        // Adjacent runs that need drawing are merged so the kernel gets one longer span.
        while (end < groupsEnd) {
            const int next = end / GrayRuns::kLength;
            if (runs.highest(y, next) <= greys.above || runs.lowest(y, next) >= greys.below)
                break;
            end = std::min(groupsEnd, (next + 1) * GrayRuns::kLength);
        }
        row(out, s, d, g, x, end, frame);
        x = end;
    }
    // The pixels past the last whole group are always drawn.
    if (groupsEnd < x1)
        row(out, s, d, g, groupsEnd, x1, frame);
}

void blendWithRow(MaskBlendRow row, QImage& work, const QImage& source, const QImage& destination,
                  const QImage& gray, int step, int previousStep, int fadeWidth, const QRect& rect,
                  const GrayRuns* runs) {
    // Clipped to all four pictures, so every row pointer below covers the columns read.
    const QRect r = rect.intersected(work.rect())
                        .intersected(source.rect())
                        .intersected(destination.rect())
                        .intersected(gray.rect());
    // Only the fade widths of the smoothing levels, powers of two, turn the weight into a shift.
    if (r.isEmpty() || fadeWidth <= 0 || fadeWidth > 256 ||
        !std::has_single_bit(static_cast<unsigned>(fadeWidth)))
        return;
    // Clamping to 0..511 keeps every weight the same and keeps the 16-bit vector sums in range.
    MaskBlendFrame frame{std::clamp(step, 0, 511), std::clamp(previousStep, 0, 511), fadeWidth, 0};
    // The shift scales the weight to 0..256; for example, L 32 gives shift 3 because 32 << 3 =
    // 256.
    while ((fadeWidth << frame.shift) < 256)
        ++frame.shift;
    // The runs describe whole rows of this mask from column 0; groups from another start would
    // straddle them.
    if (runs && (!runs->describes(gray) || r.x() % 8 != 0))
        runs = nullptr;
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(work.scanLine(y));
        const auto* s = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        const auto* d = reinterpret_cast<const std::uint32_t*>(destination.constScanLine(y));
        const std::uint8_t* g = gray.constScanLine(y);
        // With usable runs the row is drawn span by span; otherwise the whole clipped row goes to
        // the kernel.
        if (runs)
            blendRowSkipping(row, out, s, d, g, y, r.x(), r.x() + r.width(), frame, *runs);
        else
            row(out, s, d, g, r.x(), r.x() + r.width(), frame);
    }
}

template <MaskBlendRow Row>
void bitmapMaskBlendWith(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                         int step, int previousStep, int fadeWidth, const QRect& rect) {
    blendWithRow(Row, work, source, destination, gray, step, previousStep, fadeWidth, rect, nullptr);
}

using RangeCopyRow = void (*)(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x,
                              int end, int low, int high);

void rangeCopyRowReference(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x, int end,
                           int low, int high) {
    for (; x < end; ++x)
        if (g[x] >= low && g[x] <= high)
            out[x] = d[x];
}

// A vector version (teBmpMskSimd.h) takes whole groups; the rest goes the reference's way.
using RangeCopyGroups = int (*)(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x,
                                int end, int low, int high);

template <RangeCopyGroups Groups>
void rangeCopyRowWith(std::uint32_t* out, const std::uint32_t* d, const std::uint8_t* g, int x, int end,
                      int low, int high) {
    // The SSE2 kernel handles groups of sixteen and returns where it stopped, and the reference
    // loop copies the rest.
    rangeCopyRowReference(out, d, g, Groups(out, d, g, x, end, low, high), end, low, high);
}

void rangeCopyWithRow(RangeCopyRow row, QImage& work, const QImage& destination, const QImage& gray, int low,
                      int high, const QRect& rect, const GrayRuns* runs) {
    const QRect r = rect.intersected(work.rect()).intersected(destination.rect()).intersected(gray.rect());
    // Out-of-range bounds are clamped, so 256 - 0 at step 0 simply leaves low above high and
    // nothing is copied.
    low = std::max(low, 0);
    high = std::min(high, 255);
    if (r.isEmpty() || low > high)
        return;
    // Runs taken from a picture of another size are dropped, and every row is then scanned in
    // full.
    if (runs && !runs->describes(gray))
        runs = nullptr;
    const int x0 = r.x(), x1 = r.x() + r.width();
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(work.scanLine(y));
        const auto* d = reinterpret_cast<const std::uint32_t*>(destination.constScanLine(y));
        const std::uint8_t* g = gray.constScanLine(y);
        if (!runs) {
            row(out, d, g, x0, x1, low, high);
            continue;
        }
        // Runs without a grey in the range copy nothing; the others go to the kernel together.
        auto touched = [&](int run) { return runs->highest(y, run) >= low && runs->lowest(y, run) <= high; };
        int x = x0;
        while (x < x1) {
            // The run containing x ends at the next multiple of 64 or at x1, so the first span may
            // be a partial run when x0 is not on a run boundary.
            int end = std::min(x1, (x / GrayRuns::kLength + 1) * GrayRuns::kLength);
            if (!touched(x / GrayRuns::kLength)) {
                x = end;
                continue;
            }
            while (end < x1 && touched(end / GrayRuns::kLength))
                end = std::min(x1, end + GrayRuns::kLength);
            row(out, d, g, x, end, low, high);
            x = end;
        }
    }
}

template <RangeCopyRow Row>
void bitmapMaskRangeCopyWith(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
                             const QRect& rect) {
    rangeCopyWithRow(Row, work, destination, gray, low, high, rect, nullptr);
}

// One entry per SIMD level written. The AVX2 entry is listed for any x86 build because its kernel
// is compiled in a file of its own.
const SimdVersions<BitmapMaskBlendFunction> kBlendVersions = {
    .none = bitmapMaskBlendWith<maskBlendRowWith<maskBlendGroupsReference>>,
#if defined(__SSE2__)
    .sse2 = bitmapMaskBlendWith<maskBlendRowWith<maskBlendGroupsSse2>>,
#endif
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = bitmapMaskBlendWith<maskBlendRowWith<maskBlendGroupsAvx2>>,
#endif
};

const SimdVersions<MaskBlendRow> kBlendRows = {
    .none = maskBlendRowWith<maskBlendGroupsReference>,
#if defined(__SSE2__)
    .sse2 = maskBlendRowWith<maskBlendGroupsSse2>,
#endif
#if defined(__x86_64__) || defined(__i386__)
    .avx2 = maskBlendRowWith<maskBlendGroupsAvx2>,
#endif
};

const SimdVersions<RangeCopyRow> kRangeCopyRows = {
    .none = rangeCopyRowReference,
#if defined(__SSE2__)
    .sse2 = rangeCopyRowWith<rangeCopyGroupsSse2>,
#endif
};

const SimdVersions<BitmapMaskRangeCopyFunction> kRangeCopyVersions = {
    .none = bitmapMaskRangeCopyWith<rangeCopyRowReference>,
#if defined(__SSE2__)
    .sse2 = bitmapMaskRangeCopyWith<rangeCopyRowWith<rangeCopyGroupsSse2>>,
#endif
};

} // namespace

// Returns the version written for exactly this level, unlike upTo, which the running routines use.
BitmapMaskBlendFunction bitmapMaskBlendVersion(SimdLevel level) {
    return kBlendVersions.exactly(level);
}

void bitmapMaskBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                     int step, int previousStep, int fadeWidth, const QRect& rect) {
    // The static is set on the first call, so the SIMD level is read once and later changes to it
    // are not seen.
    static const BitmapMaskBlendFunction chosen = kBlendVersions.upTo(activeSimdLevel());
    chosen(work, source, destination, gray, step, previousStep, fadeWidth, rect);
}

void bitmapMaskBlend(QImage& work, const QImage& source, const QImage& destination, const QImage& gray,
                     int step, int previousStep, int fadeWidth, const QRect& rect, const GrayRuns& runs) {
    // The run variant keeps a row kernel instead of a whole-picture function, because blendWithRow
    // hands it the spans between skipped runs.
    static const MaskBlendRow row = kBlendRows.upTo(activeSimdLevel());
    blendWithRow(row, work, source, destination, gray, step, previousStep, fadeWidth, rect, &runs);
}

// The last run of a row covers whatever columns are left; for example, width 100 gives two runs,
// the second covering 64..99.
GrayRuns::GrayRuns(const QImage& gray)
    : size_(gray.size()), runsPerRow_((gray.width() + kLength - 1) / kLength) {
    const auto count = static_cast<std::size_t>(runsPerRow_) * static_cast<std::size_t>(gray.height());
    lowest_.resize(count);
    highest_.resize(count);
    for (int y = 0; y < gray.height(); ++y) {
        const std::uint8_t* g = gray.constScanLine(y);
        for (int run = 0; run < runsPerRow_; ++run) {
            const std::uint8_t* first = g + run * kLength;
            const std::uint8_t* last = g + std::min(gray.width(), (run + 1) * kLength);
            // Every run holds at least one pixel, so both iterators point into the row.
            const auto [low, high] = std::minmax_element(first, last);
            lowest_[index(y, run)] = *low;
            highest_[index(y, run)] = *high;
        }
    }
}

BitmapMaskRangeCopyFunction bitmapMaskRangeCopyVersion(SimdLevel level) {
    return kRangeCopyVersions.exactly(level);
}

std::vector<SimdLevel> bitmapMaskBlendLevels() {
    return kBlendVersions.written();
}

std::vector<SimdLevel> bitmapMaskRoutinesLevels() {
    // The levels at which both the blend and the range copy have a version.
    return levelsOfBoth(kBlendVersions.written(), kRangeCopyVersions.written());
}

void bitmapMaskRangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
                         const QRect& rect) {
    static const BitmapMaskRangeCopyFunction chosen = kRangeCopyVersions.upTo(activeSimdLevel());
    chosen(work, destination, gray, low, high, rect);
}

void bitmapMaskRangeCopy(QImage& work, const QImage& destination, const QImage& gray, int low, int high,
                         const QRect& rect, const GrayRuns& runs) {
    static const RangeCopyRow row = kRangeCopyRows.upTo(activeSimdLevel());
    rangeCopyWithRow(row, work, destination, gray, low, high, rect, &runs);
}

} // namespace lvmask

// Makes TBmpMaskTransition known to the transition registry.
void RegisterTeBmpMskClasses() {
    RegisterTransition<TBmpMaskTransition>();
}
