/*
 * Builds position-coded pictures and drives a TTransitionEffect off screen for tests. coded fills
 * every pixel with codeOf, and describe turns such a pixel back into a position and old or new.
 * firstDifference lends describe to the picture fixtures' comparison. renderFrames prepares the
 * effect for an area and keeps a copy of every frame handed out; renderEveryStep and renderKeeping
 * first set Milliseconds to kEveryStep and run at 1000 fps.
 */
#include "EffectFixtures.h"

#include "PictureFixtures.h"

#include <QString>

namespace fxtest {

// For example, (300, 5) of the new picture gives red 300 & 255 = 44, green 5, and blue 0x80 | 1 =
// 0x81. Bit 0x40 is never set, so describe can tell coded pixels from others.
QRgb codeOf(int x, int y, bool isNew) {
    const int blue = (isNew ? 0x80 : 0) | ((x >> 8) & 7) | (((y >> 8) & 7) << 3);
    return qRgb(x & 255, y & 255, blue);
}

QImage coded(int width, int height, bool isNew) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = codeOf(x, y, isNew);
    }
    return picture;
}

std::string describe(QRgb pixel) {
    const int blue = qBlue(pixel);
    if ((blue & 0x40) != 0)
        return QStringLiteral("#%1").arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0')).toStdString();
    // Undoes codeOf: red 44 with blue 0x81 gives x = 44 | (1 << 8) = 300.
    const int x = qRed(pixel) | ((blue & 7) << 8);
    const int y = qGreen(pixel) | (((blue >> 3) & 7) << 8);
    return QStringLiteral("%1 (%2, %3)").arg(blue & 0x80 ? "new" : "old").arg(x).arg(y).toStdString();
}

std::string firstDifference(const QImage& actual, const QImage& expected) {
    return fixtures::firstDifference(actual, expected, describe);
}

std::vector<Frame> renderFrames(TTransitionEffect& effect, const QImage& from, const QImage& to, int fps,
                                std::optional<std::uint32_t> seed, QRect area) {
    std::vector<Frame> frames;
    // A failed preparation returns an empty list; an empty area means the whole of `to`.
    if (!effect.PrepareOffScreen(area.isEmpty() ? to.rect() : area))
        return frames;
    effect.ExecuteWithBitmaps(
        from, to,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            // Each frame is deep-copied so the list keeps its own pixels apart from the buffer the
            // run hands out.
            frames.push_back({frame.copy(), info});
        },
        fps, seed);
    return frames;
}

std::vector<Frame> renderEveryStep(TTransitionEffect& effect, const QImage& from, const QImage& to,
                                   std::optional<std::uint32_t> seed, QRect area) {
    effect.setMilliseconds(kEveryStep);
    return renderFrames(effect, from, to, 1000, seed, area);
}

Kept renderKeeping(TTransitionEffect& effect, const QImage& from, const QImage& to,
                   const std::set<int>& steps, std::optional<std::uint32_t> seed) {
    Kept kept;
    effect.setMilliseconds(kEveryStep);
    if (!effect.PrepareOffScreen(to.rect()))
        return kept;
    kept.frames = effect.ExecuteWithBitmaps(
        from, to,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            // The final frame never enters atStep, and a later pass at the same step overwrites an
            // earlier one. last and totalSteps are overwritten on every frame.
            if (steps.count(info.step) && !info.isFinal)
                kept.atStep[info.step] = frame.copy();
            kept.last = frame.copy();
            kept.totalSteps = info.totalSteps;
        },
        1000, seed);
    return kept;
}

} // namespace fxtest
