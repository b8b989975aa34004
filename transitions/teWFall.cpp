/*
 * Drives the waterfall mask: SetupFrames keeps one progress counter per column for Down and Up
 * runs or per row for Right and Left, PaintMask advances each counter by a random multiple of
 * StepDelta and inks the pixels it crossed, and UpdateRect spans from the least to the furthest
 * progress of the lines that moved.
 */
#include "transitions/teWFall.h"

#include "base/Random.h"
#include "transitions/TransEffRegistry.h"

#include <algorithm>

namespace {

using lvraster::ltrb;

bool runsVertically(TTEEffectDirection d) {
    return d == tedDown || d == tedUp;
}

} // namespace

TWaterfallTransition::TWaterfallTransition() {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedDown);
}

int TWaterfallTransition::PrepareMask(TTETransitionData& Data) {
    // A Down run over a 500-pixel-high area returns 400.
    const int extent = runsVertically(EffectiveDirection()) ? Data.Height : Data.Width;
    // The streaks stop at 80 % of the way; the final frame shows the rest.
    return extent * 80 / 100;
}

void TWaterfallTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TMaskedTransition::SetupFrames(Data, TotalSteps);
    const int lines = runsVertically(EffectiveDirection()) ? Data.Width : Data.Height;
    // A negative count gives an empty vector, so PaintMask draws nothing.
    progress_.assign(static_cast<std::size_t>(std::max(lines, 0)), 0);
}

void TWaterfallTransition::CleanupFrames(TTETransitionData& Data) {
    // Assigning a new vector releases the buffer between runs.
    progress_ = std::vector<int>();
    TMaskedTransition::CleanupFrames(Data);
}

void TWaterfallTransition::PaintMask(TMaskCanvas& Mask, int /*Step*/, int StepDelta, int /*TotalSteps*/,
                                     int /*PreviousStep*/, TTETransitionData& Data, bool Paint,
                                     bool /*MarkDirty*/) {
    const int W = Data.Width, H = Data.Height;
    const TTEEffectDirection d = EffectiveDirection();
    const int E = runsVertically(d) ? H : W;
    int low = E, high = 0;
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        // A line stands still in a quarter of the frames; every line draws, finished or not.
        const int r = lvrandom::Random(4);
        if (r == 0)
            continue;
        const int f = progress_[i];
        // The old progress of every moved line, finished ones too, sets the near end of
        // UpdateRect.
        low = std::min(low, f);
        if (f >= E)
            continue;
        // Example: f 10, StepDelta 2 and a draw of 3 give t 16; a Down run then inks rows 10 to 16
        // of column i, an Up run rows H − 16 to H − 10.
        const int t = f + StepDelta * r;
        progress_[i] = t;
        high = std::max(high, t);
        if (!Paint)
            continue;
        // The pixels f .. t of line i from its starting edge.
        const int line = static_cast<int>(i);
        switch (d) {
        case tedDown:
            lvraster::fillRect(Mask.Ink(), ltrb(line, f, line + 1, t + 1));
            break;
        case tedUp:
            lvraster::fillRect(Mask.Ink(), ltrb(line, H - t, line + 1, H - f + 1));
            break;
        case tedRight:
            lvraster::fillRect(Mask.Ink(), ltrb(f, line, t + 1, line + 1));
            break;
        default: // tedLeft
            lvraster::fillRect(Mask.Ink(), ltrb(W - t, line, W - f + 1, line + 1));
            break;
        }
    }
    low = std::max(low, 0);
    ExcludedRect = QRect();
    // low stays E when no line moved, and high stays 0 when only finished lines moved; both cases
    // leave nothing to update.
    if (high <= low) {
        UpdateRect = QRect(); // nothing moved
        return;
    }
    switch (d) {
    case tedDown:
        UpdateRect = ltrb(0, low, W, high);
        break;
    case tedUp:
        UpdateRect = ltrb(0, H - high, W, H - low);
        break;
    case tedRight:
        UpdateRect = ltrb(low, 0, high, H);
        break;
    default:
        UpdateRect = ltrb(W - high, 0, W - low, H);
        break;
    }
}

void RegisterTeWFallClasses() {
    RegisterTransition<TWaterfallTransition>();
}
