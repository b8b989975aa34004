// The zoom effect: the zoom rectangle and the per-step rectangles (the worked 1000 x 750 zoom,
// the 32-bit ratio, values from files kept inside the picture), frames against a model, the
// excluded region, the last picture, untimed runs and the two errors.

#include "EffectFixtures.h"

#include "transitions/TransEffRegistry.h"
#include "transitions/teZoom.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

// Maps target pixel i to the source pixel under its centre as (2i + 1) * source / (2 * target),
// truncated. 64-bit arithmetic keeps the product from overflowing. For example, source 20 and
// target 16 give i = 0 → 0 and i = 15 → 31 * 20 / 32 = 19.
int stretched(int i, int source, int target) {
    return static_cast<int>((2LL * i + 1) * source / (2LL * target));
}

// Prints left, top, right and bottom, where right and bottom are x + width and y + height.
std::string rectText(const QRect& r) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.x() + r.width())
        .arg(r.y() + r.height())
        .toStdString();
}

// ---- Geometry ------------------------------------------------------------------------------------

TEST(ZoomGeometry, TheWorkedZoomInto1000By750) {
    // Width 500 on a 1000 x 750 picture gives height 500 * 0.75 = 375, so the zoom rectangle is
    // 250, 0, 750, 375 as left, top, right, bottom.
    const QRect Z = ZoomSourceRect(QSize(1000, 750), 500, QPoint(250, 0));
    EXPECT_EQ(Z, lvraster::ltrb(250, 0, 750, 375));
    // The bottom edge travels from 750 to 375 one pixel a step, giving 375 step rectangles with
    // the last equal to Z.
    const std::vector<QRect> steps = ZoomStepRects(QSize(1000, 750), Z);
    ASSERT_EQ(steps.size(), 375u);
    QRect previous(0, 0, 1000, 750);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QRect& r = steps[i];
        const int k = static_cast<int>(i) + 1;
        SCOPED_TRACE("step " + std::to_string(k) + " " + rectText(r));
        EXPECT_EQ(r.y(), 0) << "the top edge stays";
        EXPECT_EQ(r.y() + r.height(), 750 - k) << "the bottom edge moves a pixel a step";
        // The sides move 2/3 of a pixel a step, symmetrically.
        EXPECT_LE(std::abs(r.x() - 2.0 * k / 3.0), 0.5 + 1e-3);
        // Z is centred across the picture (250 to 750 of 1000), so the right edge mirrors the
        // left.
        EXPECT_EQ(r.x() + r.width(), 1000 - r.x());
        // The left edge never moves back and never moves more than one pixel a step.
        EXPECT_LE(r.x() - previous.x(), 1);
        EXPECT_GE(r.x(), previous.x());
        previous = r;
    }
    EXPECT_EQ(steps.back(), Z);
}

TEST(ZoomGeometry, TheHeightUsesTheRatioAsA32BitFloat) {
    // 650 / 1000 held as a float is just below 0.65: 500 times it truncates to 324, not 325.
    EXPECT_EQ(ZoomSourceRect(QSize(1000, 650), 500, QPoint(0, 0)).height(), 324);
    // 750 / 1000 is exactly 0.75 as a float, so here the height is exactly 375.
    EXPECT_EQ(ZoomSourceRect(QSize(1000, 750), 500, QPoint(0, 0)).height(), 375);
}

TEST(ZoomGeometry, ValuesFromFilesStayInsideThePicture) {
    const QSize picture(1000, 750);
    const struct {
        int width;
        QPoint origin;
        QRect expected;
        const char* what;
    } cases[] = {
        {0, {10, 10}, QRect(10, 10, 1, 1), "no width: one pixel"},
        {-40, {0, 0}, QRect(0, 0, 1, 1), "a negative width"},
        {5000, {-20, -30}, QRect(0, 0, 1000, 750), "wider than the picture, outside it"},
        {400, {900, 700}, QRect(600, 450, 400, 300), "reaching out at the bottom right"},
        {400, {-5, 100}, QRect(0, 100, 400, 300), "reaching out at the left"},
    };
    // Width 0 or below becomes one pixel at the origin. A width past the picture becomes the whole
    // picture. A 400-wide rectangle (300 high) at 900, 700 is pushed back to 600, 450 so it ends
    // on the picture's edge, and one at x = -5 moves to 0.
    for (const auto& c : cases)
        EXPECT_EQ(ZoomSourceRect(picture, c.width, c.origin), c.expected) << c.what;
    // An empty picture gives an empty rectangle.
    EXPECT_TRUE(ZoomSourceRect(QSize(0, 0), 10, QPoint()).isEmpty());

    // A zoom rectangle that is the whole picture leaves nothing to travel: one step, itself.
    const QRect whole(0, 0, 1000, 750);
    EXPECT_EQ(ZoomStepRects(picture, whole), std::vector<QRect>{whole});
}

// ---- Frames -------------------------------------------------------------------------------------

// The zoom of a 40 x 30 picture (coded as "new") into a 24 x 18 area showing the old picture.
struct ZoomRun {
    // With the 0.75 ratio the geometry tests show, width 20 on the 40 x 30 picture gives a 20 x 15
    // rectangle at 10, 6.
    static constexpr int W = 24, H = 18;
    QRect target = QRect(3, 2, 16, 12);
    int zoomWidth = 20;
    QPoint origin = QPoint(10, 6);
    QRegion excluded;
    QImage picture = fxtest::newPicture(40, 30);

    // Copies these settings onto the effect's public fields, which must happen before it renders.
    void configure(TZoomTransition& effect) const {
        effect.ZoomWidth = zoomWidth;
        effect.ZoomOrigin = origin;
        effect.ZoomRectangle = target;
        effect.ExcludedRegion = excluded;
        effect.Picture = picture;
    }
    // Uses the same functions the geometry tests check, so the frame tests depend on those being
    // right.
    std::vector<QRect> steps() const {
        return ZoomStepRects(picture.size(), ZoomSourceRect(picture.size(), zoomWidth, origin));
    }
    // The frame of step k: the picture's rectangle k stretched into the target rectangle, the old
    // look elsewhere and in the excluded region.
    QImage frame(int k) const {
        // Steps are numbered from 1, so step k is entry k - 1.
        const QRect r = steps()[static_cast<std::size_t>(k - 1)];
        QImage out = fxtest::oldPicture(W, H);
        // Only pixels inside the target rectangle and outside the excluded region are zoomed. Each
        // coded pixel names the picture pixel it came from, so a wrong mapping shows up as a
        // difference.
        for (int y = target.y(); y < target.y() + target.height(); ++y)
            for (int x = target.x(); x < target.x() + target.width(); ++x)
                if (!excluded.contains(QPoint(x, y)))
                    out.setPixel(x, y,
                                 codeOf(r.x() + stretched(x - target.x(), r.width(), target.width()),
                                        r.y() + stretched(y - target.y(), r.height(), target.height()),
                                        true));
        return out;
    }
};

// Every frame must report the same total and match the model at its step. The final frame is
// compared with the last step, and the run must end on a final frame.
std::string checkFrames(const ZoomRun& z, const std::vector<fxtest::Frame>& frames) {
    const int total = static_cast<int>(z.steps().size());
    if (frames.empty())
        return "no frames";
    for (const fxtest::Frame& f : frames) {
        if (f.info.totalSteps != total)
            return std::to_string(f.info.totalSteps) + " steps, expected " + std::to_string(total);
        // The final frame is checked as the last step, whatever step it reports.
        const int step = f.info.isFinal ? total : f.info.step;
        if (const std::string diff = firstDifference(f.image, z.frame(step)); !diff.empty())
            return "step " + std::to_string(step) + (f.info.isFinal ? " (final)" : "") + ": " + diff;
    }
    if (!frames.back().info.isFinal)
        return "the last frame is not the final one";
    return "";
}

TEST(ZoomFrames, AShrinkingPartOfThePictureFillsTheTargetRectangle) {
    ZoomRun z;
    TZoomTransition effect;
    z.configure(effect);
    const auto frames =
        fxtest::renderEveryStep(effect, fxtest::oldPicture(z.W, z.H), fxtest::newPicture(z.W, z.H));
    EXPECT_EQ(checkFrames(z, frames), "");
    // The run ends fully zoomed in, not on the control's new look.
    EXPECT_EQ(firstDifference(frames.back().image, z.frame(static_cast<int>(z.steps().size()))), "");
}

TEST(ZoomFrames, SkippedStepsAndTheExcludedRegion) {
    ZoomRun z;
    // The second region runs past the area's bottom-right corner. Pixel 7, 5 lies in the first box
    // inside the target, so only the exclusion keeps it old.
    z.excluded = QRegion(5, 4, 6, 3) + QRegion(14, 10, 20, 20); // a caption box, and one reaching out
    TZoomTransition effect;
    z.configure(effect);
    // 200 ms at 25 frames a second cannot show every step, so steps are skipped.
    effect.setMilliseconds(200);
    const auto frames =
        fxtest::renderFrames(effect, fxtest::oldPicture(z.W, z.H), fxtest::newPicture(z.W, z.H), 25);
    EXPECT_EQ(checkFrames(z, frames), "");
    for (const fxtest::Frame& f : frames)
        EXPECT_EQ(f.image.pixel(7, 5), codeOf(7, 5, false)) << "the caption stays in every frame";
}

TEST(ZoomFrames, AZoomIntoTheWholePictureDrawsItOnce) {
    ZoomRun z;
    // Width 40 at the origin is the whole 40 x 30 picture, so there is one step and one frame.
    z.zoomWidth = 40;
    z.origin = QPoint(0, 0);
    TZoomTransition effect;
    z.configure(effect);
    effect.setMilliseconds(1000);
    const auto frames =
        fxtest::renderFrames(effect, fxtest::oldPicture(z.W, z.H), fxtest::newPicture(z.W, z.H), 25);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].info.totalSteps, 1);
    EXPECT_EQ(firstDifference(frames[0].image, z.frame(1)), "");
}

// Without time every step is drawn once, then the last; off screen the frame handed out is the
// zoomed picture.
TEST(ZoomFrames, WithoutTimeEveryStepIsDrawnOnceThenTheLast) {
    ZoomRun z;
    fxtest::Recording<TZoomTransition> effect;
    z.configure(effect);
    // With no time, the recorded canvases must be steps 1 to total - 1 in order. Only one frame is
    // handed out, and it shows the last step.
    effect.setMilliseconds(0);
    const auto frames =
        fxtest::renderFrames(effect, fxtest::oldPicture(z.W, z.H), fxtest::newPicture(z.W, z.H), 25);
    const int total = static_cast<int>(z.steps().size());
    ASSERT_EQ(static_cast<int>(effect.drawn.size()), total - 1);
    for (int k = 1; k < total; ++k) {
        ASSERT_EQ(effect.drawn[static_cast<std::size_t>(k - 1)].step, k);
        ASSERT_EQ(firstDifference(effect.drawn[static_cast<std::size_t>(k - 1)].canvas, z.frame(k)), "") << k;
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(firstDifference(frames[0].image, z.frame(total)), "");
}

TEST(ZoomFrames, OnScreenTheOverlayEndsZoomedIn) {
    ZoomRun z;
    fxtest::PictureControl control(fxtest::oldPicture(z.W, z.H));
    control.show();
    TZoomTransition effect;
    z.configure(effect);
    effect.setMilliseconds(0);
    QImage finalLook;
    // The hook captures the target canvas when the transition finalizes.
    effect.OnFinalizeTransition = [&](TTETransitionData& data) { finalLook = data.TargetCanvas().copy(); };
    ASSERT_TRUE(effect.Prepare(&control, QRect(0, 0, z.W, z.H)));
    // The control gets its new picture after Prepare. The captured look must still be the fully
    // zoomed picture rather than that new picture.
    control.setPicture(fxtest::newPicture(z.W, z.H));
    effect.Execute();
    EXPECT_EQ(firstDifference(finalLook, z.frame(static_cast<int>(z.steps().size()))), "");
}

TEST(ZoomErrors, APictureAndATargetRectangleAreNeeded) {
    const struct {
        bool picture;
        QRect target;
        const char* message;
    } cases[] = {
        {false, QRect(0, 0, 8, 8), "Bitmap to be zoomed not provided for Zoom transition."},
        {true, lvraster::ltrb(-1, -1, -1, -1), "ZoomRectangle must be provided for Zoom transition."},
        {true, lvraster::ltrb(-10, 0, 0, 8), "ZoomRectangle must be provided for Zoom transition."},
    };
    // A missing picture, the unset target rectangle, and a target starting left of the area each
    // throw their exact message before any frame is drawn. Afterwards TransitionBusy must read
    // false.
    for (const auto& c : cases) {
        TZoomTransition effect;
        EXPECT_EQ(effect.ZoomRectangle, lvraster::ltrb(-1, -1, -1, -1)) << "no target rectangle at first";
        if (c.picture)
            effect.Picture = fxtest::newPicture(10, 10);
        effect.ZoomRectangle = c.target;
        effect.ZoomWidth = 4;
        effect.setMilliseconds(100);
        int frames = 0;
        ASSERT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 8, 8)));
        try {
            effect.ExecuteWithBitmaps(
                fxtest::oldPicture(8, 8), fxtest::newPicture(8, 8),
                [&](const QImage&, lvfx::FrameInfo) { ++frames; }, 25);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(frames, 0) << "the error comes before any frame";
        EXPECT_FALSE(TransitionBusy());
    }
}

// Default zoom width 0, origin 0, 0 and no picture; there is no second pass and no old-picture
// requirement.
TEST(ZoomProperties, OnePassNoOldPictureRegistered) {
    TZoomTransition effect;
    EXPECT_EQ(effect.Description(), QStringLiteral("Zoom"));
    EXPECT_FALSE(effect.NeedsSourceImage());
    EXPECT_FALSE(effect.SupportsTwoPasses());
    EXPECT_FALSE(effect.AllowsControlRendering());
    EXPECT_EQ(effect.ZoomWidth, 0);
    EXPECT_EQ(effect.ZoomOrigin, QPoint(0, 0));
    EXPECT_TRUE(effect.Picture.isNull());
    EXPECT_TRUE(CreateTransitionEffectByClassName(QStringLiteral("TZoomTransition")));
}

} // namespace
