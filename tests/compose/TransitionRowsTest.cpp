// Every catalogue row of the slide, push, drip, wipe, pan, float and zoom types, run the way the
// video generator runs a slide's transition, with every direction the descriptor can hold, reversed
// or not, in one or two passes: the last frame is the picture the run ends on, a seed gives the
// same frames again, and a frame in the middle differs from both ends.

#include "PictureFixtures.h"

#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "transitions/teZoom.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int W = 24, H = 16;

// Red = x, green = y, blue 0x40 in the old picture and 0xC0 in the new one.
QImage coded(int width, int height, bool isNew) {
    return fixtures::positionCoded(QSize(width, height), 1, 1, isNew ? 0xC0 : 0x40);
}

std::string describe(QRgb p) {
    return std::string(qBlue(p) == 0xC0   ? "new"
                       : qBlue(p) == 0x40 ? "old"
                                          : "other") +
           " (" + std::to_string(qRed(p)) + ", " + std::to_string(qGreen(p)) + ")";
}

std::string firstDifference(const QImage& actual, const QImage& expected) {
    return fixtures::firstDifference(actual, expected, describe);
}

struct Frames {
    std::vector<QImage> images;
    std::vector<lvfx::FrameInfo> infos;
};

Frames run(TTransition& t, const QImage& next, const QImage& target, TSlide* slide, std::uint32_t seed) {
    Frames frames;
    RunTransition(
        t, next, target, slide, {}, {}, 25,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            frames.images.push_back(frame.copy());
            frames.infos.push_back(info);
        },
        seed);
    return frames;
}

// The three properties; `end` is the picture the run ends on. A pan hands out no final frame
// (`lastIsFinal` false): its last frame is a step short of the end.
std::string checkProperties(TTransition& t, const QImage& next, const QImage& target, TSlide* slide,
                            const QImage& end, bool lastIsFinal = true) {
    const Frames a = run(t, next, target, slide, 7);
    if (a.images.size() < 3)
        return std::to_string(a.images.size()) + " frames";
    if (!lastIsFinal) {
        const lvfx::FrameInfo& last = a.infos.back();
        if (last.isFinal || last.step >= last.totalSteps)
            return "a final frame at step " + std::to_string(last.step);
        if (firstDifference(a.images.back(), target).empty())
            return "the last frame shows the old look";
    } else if (const std::string diff = firstDifference(a.images.back(), end); !diff.empty()) {
        return "the last frame " + diff;
    }
    const QImage& middle = a.images[a.images.size() / 2];
    if (firstDifference(middle, target).empty() || firstDifference(middle, end).empty())
        return "the middle frame equals an end";
    const Frames b = run(t, next, target, slide, 7);
    if (b.images.size() != a.images.size())
        return "the same seed gave " + std::to_string(b.images.size()) + " frames, then " +
               std::to_string(a.images.size());
    for (std::size_t i = 0; i < a.images.size(); ++i) {
        if (b.infos[i].step != a.infos[i].step || b.infos[i].pass != a.infos[i].pass)
            return "the same seed drew other steps at frame " + std::to_string(i);
        if (const std::string diff = firstDifference(b.images[i], a.images[i]); !diff.empty())
            return "the same seed, frame " + std::to_string(i) + ": " + diff;
    }
    return "";
}

// The part of the pan's larger picture the run ends on, by the descriptor's direction.
QImage panEnd(const QImage& picture, TTEEffectDirection direction) {
    switch (direction) {
    case tedRight:
    case tedDown:
        return picture.copy(0, 0, W, H);
    case tedUp:
        return picture.copy(0, picture.height() - H, W, H);
    default:
        return picture.copy(picture.width() - W, 0, W, H);
    }
}

struct Variant {
    TTEEffectDirection direction;
    bool reversed;
    bool twoPasses;
};

std::vector<Variant> variants() {
    std::vector<Variant> all;
    for (int d = tedNone; d <= tedRandom; ++d)
        for (const bool reversed : {false, true})
            for (const bool two : {false, true})
                all.push_back({TTEEffectDirection(d), reversed, two});
    return all;
}

std::string variantText(int row, const Variant& v) {
    return "row " + std::to_string(row) + " direction " + std::to_string(v.direction) +
           (v.reversed ? " reversed" : "") + (v.twoPasses ? " two passes" : "");
}

TEST(TransitionRows, EveryRowOfTheMovingTypesEndsRightIsReproducibleAndMoves) {
    const QImage target = coded(W, H, false), next = coded(W, H, true);
    const QImage panPicture = coded(W + 13, H + 9, true);
    for (const int row : {54, 70, 150, 151, 166, 167, 168, 169})
        for (const Variant& v : variants()) {
            TTransition t;
            t.TransitionNumber = static_cast<std::uint8_t>(row);
            t.Direction = v.direction;
            t.Reversed = v.reversed;
            t.PassSetting = v.twoPasses ? teTwoPasses : teOnePass;
            const bool pan = row == 166 || row == 167;
            const QImage& picture = pan ? panPicture : next;
            // Float Through carries the new picture across and leaves the old look.
            const QImage end = pan ? panEnd(panPicture, v.direction) : row == 169 ? target : next;
            EXPECT_EQ(checkProperties(t, picture, target, nullptr, end, !pan), "") << variantText(row, v);
        }
}

TEST(TransitionRows, EverySlideFlagAndWipeBand) {
    const QImage target = coded(W, H, false), next = coded(W, H, true);
    for (const Variant& v : variants()) {
        for (int flags = 0; flags < 8; ++flags) {
            TTransition t;
            t.TransitionNumber = 150;
            t.Direction = v.direction;
            t.Reversed = v.reversed;
            t.PassSetting = v.twoPasses ? teTwoPasses : teOnePass;
            t.SlideOut = flags & 1;
            t.ElasticDst = flags & 2;
            t.ElasticSrc = flags & 4;
            EXPECT_EQ(checkProperties(t, next, target, nullptr, next), "")
                << variantText(150, v) << " flags " << flags;
        }
        for (const int band : {0, 5, 30}) {
            TTransition t;
            t.TransitionNumber = 151;
            t.Direction = v.direction;
            t.Reversed = v.reversed;
            t.BandWidth = band;
            EXPECT_EQ(checkProperties(t, next, target, nullptr, next), "")
                << variantText(151, v) << " band " << band;
        }
    }
}

// A picture slide filling the frame, then a zoom spacer; the show's last picture is the one the
// spacer zooms into.
struct ZoomShow {
    TSlideShow show;
    TSlide* spacer = nullptr;
    explicit ZoomShow(const QImage& last) {
        show.CurrentSize = QSize(W, H);
        auto p = std::make_unique<TSlide>(&show);
        p->FileName = QStringLiteral("/pictures/first.jpg");
        p->Placement = TPlacement{12, 16, 0, 0};
        p->BorderWidth = 1;
        p->Style_Sheet_Options = SStyleSheetOptions{};
        TSlide::AddToShow(std::move(p), show, 0);
        auto s = std::make_unique<TSlide>(&show);
        s->Spacer = true;
        s->Transition.TransitionNumber = 170;
        s->ZoomTarget = 10;
        s->ZoomOrigin = TPoint{20, 9};
        spacer = TSlide::AddToShow(std::move(s), show, 1);
        show.SetLastPicture(last);
    }
};

TEST(TransitionRows, TheZoomRowEndsZoomedIntoThePredecessorsPicture) {
    const QImage last = coded(40, 30, true), target = coded(W, H, false);
    for (const int ms : {3000, 200}) {
        ZoomShow z(last);
        const std::vector<TEffectSetting> settings = ZoomSettings(z.spacer->Transition, target, *z.spacer);
        ASSERT_EQ(settings.size(), 5u);
        const QRect into = settings[4].Value.toRect();
        ASSERT_FALSE(into.isEmpty());
        // The zoom rectangle of the picture, stretched into the predecessor's picture area.
        const QRect Z = ZoomSourceRect(last.size(), 10, QPoint(20, 9));
        QImage end = target.copy();
        for (int y = into.y(); y < into.y() + into.height(); ++y)
            for (int x = into.x(); x < into.x() + into.width(); ++x)
                end.setPixel(
                    x, y,
                    last.pixel(Z.x() + int((2LL * (x - into.x()) + 1) * Z.width() / (2LL * into.width())),
                               Z.y() + int((2LL * (y - into.y()) + 1) * Z.height() / (2LL * into.height()))));
        z.spacer->Transition.Milliseconds = ms;
        EXPECT_EQ(checkProperties(z.spacer->Transition, target, target, z.spacer, end), "") << ms << " ms";
    }
}

} // namespace
