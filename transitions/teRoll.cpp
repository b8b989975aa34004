#include "transitions/teRoll.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teRender.h"

#include <algorithm>
#include <cstdint>

namespace {

using lvraster::ltrb;

// a / b rounded to the nearest integer, halves to even (a >= 0, b > 0).
int roundedQuotient(int a, int b) {
    const int q = a / b;
    const int r2 = 2 * (a % b);
    return (r2 > b || (r2 == b && q % 2 != 0)) ? q + 1 : q;
}

bool alongRows(TTEEffectDirection d) {
    return d == tedDown || d == tedUp;
}

// Left and up start at the far edge: positions along the way count from there.
bool fromFarEdge(TTEEffectDirection d) {
    return d == tedLeft || d == tedUp;
}

// `image` mirrored along the roll's way (left to right, or top to bottom), size W x H.
QImage mirroredPicture(const QImage& image, int W, int H, bool rows) {
    QImage out = newFramePicture(W, H, false);
    for (int y = 0; y < H; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(image.constScanLine(rows ? H - 1 - y : y));
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        if (rows)
            std::copy(s, s + W, d);
        else
            std::reverse_copy(s, s + W, d);
    }
    return out;
}

std::uint32_t shadePixel(std::uint32_t pixel, int amount) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = static_cast<int>((pixel >> shift) & 0xFF) + amount;
        out |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    return out;
}

} // namespace

std::vector<int> RollProfile(int a) {
    std::vector<int> p(static_cast<std::size_t>(std::max(a, 0) + 2), 0);
    if (a == 1) {
        p[1] = 110;
    } else if (a == 2) {
        p[1] = -110;
        p[2] = 110;
    } else if (a >= 3) {
        const int c = (a - 1) / 2;
        const int m = (a + 1) / 2;
        const bool even = a % 2 == 0;
        p[1] = -110;
        p[static_cast<std::size_t>(a)] = -110;
        p[static_cast<std::size_t>(m)] = 110;
        if (even)
            p[static_cast<std::size_t>(m + 1)] = 110;
        for (int e = 1; e <= (a - 1) / 4; ++e) {
            // Round(110 - e * 220 / c), exactly: (110 c - 220 e) / c is never negative here.
            const int g = roundedQuotient(110 * c - 220 * e, c);
            p[static_cast<std::size_t>(e + 1)] = -g;
            p[static_cast<std::size_t>(a - e)] = -g;
            if (a > 6) {
                p[static_cast<std::size_t>(m - e)] = g;
                p[static_cast<std::size_t>(m + e + (even ? 1 : 0))] = g;
            }
        }
    }
    return p;
}

TRollTransition::TRollTransition() {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedDown);
}

bool TRollTransition::Is3D() const {
    return HasMMX() && use3D_;
}

int TRollTransition::AlignedWidth(int Width) const {
    if (!Is3D() || Width <= 0)
        return Width;
    return (Width + 7) / 8 * 8;
}

void TRollTransition::Assign(const TTransitionEffect& Source) {
    TTimedTransitionEffect::Assign(Source);
    if (const auto* roll = dynamic_cast<const TRollTransition*>(&Source)) {
        setUse3D(roll->Use3D());
        setUnroll(roll->Unroll());
        setSize(roll->Size());
    }
}

QRect TRollTransition::realRect(int from, int to) const {
    if (to <= from)
        return QRect();
    const int across = alongRows(direction_) ? W_ : H_;
    const int lo = fromFarEdge(direction_) ? length_ - to : from;
    const int hi = fromFarEdge(direction_) ? length_ - from : to;
    return alongRows(direction_) ? ltrb(0, lo, across, hi) : ltrb(lo, 0, hi, across);
}

void TRollTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    direction_ = EffectiveDirection();
    if (direction_ != tedRight && direction_ != tedLeft && direction_ != tedUp)
        direction_ = tedDown;
    W_ = Data.Width;
    H_ = Data.Height;
    length_ = alongRows(direction_) ? H_ : W_;
    TotalSteps = length_ + 1;
    S_ = std::max(size_, 0);
    unrolling_ = IsUnrolling();
    shaded_ = Is3D();
    // Unrolling starts with the roll just outside the starting edge; rolling up with nothing.
    if (unrolling_) {
        fLo_ = rLo_ = -S_;
        fHi_ = rHi_ = 0;
    } else {
        fLo_ = fHi_ = rLo_ = rHi_ = 0;
    }
    profile_.clear();
    profileFor_ = -1;
    if (shaded_ && unrolling_) {
        profile_ = RollProfile(S_);
        profileFor_ = S_;
    }
    // The roll shows the back of the picture it is made of.
    const QImage* sheet = unrolling_ ? Data.Destination : Data.Source;
    if (!sheet)
        sheet = &Data.TargetCanvas();
    mirrored_ = mirroredPicture(*sheet, W_, H_, alongRows(direction_));
}

void TRollTransition::CleanupFrames(TTETransitionData& Data) {
    profile_ = {};
    profileFor_ = -1;
    mirrored_ = QImage();
    TTimedTransitionEffect::CleanupFrames(Data);
}

void TRollTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    const int c = StepDelta;
    int thickness;
    int sheetStart; // the roll's first line in the mirrored picture, along the way
    if (unrolling_) {
        // The roll thins as it nears the far edge, so that it never reads beyond the picture:
        // with S steps left it is already one line thinner than S.
        thickness = std::max(0, std::min(S_, TotalSteps - Step - 1));
        rHi_ += c;
        rLo_ = rHi_ - thickness;
        fLo_ = fHi_;
        fHi_ = rLo_;
        // Line u of the roll shows the new picture's line 2 rHi - 1 - u, seen from behind.
        sheetStart = fromFarEdge(direction_) ? rHi_ : length_ - rHi_ - thickness;
    } else {
        thickness = std::min(Step, S_);
        fLo_ = fHi_;
        fHi_ = fLo_ + c;
        rLo_ = fHi_;
        rHi_ = rLo_ + thickness;
        // Line u of the roll shows the old picture's line 2 rLo - u, seen from behind.
        sheetStart = fromFarEdge(direction_) ? rLo_ - thickness + 1 : length_ - 1 - rLo_;
    }
    QImage& target = Data.TargetCanvas();
    const QRect area(0, 0, W_, H_);
    const QRect roll = realRect(rLo_, rHi_);
    const QRect flat = realRect(fLo_, fHi_);
    if (!roll.isEmpty()) {
        const QRect from =
            alongRows(direction_) ? QRect(0, sheetStart, W_, thickness) : QRect(sheetStart, 0, thickness, H_);
        lvraster::copyRect(target, roll.topLeft(), mirrored_, from, lvraster::Clip(area));
    }
    if (!flat.isEmpty() && Data.Destination)
        lvraster::copyRect(target, flat.topLeft(), *Data.Destination, flat, lvraster::Clip(area));
    UpdateRect = (UpdateRect | roll | flat).intersected(area);
    if (shaded_ && thickness > 0) {
        if (thickness != profileFor_) {
            profile_ = RollProfile(thickness);
            profileFor_ = thickness;
        }
        shade(target, roll, UpdateRect);
    }
}

void TRollTransition::shade(QImage& work, const QRect& roll, const QRect& within) {
    const QRect part = roll.intersected(within);
    if (part.isEmpty())
        return;
    // The k-th line of the roll from its edge at the lower coordinate takes entry k.
    const bool rows = alongRows(direction_);
    for (int y = part.y(); y < part.y() + part.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(work.scanLine(y));
        for (int x = part.x(); x < part.x() + part.width(); ++x) {
            const int k = rows ? y - roll.y() + 1 : x - roll.x() + 1;
            line[x] = shadePixel(line[x], profile_[static_cast<std::size_t>(k)]);
        }
    }
}

void RegisterTeRollClasses() {
    RegisterTransition<TRollTransition>();
}
