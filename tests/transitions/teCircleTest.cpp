// The circle effect: step counts, centres, sub-style pairs, the disc geometry, and frames checked
// pixel by pixel against discs computed here, with and without smoothing.

#include "transitions/teCircle.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teMskWk.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

// Whether pixel (x, y) lies in the disc of radius r about P: its centre is no farther than r.
bool inDisc(int x, int y, QPoint P, int r) {
    const long long dx = 2LL * x + 1 - 2LL * P.x();
    const long long dy = 2LL * y + 1 - 2LL * P.y();
    return r > 0 && dx * dx + dy * dy <= 4LL * r * r;
}

TEST(CircleGeometry, StepsReachTheFarthestCorner) {
    const struct {
        int style, subStyle, steps;
    } cases[] = {{1, 1, 251}, {1, 2, 251}, {2, 1, 501}, {2, 6, 501},
                 {3, 1, 428}, {3, 6, 428}, {3, 3, 362}, {3, 8, 362}};
    for (const auto& c : cases)
        EXPECT_EQ(CircleSteps(c.style, c.subStyle, 400, 300), c.steps) << c.style << "/" << c.subStyle;
}

TEST(CircleGeometry, OddAreasHalveTheirSizesInWholePixelsBeforeSquaring) {
    // 35 x 27: the halves are 17 and 13. sqrt(458) = 21.4, sqrt(1954) = 44.2, sqrt(1394) = 37.3,
    // sqrt(1018) = 31.9 (rounded up).
    const struct {
        int style, subStyle, steps;
    } cases[] = {{1, 1, 22}, {1, 2, 22}, {2, 1, 45}, {2, 8, 45},
                 {3, 1, 38}, {3, 6, 38}, {3, 3, 33}, {3, 7, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(CircleSteps(c.style, c.subStyle, 35, 27), c.steps) << c.style << "/" << c.subStyle;
}

TEST(CircleGeometry, OnEvenAreasTheLastDrawnDiscHoldsEveryPixel) {
    for (const QSize size : {QSize(400, 300), QSize(1920, 1080), QSize(10, 400), QSize(64, 48)})
        for (int style = 1; style <= 3; ++style)
            for (int sub = 1; sub <= 8; ++sub) {
                const QPoint P = CircleCentre(style, sub, size.width(), size.height());
                const int last = CircleSteps(style, sub, size.width(), size.height()) - 1;
                for (const QPoint corner :
                     {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                      QPoint(size.width() - 1, size.height() - 1)})
                    EXPECT_TRUE(inDisc(corner.x(), corner.y(), P, last))
                        << style << "/" << sub << " on " << size.width() << " x " << size.height();
            }
}

TEST(CircleGeometry, CentresOfEverySubStyle) {
    const int W = 400, H = 301;
    const struct {
        int style, subStyle;
        QPoint centre;
    } cases[] = {
        {1, 1, {200, 150}}, {1, 2, {200, 150}}, {2, 1, {0, 0}},   {2, 5, {0, 0}},   {2, 2, {W, H}},
        {2, 6, {W, H}},     {2, 3, {0, H}},     {2, 7, {0, H}},   {2, 4, {W, 0}},   {2, 8, {W, 0}},
        {3, 1, {0, 150}},   {3, 5, {0, 150}},   {3, 2, {W, 150}}, {3, 6, {W, 150}}, {3, 3, {200, 0}},
        {3, 7, {200, 0}},   {3, 4, {200, H}},   {3, 8, {200, H}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CircleCentre(c.style, c.subStyle, W, H), c.centre) << c.style << "/" << c.subStyle;
}

TEST(CircleGeometry, DiscsGrowByOnePixelAndTheInnerSquareLiesInside) {
    const QPoint P(50, 40);
    for (int r = 0; r <= 60; ++r) {
        EXPECT_EQ(CircleDisc(P, r), QRect(P.x() - r, P.y() - r, 2 * r, 2 * r));
        const QRect inner = CircleInner(P, r);
        for (int y = P.y() - r - 1; y <= P.y() + r + 1; ++y)
            for (int x = P.x() - r - 1; x <= P.x() + r + 1; ++x) {
                EXPECT_TRUE(!inDisc(x, y, P, r) || inDisc(x, y, P, r + 1)) << r;
                EXPECT_TRUE(!inner.contains(x, y) || inDisc(x, y, P, r))
                    << "inner square of " << r << " at " << x << ", " << y;
            }
        EXPECT_TRUE(r < 3 || !inner.isEmpty()) << r;
    }
    EXPECT_TRUE(CircleInner(P, 2).isEmpty());
}

TEST(CircleTransition, SubStylesPairGrowingAndShrinkingAboutOnePoint) {
    TCircleTransition effect;
    EXPECT_EQ(effect.StyleCount(), 3);
    const int counts[] = {0, 2, 8, 8};
    for (int style = 0; style <= 3; ++style)
        EXPECT_EQ(effect.SubStyleCount(style), counts[style]);
    EXPECT_EQ(effect.ReversedSubStyle(1, 1), 2);
    EXPECT_EQ(effect.ReversedSubStyle(1, 2), 1);
    for (int sub = 1; sub <= 8; ++sub)
        for (int style : {2, 3})
            EXPECT_EQ(effect.ReversedSubStyle(style, sub), sub <= 4 ? sub + 4 : sub - 4);
    for (const auto& [style, sub, shrinks] :
         {std::tuple{1, 1, false}, {1, 2, true}, {2, 4, false}, {2, 5, true}, {3, 3, false}, {3, 8, true}}) {
        effect.setStyle(style);
        effect.setSubStyle(sub);
        EXPECT_EQ(effect.InvertsMask(), shrinks) << style << "/" << sub;
        EXPECT_EQ(effect.UsesTwoSmoothMasks(), !shrinks) << style << "/" << sub;
        EXPECT_TRUE(effect.UsesPreviousMask());
    }
}

QImage look(QSize size, bool isNew) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(5 * x & 255, 7 * y & 255, isNew ? 255 : 0));
    return image;
}

// The step at which pixel (x, y) turns on the 1-bit mask, and at which its grey starts to fade.
// On odd-sized areas a corner pixel may lie outside every disc the steps paint: a growing disc
// never reaches it and a shrinking one has left it at its first step. The 1-bit mask turns it
// with the final frame or the first; no grey is painted on it.
struct Turn {
    int bit;
    int fade;
    bool painted;
};

Turn turnOf(int x, int y, int style, int sub, int W, int H) {
    const QPoint P = CircleCentre(style, sub, W, H);
    const int N = CircleSteps(style, sub, W, H);
    if (!CircleShrinks(style, sub)) {
        int k = 1;
        while (!inDisc(x, y, P, k))
            ++k;
        return {k, k, k <= N};
    }
    // Shrinking: new once outside the disc of radius N - s. Painting what is still old starts the
    // grey a step earlier.
    int k = 1;
    while (inDisc(x, y, P, N - k))
        ++k;
    return {k, k - 1, k >= 2};
}

// Runs the circle off screen over a W x H area and compares every frame with the discs.
std::string checkCircle(TCircleTransition& effect, int W, int H, int milliseconds, int* frameCount = nullptr,
                        int framesPerSecond = 100) {
    const QSize size(W, H);
    const QImage oldLook = look(size, false), newLook = look(size, true);
    const int level = effect.SmoothingLevel();
    const TMaskSmoothing k = MaskSmoothing(level);
    std::string problem;
    effect.setMilliseconds(milliseconds);
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    std::vector<Turn> turns;
    const int frames = effect.ExecuteWithBitmaps(
        oldLook, newLook,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            if (!problem.empty())
                return;
            if (turns.empty()) {
                const int style = effect.EffectiveStyle(), sub = effect.EffectiveSubStyle();
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        turns.push_back(turnOf(x, y, style, sub, W, H));
            }
            for (int y = 0; y < H && problem.empty(); ++y)
                for (int x = 0; x < W; ++x) {
                    const Turn t = turns[static_cast<std::size_t>(y * W + x)];
                    QRgb expected;
                    if (info.isFinal) {
                        expected = newLook.pixel(x, y);
                    } else if (level == 0) {
                        expected = (info.step >= t.bit ? newLook : oldLook).pixel(x, y);
                    } else if (!t.painted) {
                        // No grey reaches it: it shows one of the pictures, never a mix.
                        expected = frame.pixel(x, y) == newLook.pixel(x, y) ? newLook.pixel(x, y)
                                                                            : oldLook.pixel(x, y);
                    } else {
                        const int gray = info.step < t.fade
                                             ? 255
                                             : std::max(0, k.FirstGray - (info.step - t.fade) * k.GrayStep);
                        expected = lvmask::smoothPixel(oldLook.pixel(x, y), newLook.pixel(x, y),
                                                       static_cast<std::uint8_t>(gray));
                    }
                    if (frame.pixel(x, y) != expected) {
                        problem = QStringLiteral("step %1 (from %2) of %3: pixel %4, %5 is %6, expected %7")
                                      .arg(info.step)
                                      .arg(info.previousStep)
                                      .arg(info.totalSteps)
                                      .arg(x)
                                      .arg(y)
                                      .arg(frame.pixel(x, y), 8, 16)
                                      .arg(expected, 8, 16)
                                      .toStdString();
                        break;
                    }
                }
        },
        framesPerSecond, 1u);
    if (frameCount)
        *frameCount = frames;
    return problem;
}

TEST(CircleTransition, OneBitFramesShowTheDiscOrItsOutside) {
    for (int style = 1; style <= 3; ++style)
        for (int sub = 1; sub <= (style == 1 ? 2 : 8); ++sub)
            for (int ms : {100000, 120}) { // every step; about three steps a frame
                TCircleTransition effect;
                effect.setStyle(style);
                effect.setSubStyle(sub);
                for (const QSize size : {QSize(38, 30), QSize(37, 29)}) {
                    int frames = 0;
                    EXPECT_EQ(checkCircle(effect, size.width(), size.height(), ms, &frames), "")
                        << style << "/" << sub << ", " << ms << " ms on " << size.width() << " x "
                        << size.height();
                    EXPECT_GT(frames, 2);
                }
            }
}

TEST(CircleTransition, SmoothedFramesFadeEachRingInOverSeveralSteps) {
    for (const auto& [style, sub] : {std::pair{1, 1}, {1, 2}, {2, 3}, {2, 6}, {3, 2}, {3, 7}})
        for (int level : {1, 3, 6})
            for (int ms : {100000, 200, 40}) {
                TCircleTransition effect;
                effect.setStyle(style);
                effect.setSubStyle(sub);
                effect.setSmoothingLevel(level);
                for (const QSize size : {QSize(36, 28), QSize(35, 27)})
                    EXPECT_EQ(checkCircle(effect, size.width(), size.height(), ms), "")
                        << style << "/" << sub << ", level " << level << ", " << ms << " ms on "
                        << size.width() << " x " << size.height();
            }
}

TEST(CircleTransition, SmoothedFramesAtVideoRatesFadeEachRingInToo) {
    // Frames of several steps each, past the last disc too, on an area where the discs of a corner
    // leave the area by far: a pixel must not come back into the frame's work once it is new.
    for (const auto& [style, sub] : {std::pair{1, 1}, {1, 2}, {2, 2}, {2, 3}, {2, 8}, {3, 4}})
        for (int level : {1, 3})
            for (const auto& [ms, fps] : {std::pair{1000, 60}, {3000, 25}}) {
                TCircleTransition effect;
                effect.setStyle(style);
                effect.setSubStyle(sub);
                effect.setSmoothingLevel(level);
                EXPECT_EQ(checkCircle(effect, 64, 48, ms, nullptr, fps), "")
                    << style << "/" << sub << ", level " << level << ", " << ms << " ms at " << fps << " fps";
            }
}

TEST(CircleTransition, ReversedOutIsInAndACornerDiscReachesTheOppositeCorner) {
    auto frames = [](int style, int sub, bool reversed) {
        TCircleTransition effect;
        effect.setStyle(style);
        effect.setSubStyle(sub);
        effect.setReversed(reversed);
        effect.setMilliseconds(100000);
        std::vector<QImage> out;
        const QSize size(21, 15);
        EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
        effect.ExecuteWithBitmaps(
            look(size, false), look(size, true),
            [&](const QImage& f, lvfx::FrameInfo) { out.push_back(f.copy()); }, 100, 1u);
        return out;
    };
    EXPECT_EQ(frames(1, 1, true), frames(1, 2, false));
    EXPECT_EQ(frames(2, 7, true), frames(2, 3, false));
    EXPECT_NE(frames(1, 1, false), frames(1, 2, false));
    // From (0, 0) on 400 x 300: the last drawn step (500) covers the pixel in the far corner.
    EXPECT_TRUE(inDisc(399, 299, QPoint(0, 0), CircleSteps(2, 1, 400, 300) - 1));
    const auto corner = frames(2, 1, false);
    const QImage newLook = look(QSize(21, 15), true);
    EXPECT_EQ(corner[corner.size() - 2].pixel(20, 14), newLook.pixel(20, 14));
}

TEST(CircleTransition, IsRegisteredUnderItsName) {
    auto effect = CreateTransitionEffectByClassName(QStringLiteral("TCircleTransition"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Description(), "Circle");
    EXPECT_EQ(effect->EditorClassName(), "TMaskedTransitionEditor");
}

} // namespace
