// The cross-fade rendered off screen: every frame is the mix of the pass's two pictures at the
// frame's step.

#include "transitions/teBlend.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teBlndWk.h"

#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <vector>

namespace {

constexpr QRgb kMiddle = 0xFF30C060u;

// 256 x 256 pictures whose red channels hold every (old, new) byte pair: old red = x, new red = y;
// green runs the other way, blue is a diagonal against its mirror.
QImage oldPicture() {
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y, (x + y) & 255));
    return image;
}

QImage newPicture() {
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(y, x, 255 - ((x + y) & 255)));
    return image;
}

QImage filled(QRgb color) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The first pixel where `frame` is not the mix of `from` and `to` at `level`, as text; empty when
// every pixel is.
std::string firstMismatch(const QImage& frame, const QImage& from, const QImage& to, int level) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb expected = blendPixel(from.pixel(x, y), to.pixel(x, y), level);
            if (frame.pixel(x, y) != expected)
                return QStringLiteral("pixel %1, %2 is %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(frame.pixel(x, y), 8, 16)
                    .arg(expected, 8, 16)
                    .toStdString();
        }
    return {};
}

struct Rendered {
    int frames = 0;
    std::vector<lvfx::FrameInfo> info;
    std::vector<std::string> mismatches;
};

// Renders the effect and checks each frame as it comes: pass p of the run goes from looks[p - 1]
// to looks[p].
Rendered renderAndCheck(TBlendTransition& effect, const std::vector<QImage>& looks, int fps) {
    Rendered run;
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 256, 256)));
    run.frames = effect.ExecuteWithBitmaps(
        looks.front(), looks.back(),
        [&](const QImage& frame, lvfx::FrameInfo info) {
            run.info.push_back(info);
            const QImage& to = looks[static_cast<std::size_t>(info.pass)];
            const std::string problem =
                info.isFinal
                    ? (frame == to ? std::string() : std::string("the final frame is not the new look"))
                    : firstMismatch(frame, looks[static_cast<std::size_t>(info.pass - 1)], to, info.step);
            if (!problem.empty())
                run.mismatches.push_back("pass " + std::to_string(info.pass) + ", step " +
                                         std::to_string(info.step) + ": " + problem);
        },
        fps, 1u);
    return run;
}

TEST(BlendTransition, EachFrameIsTheMixAtItsStep) {
    const struct {
        const char* what;
        int milliseconds;
        int fps;
        bool twoPasses;
    } cases[] = {
        {"every step drawn", 1000000, 1000, false}, // 1 ms frames against a long run
        {"paced, steps skipped", 2000, 25, false},
        {"two passes through a solid colour", 1000, 30, true},
    };
    for (const auto& c : cases) {
        TBlendTransition effect;
        effect.setMilliseconds(c.milliseconds);
        std::vector<QImage> looks{oldPicture(), newPicture()};
        if (c.twoPasses) {
            effect.setPassSetting(teTwoPasses);
            effect.Pass2Options().UseSolidColor = true;
            effect.Pass2Options().SolidColor = QColor::fromRgb(kMiddle);
            looks.insert(looks.begin() + 1, filled(kMiddle));
        }
        const Rendered run = renderAndCheck(effect, looks, c.fps);
        EXPECT_TRUE(run.mismatches.empty()) << c.what << ": " << run.mismatches.front();
        ASSERT_FALSE(run.info.empty()) << c.what;
        EXPECT_EQ(run.frames, static_cast<int>(run.info.size())) << c.what;
        std::set<int> passesEnded;
        for (const lvfx::FrameInfo& info : run.info) {
            EXPECT_EQ(info.totalSteps, 255) << c.what;
            if (info.isFinal)
                passesEnded.insert(info.pass);
        }
        EXPECT_EQ(passesEnded.size(), c.twoPasses ? 2u : 1u) << c.what;
    }
}

TEST(BlendTransition, DrawsEveryStepWhenTimeAllows) {
    TBlendTransition effect;
    effect.setMilliseconds(1000000);
    const Rendered run = renderAndCheck(effect, {oldPicture(), newPicture()}, 1000);
    std::vector<int> steps;
    for (const lvfx::FrameInfo& info : run.info)
        steps.push_back(info.step);
    ASSERT_EQ(steps.size(), 255u);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], i + 1);
}

TEST(BlendTransition, IsRegisteredUnderItsName) {
    auto effect = CreateTransitionEffectByClassName(QStringLiteral("TBlendTransition"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Description(), "Alpha blend");
    EXPECT_FALSE(effect->AllowsControlRendering());
    EXPECT_TRUE(effect->NeedsWorkBitmap());
    EXPECT_FALSE(effect->WorkBitmapMayBeSource());
}

} // namespace
