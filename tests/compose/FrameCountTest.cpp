// Counting a transition's frames without pictures: for every row of the catalogue whose count does
// not depend on the pictures, the count of a run over photographs, of a run over blank pictures
// and of the count-only run (nothing drawn) are the same, with the same random pick, in one and
// two passes, over the whole frame and over a changed area of odd size, for several seeds. The
// rows whose count does depend on them (zoom, pan, float) are the ones named so. A table of what
// each way took, by effect, goes to the test's output.

#include "PictureFixtures.h"

#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/TransitionUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct Timing {
    int rows = 0;
    long long frames = 0;
    double realMs = 0, blankMs = 0, countMs = 0;
};

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(FrameCount, TheCountWithoutPicturesIsTheCountOfTheRunForEveryRowThatSaysSo) {
    const QSize size(200, 150);
    const QImage oldPhoto = fixtures::photoLike(size.width(), size.height(), 3);
    const QImage newPhoto = fixtures::photoLike(size.width(), size.height(), 8);
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(Qt::black);
    struct Setup {
        const char* name;
        TRect area; // the slide's changed area (Right 0: the whole frame)
        bool twoPasses;
        int ms;
    };
    const Setup setups[] = {
        {"whole frame, one pass", {0, 0, 0, 0}, false, 1000},
        {"odd area, two passes", {13, 7, 180, 140}, true, 1500},
        {"odd area, one pass, quick", {5, 21, 118, 88}, false, 300},
    };
    std::map<std::string, Timing> byEffect;
    int independentRows = 0;
    for (int row = 0; row < TransitionRowCount; ++row) {
        const TTransitionType type = TransitionCatalogue[static_cast<std::size_t>(row)].Type;
        TTransition descriptor;
        descriptor.TransitionNumber = static_cast<std::uint8_t>(row);
        const bool depends = FrameCountDependsOnPictures(descriptor, {});
        EXPECT_EQ(depends, type == ttZoom || type == ttPan || type == ttFloat) << "row " << row;
        if (depends)
            continue;
        ++independentRows;
        Timing& timing = byEffect[TransitionTypeName(type).toStdString()];
        ++timing.rows;
        for (const Setup& setup : setups) {
            for (std::uint32_t seed : {1u, 77u, 4242u}) {
                SCOPED_TRACE("row " + std::to_string(row) + ", " + setup.name + ", seed " +
                             std::to_string(seed));
                const auto setUp = [&](TTransition& t) {
                    t.TransitionNumber = static_cast<std::uint8_t>(row);
                    t.Milliseconds = setup.ms;
                    if (setup.twoPasses)
                        t.PassSetting = teTwoPasses;
                };
                TSlide slide;
                slide.ChangedArea = setup.area;
                auto t0 = std::chrono::steady_clock::now();
                TTransition real;
                setUp(real);
                TTransitionRunContext realContext(seed);
                const int fromPhotos =
                    RunTransition(realContext, real, newPhoto, oldPhoto, &slide, {}, {}, 25, {});
                timing.realMs += msSince(t0);
                t0 = std::chrono::steady_clock::now();
                TTransition blankRun;
                setUp(blankRun);
                TTransitionRunContext blankContext(seed);
                const int fromBlank =
                    RunTransition(blankContext, blankRun, blank, blank, &slide, {}, {}, 25, {});
                timing.blankMs += msSince(t0);
                t0 = std::chrono::steady_clock::now();
                TTransition counted;
                setUp(counted);
                TTransitionRunContext countContext(seed);
                const int countOnly = CountTransitionFrames(countContext, counted, blank, &slide, {}, {}, 25);
                timing.countMs += msSince(t0);
                EXPECT_GE(fromPhotos, 1);
                EXPECT_EQ(fromBlank, fromPhotos) << TransitionTypeName(type).toStdString();
                EXPECT_EQ(countOnly, fromPhotos) << TransitionTypeName(type).toStdString();
                timing.frames += fromPhotos;
            }
        }
    }
    EXPECT_GT(independentRows, 150);

    // A random transition picks as the run picks: its count is the count of the row it picks.
    const std::vector<std::uint8_t> set{0, 30, 70, 100, 140};
    TTransition random;
    random.TransitionNumber = RandomTransitionNumber;
    EXPECT_FALSE(FrameCountDependsOnPictures(random, set));
    EXPECT_TRUE(FrameCountDependsOnPictures(random, {0, static_cast<std::uint8_t>(FirstRowOfType(ttPan))}));
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        TTransition a, b;
        a.TransitionNumber = b.TransitionNumber = RandomTransitionNumber;
        TTransitionRunContext real(seed), counted(seed);
        EXPECT_EQ(CountTransitionFrames(counted, b, blank, nullptr, {}, set, 25),
                  RunTransition(real, a, newPhoto, oldPhoto, nullptr, {}, set, 25, {}))
            << "seed " << seed;
    }

    std::printf("%-16s %5s %8s %12s %12s %12s\n", "effect", "rows", "frames", "photos ms", "blank ms",
                "count ms");
    for (const auto& [name, t] : byEffect)
        std::printf("%-16s %5d %8lld %12.1f %12.1f %12.1f\n", name.c_str(), t.rows, t.frames, t.realMs,
                    t.blankMs, t.countMs);
}

} // namespace
