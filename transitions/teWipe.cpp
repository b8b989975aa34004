/*
 * Builds the wipe effect: the new picture replaces the old one along a straight edge, from a
 * corner, or through a rectangle growing out from or shrinking towards the middle. Straight runs
 * may carry a band in which a random dither pattern mixes both pictures; the pattern is built once
 * and kept while band width, area and direction stay the same. SetupFrames fixes the run and its
 * step count, and DrawFrame copies only the strip wiped since the previous step plus the redrawn
 * band.
 */
#include "transitions/teWipe.h"

#include "base/AsmTrunc.h"
#include "base/Random.h"
#include "transitions/TransEffRegistry.h"

#include <algorithm>

namespace {

// Each pattern line is this much longer than the area, so a random offset can shift where the band
// reads it from frame to frame.
constexpr int kSpareLines = 75;
constexpr std::uint32_t kPatternSeed = 1642000;
// setBandWidth ignores values outside 0 to this.
constexpr int kLargestBand = 32767;

bool isStraight(TTEEffectDirection d) {
    return d == tedRight || d == tedLeft || d == tedDown || d == tedUp;
}

bool isAcross(TTEEffectDirection d) {
    return d == tedRight || d == tedLeft;
}

// Round(step × (length / total)), the quotient in double and halves to even.
int scaled(int step, int length, int total) {
    return roundHalfEven32(static_cast<double>(step) * (static_cast<double>(length) / total));
}

} // namespace

lvraster::BitMask WipeDitherPattern(int bandWidth, QSize area, TTEEffectDirection direction) {
    const bool across = isAcross(direction);
    const int lineLength = (across ? area.height() : area.width()) + kSpareLines;
    lvraster::BitMask pattern(across ? bandWidth : lineLength, across ? lineLength : bandWidth, false);
    const bool denseFirst = direction == tedRight || direction == tedDown;
    // Reseeding makes the same arguments always yield the same pattern.
    lvrandom::setSeed(kPatternSeed);
    for (int k = 0; k < bandWidth; ++k) {
        const int q = k * 100 / bandWidth;
        const int t = denseFirst ? 100 - q : std::max(q, 1);
        // One draw more than the line is long: the last one only moves the generator on.
        for (int i = 0; i <= lineLength; ++i) {
            const bool isNew = lvrandom::Random(100) <= t;
            if (isNew && i < lineLength)
                across ? pattern.setBit(k, i, true) : pattern.setBit(i, k, true);
        }
    }
    return pattern;
}

TWipeTransition::TWipeTransition() {
    setAllowedDirections(TTEEffectDirections::range(tedRight, tedOut));
    setDirection(tedRight);
}

int TWipeTransition::BandWidth() const {
    // Diagonal, In and Out runs have no band, whatever was set.
    return isStraight(EffectiveDirection()) ? bandWidth_ : 0;
}

void TWipeTransition::setBandWidth(int value) {
    if (value >= 0 && value <= kLargestBand)
        bandWidth_ = value;
}

void TWipeTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    // The band comes through the source's BandWidth, so a source with a non-straight direction
    // passes 0.
    if (const auto* wipe = dynamic_cast<const TWipeTransition*>(&Source))
        bandWidth_ = wipe->BandWidth();
}

void TWipeTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    runDirection_ = EffectiveDirection();
    band_ = BandWidth();
    width_ = Data.Width;
    height_ = Data.Height;
    if (!Data.Destination || (band_ > 0 && !Data.Source))
        throw ETransitionEffectError(
            QStringLiteral("The wipe needs the new picture, and the old one for its band"));

    if (band_ > 0) {
        const QSize area(width_, height_);
        // The cached pattern is rebuilt only when band width, area or direction differs from the
        // one it was made for.
        if (band_ != patternBand_ || area != patternArea_ || runDirection_ != patternDirection_) {
            pattern_ = WipeDitherPattern(band_, area, runDirection_);
            patternBand_ = band_;
            patternArea_ = area;
            patternDirection_ = runDirection_;
        }
        // With a band the target starts as the old picture, since the band and the wiped part are
        // drawn over it.
        lvraster::copyRect(Data.TargetCanvas(), QPoint(0, 0), *Data.Source, QRect(0, 0, width_, height_));
    } else {
        pattern_ = lvraster::BitMask();
        // -1 matches no band width, so the next banded run rebuilds the pattern.
        patternBand_ = -1;
    }

    switch (runDirection_) {
    case tedRight:
    case tedLeft:
        // Adding the band lets it pass wholly beyond the far edge: 640 wide with band 20 gives 660
        // steps.
        totalSteps_ = band_ + width_;
        break;
    case tedDown:
    case tedUp:
        totalSteps_ = band_ + height_;
        break;
    case tedDownRight:
        totalSteps_ = width_ + height_;
        break;
    case tedIn:
    case tedOut:
        totalSteps_ = std::max(width_, height_) / 2;
        break;
    default:
        totalSteps_ = std::max(width_, height_);
        break;
    }
    TotalSteps = totalSteps_;
}

QRegion TWipeTransition::wipedAt(int step) const {
    // Nothing is wiped before the first step (Out's centre rectangle would otherwise start one
    // pixel wide on an odd width).
    if (step <= 0)
        return {};
    const int w = width_, h = height_;
    const int widened = band_ > 0 ? 1 : 0; // the column or row between the wiped part and the band
    switch (runDirection_) {
    case tedRight:
        return QRegion(lvraster::ltrb(0, 0, step - band_ + widened, h));
    case tedLeft:
        return QRegion(lvraster::ltrb(w + band_ - step - widened, 0, w, h));
    case tedDown:
        return QRegion(lvraster::ltrb(0, 0, w, step - band_ + widened));
    case tedUp:
        return QRegion(lvraster::ltrb(0, h + band_ - step - widened, w, h));
    case tedIn:
    case tedOut: {
        // Example: 640 × 480 gives 320 steps; at step 160 across is 320 and down 240, so Out wipes
        // ltrb(160, 120, 480, 360) and In all but that rectangle.
        const int across = scaled(step, w, totalSteps_);
        const int down = scaled(step, h, totalSteps_);
        if (runDirection_ == tedOut) {
            const int e = (w - across) / 2, f = (h - down) / 2;
            return QRegion(lvraster::ltrb(e, f, w - e, h - f));
        }
        // The old picture stays in a shrinking rectangle in the middle.
        const int e = across / 2, f = down / 2;
        return QRegion(0, 0, w, h).subtracted(QRegion(lvraster::ltrb(e, f, w - e, h - f)));
    }
    default: {
        // Corners: the wiped part grows from the corner the run starts in.
        const int v = scaled(step, w, totalSteps_);
        const int u = scaled(step, h, totalSteps_);
        const bool fromLeft = runDirection_ == tedDownRight || runDirection_ == tedUpRight;
        const bool fromTop = runDirection_ == tedDownRight || runDirection_ == tedDownLeft;
        return QRegion(
            lvraster::ltrb(fromLeft ? 0 : w - v, fromTop ? 0 : h - u, fromLeft ? v : w, fromTop ? u : h));
    }
    }
}

QRect TWipeTransition::bandAt(int step) const {
    const int w = width_, h = height_, b = band_;
    // The band lies one pixel ahead of the wiped part's edge.
    switch (runDirection_) {
    case tedRight:
        // Example, band 20 at step 30 run Right: the band is ltrb(11, 0, 31, h) and wipedAt gives
        // ltrb(0, 0, 11, h), so they meet without a gap.
        return lvraster::ltrb(step - b + 1, 0, step + 1, h);
    case tedLeft:
        return lvraster::ltrb(w - step - 1, 0, w + b - step - 1, h);
    case tedDown:
        return lvraster::ltrb(0, step - b + 1, w, step + 1);
    default:
        return lvraster::ltrb(0, h - step - 1, w, h + b - step - 1);
    }
}

void TWipeTransition::drawBand(TTETransitionData& Data, const QRect& band, int offset) const {
    QImage& target = Data.TargetCanvas();
    const QRect part = band.intersected(QRect(0, 0, width_, height_));
    const bool across = isAcross(runDirection_);
    for (int y = part.y(); y < part.y() + part.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* oldRow = reinterpret_cast<const QRgb*>(Data.Source->constScanLine(y));
        const auto* newRow = reinterpret_cast<const QRgb*>(Data.Destination->constScanLine(y));
        for (int x = part.x(); x < part.x() + part.width(); ++x) {
            // Pattern indices use the unclipped band origin, so a band cut by the area's edge
            // keeps its pattern aligned; offset shifts along the line length.
            const bool isNew =
                across ? pattern_.bit(x - band.x(), y + offset) : pattern_.bit(x + offset, y - band.y());
            out[x] = isNew ? newRow[x] : oldRow[x];
        }
    }
}

void TWipeTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    QImage& target = Data.TargetCanvas();
    QRect changed;
    if (band_ > 0) {
        const QRect band = bandAt(Step);
        drawBand(Data, band, lvrandom::Random(kSpareLines));
        changed = band;
    }
    // Band 20 from step 30 to 35: fresh is ltrb(11, 0, 16, h), exactly the strip the band left,
    // and the new band ltrb(16, 0, 36, h) overwrites the rest.
    const QRegion fresh =
        wipedAt(Step).subtracted(wipedAt(PreviousStep)).intersected(QRect(0, 0, width_, height_));
    for (const QRect& r : fresh)
        lvraster::copyRect(target, r.topLeft(), *Data.Destination, r);
    UpdateRect = (changed | fresh.boundingRect()).intersected(QRect(0, 0, width_, height_));
}

void RegisterTeWipeClasses() {
    RegisterTransition<TWipeTransition>();
}
