// The pan effect: a picture larger than the area slides in over the old look (style 0) or pushes it
// out (style 1) in every direction, every step and with steps skipped; the target rectangle, other
// styles, and the picture's far end as the last frame.

#include "EffectFixtures.h"

#include "transitions/tePan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

constexpr int W = 20, H = 12;

const char* nameOf(TTEEffectDirection d) {
    return d == tedRight ? "Right" : d == tedLeft ? "Left" : d == tedDown ? "Down" : "Up";
}

// The picture a pan in `d` travels across: wider for Right and Left, taller for Down and Up.
QImage pictureFor(TTEEffectDirection d) {
    return d == tedRight || d == tedLeft ? fxtest::newPicture(34, H) : fxtest::newPicture(W, 19);
}

// The control's new look: the picture's far end (its start for Right and Down).
QImage farEnd(TTEEffectDirection d, const QImage& picture) {
    const QPoint at = d == tedLeft ? QPoint(picture.width() - W, 0)
                      : d == tedUp ? QPoint(0, picture.height() - H)
                                   : QPoint(0, 0);
    return picture.copy(QRect(at, QSize(W, H)));
}

// Step s of a pan: which picture pixel (or old pixel) each area pixel shows.
QImage model(TTEEffectDirection d, int style, const QImage& picture, int s) {
    const int pw = picture.width(), ph = picture.height();
    QImage out = fxtest::oldPicture(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (style == 0) {
                // The band along the entry edge shows the picture's part next to its far edge.
                switch (d) {
                case tedRight:
                    if (x < s)
                        out.setPixel(x, y, codeOf(x + pw - s, y, true));
                    break;
                case tedLeft:
                    if (x >= W - s)
                        out.setPixel(x, y, codeOf(x - (W - s), y, true));
                    break;
                case tedDown:
                    if (y < s)
                        out.setPixel(x, y, codeOf(x, y + ph - s, true));
                    break;
                default:
                    if (y >= H - s)
                        out.setPixel(x, y, codeOf(x, y - (H - s), true));
                    break;
                }
                continue;
            }
            // Style 1: the picture and the old look side by side, the window moving across them.
            switch (d) {
            case tedRight: { // picture, then old; the window starts at the old look
                const int c = x + pw - s;
                out.setPixel(x, y, c < pw ? codeOf(c, y, true) : codeOf(c - pw, y, false));
                break;
            }
            case tedLeft: { // old, then picture
                const int c = x + s;
                out.setPixel(x, y, c < W ? codeOf(c, y, false) : codeOf(c - W, y, true));
                break;
            }
            case tedDown: {
                const int r = y + ph - s;
                out.setPixel(x, y, r < ph ? codeOf(x, r, true) : codeOf(x, r - ph, false));
                break;
            }
            default: {
                const int r = y + s;
                out.setPixel(x, y, r < H ? codeOf(x, r, false) : codeOf(x, r - H, true));
                break;
            }
            }
        }
    return out;
}

std::string checkRun(TTEEffectDirection d, int style, int fps, int ms) {
    const QImage picture = pictureFor(d);
    TPanTransition effect(picture);
    effect.setDirection(d);
    effect.setStyle(style);
    effect.setMilliseconds(ms);
    const QImage newLook = farEnd(d, picture);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), newLook, fps);
    const std::string what = std::string(nameOf(d)) + " style " + std::to_string(style);
    const int total = d == tedRight || d == tedLeft ? picture.width() : picture.height();
    if (frames.empty())
        return what + ": no frames";
    for (const fxtest::Frame& f : frames) {
        if (f.info.isFinal)
            continue;
        if (f.info.totalSteps != total)
            return what + ": " + std::to_string(f.info.totalSteps) + " steps";
        if (const std::string diff = firstDifference(f.image, model(d, style, picture, f.info.step));
            !diff.empty())
            return what + ", step " + std::to_string(f.info.step) + ": " + diff;
    }
    // A pan hands out no final frame: its frames stop short of the far end, which its last step
    // (and the control's new look) shows.
    if (frames.back().info.isFinal)
        return what + ": a final frame was handed out";
    if (frames.back().info.step >= total)
        return what + ": a frame at step " + std::to_string(frames.back().info.step);
    if (const std::string diff = firstDifference(model(d, style, picture, total), newLook); !diff.empty())
        return what + ": the last step is not the far end: " + diff;
    return "";
}

constexpr TTEEffectDirection kDirections[] = {tedRight, tedLeft, tedDown, tedUp};

TEST(PanFrames, SlidingOverAndPushingInEveryDirection) {
    for (const TTEEffectDirection d : kDirections)
        for (const int style : {0, 1}) {
            EXPECT_EQ(checkRun(d, style, 1000, fxtest::kEveryStep), "");
            EXPECT_EQ(checkRun(d, style, 25, 200), "") << "steps skipped";
        }
}

TEST(PanFrames, APictureTwiceAsWideTakesTwiceTheStepsAndEndsOnItsRightHalf) {
    const QImage picture = fxtest::newPicture(2 * W, H);
    TPanTransition effect(picture); // Left, style 0 by default
    effect.setMilliseconds(fxtest::kEveryStep);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(0, 0, W, H)));
    std::vector<fxtest::Frame> frames;
    const int counted = effect.ExecuteWithBitmaps(
        fxtest::oldPicture(W, H), picture.copy(W, 0, W, H),
        [&](const QImage& frame, lvfx::FrameInfo info) {
            frames.push_back({frame.copy(), info});
        },
        1000, 1u);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().info.totalSteps, 2 * W);
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(2 * W - 1)) << "steps 1 to 2W - 1, no final frame";
    EXPECT_EQ(counted, 2 * W - 1) << "only the frames handed out are counted";
    EXPECT_EQ(frames.back().image.pixel(0, 0), codeOf(W - 1, 0, true)) << "one column short of the end";
    EXPECT_EQ(frames.back().image.pixel(W - 1, H - 1), codeOf(2 * W - 2, H - 1, true));
    EXPECT_EQ(model(tedLeft, 0, picture, 2 * W).pixel(0, 0), codeOf(W, 0, true))
        << "the last step shows the right half";
}

TEST(PanFrames, TheTargetRectangleClipsEveryFrame) {
    const QRect target(4, 3, 9, 5);
    for (const int style : {0, 1}) {
        const QImage picture = pictureFor(tedLeft);
        TPanTransition effect(picture);
        effect.setStyle(style);
        effect.TargetRect = target;
        QImage newLook = fxtest::oldPicture(W, H);
        for (int y = target.y(); y < target.y() + target.height(); ++y)
            for (int x = target.x(); x < target.x() + target.width(); ++x)
                newLook.setPixel(x, y, farEnd(tedLeft, picture).pixel(x, y));
        const auto frames = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), newLook);
        ASSERT_FALSE(frames.empty());
        for (const fxtest::Frame& f : frames) {
            QImage expected = f.info.isFinal ? newLook : model(tedLeft, style, picture, f.info.step);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (!target.contains(x, y))
                        expected.setPixel(x, y, codeOf(x, y, false)); // nothing changes outside
            ASSERT_EQ(firstDifference(f.image, expected), "") << "style " << style << " step " << f.info.step;
        }
    }
}

TEST(PanFrames, OtherStylesDrawNothing) {
    const QImage picture = pictureFor(tedDown);
    TPanTransition effect(picture);
    effect.setDirection(tedDown);
    effect.setStyle(7);
    const auto frames = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), farEnd(tedDown, picture));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(picture.height() - 1));
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(firstDifference(frames[i].image, fxtest::oldPicture(W, H)), "") << "frame " << i;
}

TEST(PanFrames, NoPictureMeansNothingToPan) {
    TPanTransition effect{QImage()};
    const auto frames = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    ASSERT_EQ(frames.size(), 1u) << "the new look at once";
    EXPECT_EQ(firstDifference(frames[0].image, fxtest::newPicture(W, H)), "");
}

TEST(PanProperties, DirectionsAndStyles) {
    TPanTransition effect(fxtest::newPicture(4, 4));
    EXPECT_EQ(effect.Description(), QStringLiteral("Pan"));
    EXPECT_EQ(effect.Direction(), tedLeft);
    EXPECT_EQ(effect.Style(), 0);
    EXPECT_FALSE(effect.NeedsSourceImage() || effect.SupportsTwoPasses() || effect.AllowsControlRendering());
    effect.setDirection(tedDownRight);
    EXPECT_EQ(effect.Direction(), tedLeft);
    effect.setStyle(1);
    effect.setStyle(256);
    effect.setStyle(-1);
    EXPECT_EQ(effect.Style(), 1) << "a byte: other values are refused";
    EXPECT_TRUE(effect.TargetRect.isEmpty());
}

} // namespace
