#pragma once

// Runs a masked effect off screen and checks every frame against a pattern computed by the test:
// the step at which each pixel turns. Without smoothing a pixel shows the new picture from its
// step on; with smoothing its grey starts at FirstGray at that step and falls by GrayStep a step
// (the masked base's rule), so a frame is smoothPixel(old, new, grey). The final frame of a pass
// is its new look. Two-pass runs go from the old look to a black middle look and on to the new
// one, each pass with its own pattern.

#include "transitions/teMasked.h"
#include "transitions/teMskWk.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace maskcheck {

// The step at which pixel (x, y) turns in the given pass (1 or 2).
using TurnStep = std::function<int(int x, int y, int pass)>;

// Old and new looks: red and green follow x and y, blue tells old (0) from new (255).
inline QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(7 * x & 255, (40 * y + (isNew ? 100 : 0)) & 255, isNew ? 255 : 0));
    return image;
}

inline int grayAt(int turn, int step, const TMaskSmoothing& k) {
    if (step < turn)
        return 255;
    return std::max(0, k.FirstGray - (step - turn) * k.GrayStep);
}

struct Result {
    std::string problem; // the first difference, empty when every frame matched
    int frames = 0;
    std::vector<int> totalSteps; // of each pass
    std::set<int> steps;         // drawn in pass 1
};

// `smoothed`: whether the run is expected to fade its pixels (at the effect's SmoothingLevel).
inline Result run(TMaskedTransition& effect, int W, int H, int milliseconds, const TurnStep& turn,
                  bool smoothed = false, int fps = 100, std::uint32_t seed = 1) {
    Result result;
    const QSize size(W, H);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    QImage middle(size, QImage::Format_RGB32);
    middle.fill(0xFF000000u);
    const bool twoPasses = effect.PassSetting() == teTwoPasses;
    if (twoPasses) {
        effect.Pass2Options().UseSolidColor = true;
        effect.Pass2Options().SolidColor = Qt::black;
    }
    const TMaskSmoothing k = MaskSmoothing(smoothed ? effect.SmoothingLevel() : 0);
    effect.setMilliseconds(milliseconds);
    if (!effect.PrepareOffScreen(QRect(QPoint(0, 0), size))) {
        result.problem = "not prepared";
        return result;
    }
    int lastPass = 0;
    result.frames = effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (info.pass != lastPass) {
                result.totalSteps.push_back(info.totalSteps);
                lastPass = info.pass;
            }
            if (info.pass == 1 && !info.isFinal)
                result.steps.insert(info.step);
            if (!result.problem.empty())
                return;
            const QImage& from = twoPasses && info.pass == 2 ? middle : oldLook;
            const QImage& to = twoPasses && info.pass == 1 ? middle : newLook;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    QRgb expected;
                    const int t = turn(x, y, info.pass);
                    if (info.isFinal)
                        expected = to.pixel(x, y);
                    else if (!smoothed)
                        expected = (info.step >= t ? to : from).pixel(x, y);
                    else
                        expected = lvmask::smoothPixel(from.pixel(x, y), to.pixel(x, y),
                                                       static_cast<std::uint8_t>(grayAt(t, info.step, k)));
                    if (frame.pixel(x, y) != expected) {
                        result.problem =
                            QStringLiteral("pass %1 step %2 (from %3): pixel %4, %5 is %6, expected %7 "
                                           "(turns at %8)")
                                .arg(info.pass)
                                .arg(info.step)
                                .arg(info.previousStep)
                                .arg(x)
                                .arg(y)
                                .arg(frame.pixel(x, y), 8, 16)
                                .arg(expected, 8, 16)
                                .arg(t)
                                .toStdString();
                        return;
                    }
                }
        },
        fps, seed);
    return result;
}

} // namespace maskcheck
