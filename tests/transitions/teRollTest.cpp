// The roll effect: the shading profile, and frames checked pixel by pixel against a roll computed
// here for every direction, unrolling and rolling up, shaded and flat, every step and steps
// skipped.

#include "transitions/teRoll.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teRender.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(RollProfile, RimsDarkMiddleBrightLinearRampsBetween) {
    EXPECT_EQ(RollProfile(5), (std::vector<int>{0, -110, 0, 110, 0, -110, 0}));
    // 17: x = 27.5, so 110 - 27.5 = 82.5 rounds to 82 and 27.5 to 28 (halves to even).
    EXPECT_EQ(RollProfile(17), (std::vector<int>{0, -110, -82, -55, -28, 0, 28, 55, 82, 110, 82, 55, 28, 0,
                                                 -28, -55, -82, -110, 0}));
    EXPECT_EQ(RollProfile(1), (std::vector<int>{0, 110, 0}));
    EXPECT_EQ(RollProfile(2), (std::vector<int>{0, -110, 110, 0}));
    EXPECT_EQ(RollProfile(4), (std::vector<int>{0, -110, 110, 110, -110, 0}));
    EXPECT_EQ(RollProfile(0), (std::vector<int>{0, 0}));
    for (int a = 3; a <= 300; ++a) {
        const std::vector<int> p = RollProfile(a);
        ASSERT_EQ(p.size(), static_cast<std::size_t>(a + 2));
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(p.back(), 0);
        EXPECT_EQ(p[1], -110) << a;
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), 110) << a;
        for (int k = 1; k <= a; ++k)
            EXPECT_EQ(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(a + 1 - k)])
                << "thickness " << a << " is not symmetric at " << k;
    }
}

// Looks: red = 9 x, green = 11 y, blue 30 (old) or 230 (new); channels near 0 and 255 so that
// the shading saturates somewhere.
QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(9 * x & 255, 11 * y & 255, isNew ? 230 : 30));
    return image;
}

QRgb shaded(QRgb pixel, int amount) {
    auto channel = [&](int v) { return std::clamp(v + amount, 0, 255); };
    return qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
}

struct RollCase {
    TTEEffectDirection direction;
    bool unroll;
    bool use3D;
    int size;
};

// The picture at step s, computed along the roll's way: u counts lines from the starting edge,
// L is the extent along the way. Rolling up: lines u < s are new, the roll's lines s .. s + a - 1
// (a = min(s, Size)) show the old picture's line 2 s - u; unrolling: the roll's lines
// s - a .. s - 1 (a = min(Size, L - s)) show the new picture's line 2 s - 1 - u, lines before are
// new; the rest is old. Line k of the roll from its lower coordinate takes profile entry k.
QImage expectedFrame(const RollCase& c, int s, const QImage& oldLook, const QImage& newLook) {
    const int W = oldLook.width(), H = oldLook.height();
    const bool rows = c.direction == tedDown || c.direction == tedUp;
    const bool far = c.direction == tedLeft || c.direction == tedUp;
    const int L = rows ? H : W;
    const int S = std::max(c.size, 0);
    const int a = c.unroll ? std::min(S, L - s) : std::min(s, S);
    const int rollLo = c.unroll ? s - a : s;
    const std::vector<int> profile = RollProfile(a);
    QImage out(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int along = rows ? y : x;
            const int u = far ? L - 1 - along : along;
            auto at = [&](const QImage& img, int v) {
                const int real = far ? L - 1 - v : v;
                return rows ? img.pixel(x, real) : img.pixel(real, y);
            };
            QRgb p;
            if (u < rollLo) {
                p = newLook.pixel(x, y);
            } else if (u < rollLo + a) {
                p = c.unroll ? at(newLook, 2 * s - 1 - u) : at(oldLook, 2 * s - u);
                if (c.use3D && HasMMX()) {
                    // Entries count from the roll's edge at the lower coordinate.
                    const int lowEdge = far ? L - (rollLo + a) : rollLo;
                    p = shaded(p, profile[static_cast<std::size_t>(along - lowEdge + 1)]);
                }
            } else {
                p = oldLook.pixel(x, y);
            }
            out.setPixel(x, y, p);
        }
    return out;
}

std::string checkRoll(const RollCase& c, QSize size, int milliseconds, int* totalSteps = nullptr,
                      std::vector<int>* steps = nullptr) {
    TRollTransition effect;
    effect.setDirection(c.direction);
    effect.setUnroll(c.unroll);
    effect.setUse3D(c.use3D);
    effect.setSize(c.size);
    effect.setMilliseconds(milliseconds);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    std::string problem;
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (totalSteps)
                *totalSteps = info.totalSteps;
            if (steps && !info.isFinal)
                steps->push_back(info.step);
            if (!problem.empty())
                return;
            const QImage expected = info.isFinal ? newLook : expectedFrame(c, info.step, oldLook, newLook);
            for (int y = 0; y < size.height() && problem.empty(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (frame.pixel(x, y) != expected.pixel(x, y)) {
                        problem = QStringLiteral("step %1 (from %2): pixel %3, %4 is %5, expected %6")
                                      .arg(info.step)
                                      .arg(info.previousStep)
                                      .arg(x)
                                      .arg(y)
                                      .arg(frame.pixel(x, y), 8, 16)
                                      .arg(expected.pixel(x, y), 8, 16)
                                      .toStdString();
                        break;
                    }
        },
        100, 1u);
    return problem;
}

TEST(RollTransition, FramesOfEveryDirectionUnrollingAndRollingUp) {
    // 23 x 17 with a roll of 5: the roll grows over the first five steps when rolling up and
    // thins over the last five when unrolling; the shading saturates on bright and dark channels.
    for (TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
        for (bool unroll : {false, true})
            for (bool use3D : {false, true})
                for (int ms : {100000, 90}) {
                    const RollCase c{d, unroll, use3D, 5};
                    EXPECT_EQ(checkRoll(c, QSize(23, 17), ms), "")
                        << "direction " << int(d) << (unroll ? ", unrolling" : ", rolling up")
                        << (use3D ? ", shaded, " : ", flat, ") << ms << " ms";
                }
}

TEST(RollTransition, StepsAndTheRollsThickness) {
    // Down on 400 x 300: 301 steps.
    int total = 0;
    EXPECT_EQ(checkRoll({tedDown, false, true, 60}, QSize(400, 300), 300, &total), "");
    EXPECT_EQ(total, 301);
    EXPECT_EQ(checkRoll({tedRight, true, true, 60}, QSize(400, 30), 300, &total), "");
    EXPECT_EQ(total, 401);
    // Every step of unrolling to the right: with 60 steps left (step 341) the roll is 59 columns
    // thick and shows the new picture's columns 341 .. 399 from behind, down to the last column.
    std::vector<int> steps;
    EXPECT_EQ(checkRoll({tedRight, true, true, 60}, QSize(400, 6), 100000, &total, &steps), "");
    EXPECT_NE(std::find(steps.begin(), steps.end(), 341), steps.end());
    // A roll thicker than the area, and no roll at all (a plain wipe).
    EXPECT_EQ(checkRoll({tedLeft, true, true, 40}, QSize(23, 9), 100000), "");
    EXPECT_EQ(checkRoll({tedUp, false, true, 0}, QSize(23, 9), 100000), "");
    EXPECT_EQ(checkRoll({tedDown, true, false, -4}, QSize(23, 9), 100000), "");
}

TEST(RollTransition, ReversedUnrollRollsTheOldPictureUpFromTheOtherEdge) {
    auto frames = [](TTEEffectDirection d, bool unroll, bool reversed) {
        TRollTransition effect;
        effect.setDirection(d);
        effect.setUnroll(unroll);
        effect.setReversed(reversed);
        effect.setSize(4);
        effect.setMilliseconds(100000);
        std::vector<QImage> out;
        const QSize size(19, 13);
        EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
        effect.ExecuteWithBitmaps(
            look(size, false), look(size, true),
            [&](const QImage& f, lvfx::FrameInfo) { out.push_back(f.copy()); }, 100, 1u);
        return out;
    };
    EXPECT_EQ(frames(tedDown, true, true), frames(tedUp, false, false));
    EXPECT_EQ(frames(tedRight, false, true), frames(tedLeft, true, false));
    TRollTransition effect;
    effect.setReversed(true);
    EXPECT_FALSE(effect.IsUnrolling());
}

TEST(RollTransition, WithoutTheBlendRoutinesTheRollIsFlat) {
    // Use3D asks for shading; without the blend routines the roll comes out flat.
    setProcessorFeaturesForTesting(false, false);
    const std::string problem = checkRoll({tedRight, true, true, 5}, QSize(23, 9), 100000);
    TRollTransition effect;
    const bool shaded = effect.Is3D();
    const int aligned = effect.AlignedWidth(23);
    setProcessorFeaturesForTesting(true, true);
    EXPECT_FALSE(shaded);
    EXPECT_EQ(aligned, 23);
    setProcessorFeaturesForTesting(false, false);
    TRollTransition again;
    again.setUse3D(true);
    EXPECT_FALSE(again.Is3D());
    setProcessorFeaturesForTesting(true, true);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(again.AlignedWidth(23), 24);
}

TEST(RollTransition, SettingsAssignAndRegistration) {
    TRollTransition effect;
    EXPECT_EQ(effect.Direction(), tedDown);
    EXPECT_EQ(effect.Size(), 60);
    EXPECT_TRUE(effect.Unroll());
    EXPECT_TRUE(effect.Use3D());
    effect.setDirection(tedUpLeft); // not one of its directions
    EXPECT_EQ(effect.Direction(), tedDown);
    effect.setDirection(tedLeft);
    effect.setSize(12);
    effect.setUnroll(false);
    effect.setUse3D(false);
    effect.setMilliseconds(900);
    TRollTransition copy;
    copy.Assign(effect);
    EXPECT_EQ(copy.Direction(), tedLeft);
    EXPECT_EQ(copy.Size(), 12);
    EXPECT_FALSE(copy.Unroll());
    EXPECT_FALSE(copy.Use3D());
    EXPECT_EQ(copy.Milliseconds(), 900);
    auto made = CreateTransitionEffectByClassName(QStringLiteral("TRollTransition"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Description(), "Roll");
    EXPECT_EQ(made->EditorClassName(), "TRollTransitionEditor");
    EXPECT_TRUE(made->NeedsWorkBitmap());
}

} // namespace
