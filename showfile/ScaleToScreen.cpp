/*
 * Rescales a slide's stored geometry by one factor per axis: horizontal measurements by newWidth /
 * from.width() and vertical ones by newHeight / from.height(). Each product is truncated by
 * AsmTrunc and saturated into its field's integer type. The crop's right and bottom edges are
 * rebuilt from the scaled extent. TSlide::ScaleToScreen takes from as the owning show's
 * CurrentSize, or as ScreenSize() when OwnerShow() gives null.
 */
#include "showfile/ScaleToScreen.h"

#include "base/AsmTrunc.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideShow.h"

#include <algorithm>
#include <limits>

namespace {

// Saturates rather than wraps, so 40000 into an int16 field gives 32767 and -40000 gives -32768.
template <typename Int> Int clampTo(std::int64_t v) {
    return static_cast<Int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// T(value x factor), cut to the field's width.
template <typename Int> Int scaled(long double value, long double factor) {
    // For example, 101 × 0.5 = 50.5 truncates to 50, and -101 × 0.5 to -50.
    const std::int64_t t = AsmTrunc(value * factor);
    return clampTo<Int>(t);
}

} // namespace

void ScaleSlideGeometry(TSlide& slide, QSize from, int newWidth, int newHeight) {
    long double sx = 1, sy = 1;
    // With either side 0 both factors stay 1, so every field is truncated from itself and comes
    // back unchanged.
    if (from.width() != 0 && from.height() != 0) {
        sx = static_cast<long double>(newWidth) / from.width();
        sy = static_cast<long double>(newHeight) / from.height();
    }

    TRect& crop = slide.ScreenCrop;
    // A copy is needed because Left and Top are overwritten before the extents are taken from the
    // old edges.
    const TRect old = crop;
    crop.Left = scaled<std::int32_t>(old.Left, sx);
    crop.Top = scaled<std::int32_t>(old.Top, sy);
    // The width is scaled on its own and added to the new Left, so the extent truncates
    // independently. For example, Left 5 and Right 8 at 0.5 give Left 2, width 1 and Right 3,
    // where scaling Right directly would give 4. The difference is taken in long double so it
    // cannot overflow.
    crop.Right = clampTo<std::int32_t>(
        std::int64_t{scaled<std::int32_t>(static_cast<long double>(old.Right) - old.Left, sx)} + crop.Left);
    crop.Bottom = clampTo<std::int32_t>(
        std::int64_t{scaled<std::int32_t>(static_cast<long double>(old.Bottom) - old.Top, sy)} + crop.Top);

    TPlacement& p = slide.Placement;
    p.Top = scaled<std::int16_t>(p.Top, sy);
    p.Left = scaled<std::int16_t>(p.Left, sx);
    p.Width = scaled<std::int16_t>(p.Width, sx);
    p.Height = scaled<std::int16_t>(p.Height, sy);

    // The zoom target is one horizontal measurement, so it follows sx only.
    slide.ZoomTarget = scaled<std::int16_t>(slide.ZoomTarget, sx);
    slide.ZoomOrigin.X = scaled<std::int32_t>(slide.ZoomOrigin.X, sx);
    slide.ZoomOrigin.Y = scaled<std::int32_t>(slide.ZoomOrigin.Y, sy);

    slide.Transition.BlockHeight = scaled<std::uint16_t>(slide.Transition.BlockHeight, sy);
    slide.Transition.BlockWidth = scaled<std::uint16_t>(slide.Transition.BlockWidth, sx);

    // Font sizes are rounded halves to even, not truncated: 10 × 1.25 = 12.5 gives 12.
    for (auto& caption : slide.Captions) {
        // The text keeps its proportion to the screen: the font size follows the height.
        caption->Font.Size = roundHalfEven32(static_cast<long double>(caption->Font.Size) * sy);
        caption->CaptionLeft = scaled<std::int16_t>(caption->CaptionLeft, sx);
        caption->CaptionWidth = scaled<std::int16_t>(caption->CaptionWidth, sx);
        caption->CaptionTop = scaled<std::int16_t>(caption->CaptionTop, sy);
    }
}

void TSlide::ScaleToScreen(int NewWidth, int NewHeight) {
    const TSlideShow* show = OwnerShow();
    ScaleSlideGeometry(*this, show ? show->CurrentSize : ScreenSize(), NewWidth, NewHeight);
}
