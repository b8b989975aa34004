// The transition demonstration window: its built look, the first look with the name in white,
// the run to the second picture with the name in lime, Pan and Float, the pause and the close.

#include "designer/SlideTransition.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"
#include "transitions/TransEff.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint8_t kDissolve = 0;
constexpr std::uint8_t kPanSlide = 166;
constexpr std::uint8_t kFloatIn = 168;
constexpr std::uint8_t kRandom = 255;

bool isLime(QRgb pixel) {
    return qRed(pixel) < 40 && qGreen(pixel) > 215 && qBlue(pixel) < 40;
}

bool isWhite(QRgb pixel) {
    return qRed(pixel) > 215 && qGreen(pixel) > 215 && qBlue(pixel) > 215;
}

// Pixels of `picture` inside `area` for which `test` holds.
int count(const QImage& picture, const QRect& area, bool (*test)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(picture.pixel(x, y));
    return n;
}

QImage stretchedPicture(int which, QSize size) {
    return TSlideTransitionForm::DemonstrationPicture(which)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// What the test sees of one demonstration: the pauses asked for, and the transition's region and
// the image's picture at the moment of the pause (after the run, before the window closes).
struct Demonstration {
    std::vector<int> pauses;
    QRegion regionDuringPause;
    QImage pictureAtPause;
    bool visibleAtPause = false;
};

Demonstration demonstrate(TTransition& transition, const QString& name,
                          const std::vector<std::uint8_t>& randomSet = {}) {
    Demonstration seen;
    TSlideTransitionForm form;
    form.Pause = [&](int ms) {
        seen.pauses.push_back(ms);
        seen.regionDuringPause = transition.Region;
        seen.pictureAtPause = form.FxImage1()->Picture().copy();
        seen.visibleAtPause = form.isVisible();
    };
    form.Demonstrate(transition, name, randomSet);
    EXPECT_FALSE(form.isVisible()) << "the window closes at the end";
    EXPECT_EQ(form.size(), TSlideTransitionForm::DemonstrationPicture(1).size() * 2);
    EXPECT_EQ(form.FxImage1()->geometry(), form.rect());
    return seen;
}

TEST(SlideTransitionForm, AsBuilt) {
    TSlideTransitionForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumenvale - Transition"));
    EXPECT_EQ(form.size(), QSize(347, 323));
    EXPECT_EQ(form.FxImage1()->geometry(), QRect(32, 16, 305, 289));
    const QImage first = TSlideTransitionForm::DemonstrationPicture(1);
    const QImage second = TSlideTransitionForm::DemonstrationPicture(2);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
}

TEST(SlideTransitionForm, RunsToTheSecondPictureWithTheNameInLime) {
    TTransition transition;
    transition.TransitionNumber = kDissolve;
    transition.Milliseconds = 100;
    const Demonstration seen = demonstrate(transition, QStringLiteral("Dissolve"));
    EXPECT_EQ(seen.pauses, std::vector<int>{TSlideTransitionForm::kPauseMilliseconds});
    EXPECT_TRUE(seen.visibleAtPause) << "the pause comes before the window closes";
    EXPECT_TRUE(seen.regionDuringPause.isEmpty()) << "only a Float has an outline";
    EXPECT_TRUE(transition.Region.isEmpty());

    const QImage& shown = seen.pictureAtPause;
    const QSize client = TSlideTransitionForm::DemonstrationPicture(1).size() * 2;
    ASSERT_EQ(shown.size(), client);
    // Away from the name, the second picture stretched over the window.
    const QImage expected = stretchedPicture(2, client);
    for (QPoint p :
         {QPoint(0, 0), QPoint(client.width() - 1, client.height() - 1), QPoint(5, client.height() - 5)})
        EXPECT_EQ(shown.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();
    // The name in the middle band, in lime, and nowhere white.
    const QRect band(0, client.height() / 2 - 30, client.width(), 60);
    EXPECT_GT(count(shown, band, isLime), 30);
    EXPECT_EQ(count(shown, QRect(QPoint(0, 0), client), isLime), count(shown, band, isLime))
        << "the name lies in the middle band";
    EXPECT_EQ(count(shown, band, isWhite), 0) << "the white name of the first look is gone";
    EXPECT_FALSE(TransitionBusy());
}

TEST(SlideTransitionForm, FloatCarriesTheNamesOutlineForTheRunOnly) {
    TTransition transition;
    transition.TransitionNumber = kFloatIn;
    transition.Milliseconds = 100;
    const QString name = QStringLiteral("Float In");
    const Demonstration seen = demonstrate(transition, name);
    ASSERT_FALSE(seen.regionDuringPause.isEmpty());
    const QSize client = TSlideTransitionForm::DemonstrationPicture(1).size() * 2;
    const QRect outline = seen.regionDuringPause.boundingRect();
    EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(outline));
    EXPECT_LT(std::abs(outline.center().x() - client.width() / 2), 12) << "the name is centred";
    EXPECT_LT(std::abs(outline.center().y() - client.height() / 2), 24);
    EXPECT_GT(outline.width(), outline.height()) << "a line of text";
    EXPECT_TRUE(transition.Region.isEmpty()) << "cleared after the run";
    // A Float brings the name in over the first picture.
    const QImage first = stretchedPicture(1, client);
    EXPECT_EQ(seen.pictureAtPause.pixel(0, 0), first.pixel(0, 0));
}

TEST(SlideTransitionForm, PanAndRandomRunAtTheWindowsSize) {
    const struct {
        const char* what;
        std::uint8_t row;
        std::vector<std::uint8_t> randomSet;
    } cases[] = {
        {"Pan over a picture twice the window", kPanSlide, {}},
        {"random, from a set of one dissolve", kRandom, {kDissolve}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTransition transition;
        transition.TransitionNumber = c.row;
        transition.Milliseconds = 100;
        const Demonstration seen = demonstrate(transition, QStringLiteral("Name"), c.randomSet);
        EXPECT_EQ(seen.pauses.size(), 1u);
        EXPECT_EQ(seen.pictureAtPause.size(), TSlideTransitionForm::DemonstrationPicture(1).size() * 2);
        EXPECT_TRUE(seen.regionDuringPause.isEmpty());
        EXPECT_EQ(transition.TransitionNumber, c.row) << "the caller's descriptor keeps its row";
    }
}

} // namespace

namespace {

TEST(SlideTransitionForm, ASlideRunsTheTransitionItPlaysWith) {
    // The slide's own transition is a dissolve; with the transition option it takes the style
    // sheet's Float In.
    const struct {
        const char* what;
        bool fromStyleSheet;
        bool floats;
    } cases[] = {{"own transition", false, false}, {"the style sheet's transition", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStyleSheet sheet;
        sheet.Transition.TransitionNumber = kFloatIn;
        sheet.Transition.Milliseconds = 100;
        TSlide slide;
        slide.Transition.TransitionNumber = kDissolve;
        slide.Transition.Milliseconds = 100;
        if (c.fromStyleSheet)
            slide.Style_Sheet_Options.Include(ssTransition);

        TSlideTransitionForm form;
        bool endedOnFirstPicture = false;
        form.Pause = [&](int) {
            // A Float ends on the first picture with the name floated in; a dissolve on the second.
            const QImage shown = form.FxImage1()->Picture();
            endedOnFirstPicture = shown.pixel(0, 0) == stretchedPicture(1, shown.size()).pixel(0, 0);
        };
        form.DemonstrateSlide(slide, sheet, QStringLiteral("Name"));
        EXPECT_EQ(endedOnFirstPicture, c.floats);
        EXPECT_EQ(slide.Transition.TransitionNumber, kDissolve) << "the slide is not changed";
        EXPECT_TRUE(slide.Transition.Region.isEmpty());
    }
}

} // namespace
