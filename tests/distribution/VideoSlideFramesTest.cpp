// The video generator's slide frames: transitions run several slides at once must give exactly
// what composing and running one slide after the other gives (each slide composed over the frame
// the one before really ended on), frames, counts and ends, also where a run ends elsewhere than
// foreseen (a zoom, a pan, a shape floating through) and where the next slide is composed over
// the wrong frame at first. The reference is the same chain made to wait for every run's end.

#include "distribution/VideoSlideFrames.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr QSize kShow(320, 240);
constexpr int kZoomRow = 170;
constexpr int kFloatThroughRow = 169;
constexpr int kPanRow = 166;

QByteArray digest(const QImage& picture) {
    if (picture.isNull())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 4));
    return hash.result();
}

// What a chain gave for one slide.
struct SlideResult {
    int index = 0;
    int frames = 0;
    QString warning;
    QString error;
    QByteArray end;
    QByteArray held;
    std::vector<QByteArray> frameDigests;
    bool operator==(const SlideResult&) const = default;
};

class SlideFrameChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        show.CurrentSize = kShow;
        show.StyleSheet.RandomSet = {static_cast<std::uint8_t>(FirstRowOfType(ttWipe)),
                                     static_cast<std::uint8_t>(FirstRowOfType(ttCircle)),
                                     static_cast<std::uint8_t>(FirstRowOfType(ttBlock))};
    }

    // A picture of the show's size: stripes and a gradient that differ with `seed`, so that every
    // frame of a change between two of them differs.
    QString picture(int seed) {
        QImage image(kShow, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(
                    x, y,
                    qRgb((x * 3 + seed * 40) & 255, (y * 5 + seed * 70) & 255, ((x + y) / 8 % 2) * 200));
        const QString path = dir.filePath(QStringLiteral("picture%1.png").arg(seed));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    TSlide& add(const QString& file, int row, int ms = 400) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = TPlacement{std::int16_t(kShow.height()), std::int16_t(kShow.width()), 0, 0};
        slide->BorderWidth = 0;
        slide->Style_Sheet_Options = SStyleSheetOptions{};
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = 1000;
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(row);
        slide->Transition.Milliseconds = ms;
        return *show.Slides().Insert(show.Slides().Count(), QStringLiteral("slide"), std::move(slide));
    }

    // Every kind of slide change: plain effects, a zoom spacer zooming into the picture before
    // it, an overlay, a random pick, a pan, a blank spacer that shows nothing, a shape floating
    // through (it ends on the old look), a missing picture and a transition of no time.
    void everyKindOfSlide() {
        add(picture(1), FirstRowOfType(ttBlend));
        add(picture(2), FirstRowOfType(ttWipe));
        TSlide& zoom = add(QString(), kZoomRow, 600);
        zoom.Spacer = true;
        zoom.ZoomTarget = 120;
        zoom.ZoomOrigin.X = 60;
        zoom.ZoomOrigin.Y = 40;
        add(picture(3), kFloatThroughRow);
        add(picture(4), FirstRowOfType(ttCircle)).Overlay = true;
        add(picture(5), RandomTransitionNumber);
        add(picture(6), kPanRow);
        add(QString(), FirstRowOfType(ttBlend)).Spacer = true; // shows nothing: the frame stays
        add(picture(7), FirstRowOfType(ttBlock));
        add(dir.filePath("missing.png"), FirstRowOfType(ttPush));
        add(picture(8), FirstRowOfType(ttDiagonal), 0);
        add(picture(9), kFloatThroughRow);
        add(picture(10), FirstRowOfType(ttRadial));
    }

    lvvideo::SlideFramesSettings settings(int threads, bool keepFrames) const {
        lvvideo::SlideFramesSettings s;
        s.Fit = QRect(QPoint(0, 0), kShow);
        s.Client = kShow;
        s.FramesPerSecond = 25;
        s.BaseSeed = 11;
        s.Threads = threads;
        s.KeepFrames = keepFrames;
        return s;
    }

    // Runs a chain over the whole show; `waited` receives its slides that ended elsewhere.
    std::vector<SlideResult> run(lvvideo::SlideFramesSettings s, std::vector<bool>* waited = nullptr) {
        show.SetPlaying(true);
        std::vector<SlideResult> results;
        const bool keep = s.KeepFrames;
        {
            lvvideo::PicturePool pool(8);
            lvvideo::SlideFrameChain chain(show, std::move(s), abort, pool);
            while (lvvideo::SlideFrames* slide = chain.next()) {
                SlideResult r;
                r.index = slide->Index;
                r.warning = slide->Warning;
                QImage frame;
                if (keep) {
                    while (chain.nextFrame(slide, frame))
                        r.frameDigests.push_back(digest(frame));
                } else {
                    chain.finish(slide);
                }
                r.frames = slide->Frames;
                r.error = slide->Error;
                r.end = digest(slide->End);
                r.held = digest(slide->Held);
                results.push_back(std::move(r));
                chain.release(slide);
            }
            if (waited)
                *waited = chain.waitedForEnd();
        }
        show.SetPlaying(false);
        return results;
    }

    // One slide after the other: every slide waits for the end of the one before.
    std::vector<SlideResult> oneAfterTheOther(bool keepFrames) {
        lvvideo::SlideFramesSettings s = settings(1, keepFrames);
        s.WaitForEnd.assign(static_cast<std::size_t>(show.Slides().Count()), true);
        return run(std::move(s));
    }

    QTemporaryDir dir;
    TSlideShow show;
    std::atomic<bool> abort{false};
};

void expectSame(const std::vector<SlideResult>& expected, const std::vector<SlideResult>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].index, static_cast<int>(i));
        EXPECT_EQ(expected[i].frames, actual[i].frames);
        EXPECT_EQ(expected[i].warning, actual[i].warning);
        EXPECT_EQ(expected[i].error, actual[i].error);
        EXPECT_EQ(expected[i].end, actual[i].end) << "the slide ends on another frame";
        EXPECT_EQ(expected[i].held, actual[i].held);
        EXPECT_EQ(expected[i].frameDigests, actual[i].frameDigests);
    }
}

TEST_F(SlideFrameChainTest, CountsOnSeveralThreadsAreThoseOfOneSlideAfterTheOther) {
    everyKindOfSlide();
    const std::vector<SlideResult> reference = oneAfterTheOther(false);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(show.Slides().Count()));
    // The reference itself: every slide with a transition of time counted frames, the blank
    // spacer none, the missing picture named.
    EXPECT_EQ(reference[7].frames, 0);
    EXPECT_EQ(reference[7].end, reference[6].end) << "a spacer that shows nothing keeps the frame";
    EXPECT_GT(reference[2].frames, 1) << "the zoom spacer zooms";
    EXPECT_FALSE(reference[9].warning.isEmpty());
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        std::vector<bool> waited;
        expectSame(reference, run(settings(threads, false), &waited));
        ASSERT_EQ(waited.size(), reference.size());
        // Only a shape floating through ends on another frame than the new picture laid in
        // (the old look), and is found to when the next slide was composed before it ended.
        for (std::size_t i = 0; i < waited.size(); ++i)
            EXPECT_TRUE(!waited[i] || i == 3 || i == 11) << "slide " << i;
    }
}

TEST_F(SlideFrameChainTest, FramesOnSeveralThreadsAreThoseOfOneSlideAfterTheOther) {
    everyKindOfSlide();
    const std::vector<SlideResult> reference = oneAfterTheOther(true);
    std::vector<bool> waited;
    run(settings(4, false), &waited);
    for (const std::vector<bool>& waitFor : {std::vector<bool>{}, waited}) {
        SCOPED_TRACE(waitFor.empty() ? "foreseeing every end" : "waiting where the count found other ends");
        lvvideo::SlideFramesSettings s = settings(4, true);
        s.WaitForEnd = waitFor;
        expectSame(reference, run(std::move(s)));
    }
    for (const SlideResult& r : reference)
        EXPECT_EQ(static_cast<int>(r.frameDigests.size()), r.frames) << "slide " << r.index;
}

// Frames handed out in a box lie in its middle over black; the frame shown after the slide
// stays at the client size.
TEST_F(SlideFrameChainTest, FramesInABoxLieInItsMiddle) {
    add(picture(1), FirstRowOfType(ttBlend));
    add(picture(2), FirstRowOfType(ttWipe));
    lvvideo::SlideFramesSettings s = settings(2, true);
    s.Box = QSize(400, 300);
    show.SetPlaying(true);
    lvvideo::PicturePool pool(4);
    lvvideo::SlideFrameChain chain(show, std::move(s), abort, pool);
    int frames = 0;
    while (lvvideo::SlideFrames* slide = chain.next()) {
        QImage frame;
        while (chain.nextFrame(slide, frame)) {
            ASSERT_EQ(frame.size(), QSize(400, 300));
            EXPECT_EQ(frame.pixel(39, 29), 0xFF000000u);
            EXPECT_EQ(frame.pixel(360, 270), 0xFF000000u);
            ++frames;
        }
        EXPECT_EQ(slide->End.size(), kShow);
        EXPECT_EQ(slide->Held.size(), QSize(400, 300));
        EXPECT_EQ(slide->Held.copy(QRect(QPoint(40, 30), kShow)), slide->End);
        chain.release(slide);
    }
    EXPECT_GT(frames, 2);
    show.SetPlaying(false);
}

// Stop (the generation's abort) ends the chain between slides and in the middle of a run,
// with runs ahead and frames waiting: nothing more is handed out and every thread ends.
TEST_F(SlideFrameChainTest, AbortEndsEveryThread) {
    for (int i = 0; i < 12; ++i)
        add(picture(i % 4), FirstRowOfType(i % 2 ? ttWipe : ttBlend), 1000);
    for (bool keepFrames : {false, true}) {
        SCOPED_TRACE(keepFrames);
        abort = false;
        show.SetPlaying(true);
        lvvideo::PicturePool pool(4);
        lvvideo::SlideFrameChain chain(show, settings(4, keepFrames), abort, pool);
        lvvideo::SlideFrames* slide = chain.next();
        ASSERT_NE(slide, nullptr);
        QImage frame;
        if (keepFrames) {
            EXPECT_TRUE(chain.nextFrame(slide, frame));
        }
        abort = true;
        if (keepFrames) {
            while (chain.nextFrame(slide, frame)) {
            }
        } else {
            chain.finish(slide);
        }
        chain.release(slide);
        EXPECT_EQ(chain.next(), nullptr);
        chain.stop();
        show.SetPlaying(false);
    }
}

// A thread that runs out of memory while it loads, composes or runs a slide fails that slide with
// the reason, which the video then reports, instead of ending the program; the slides before it
// come as they would have.
TEST_F(SlideFrameChainTest, AThreadThatFailsOnASlideFailsThatSlideWithTheReason) {
    for (int i = 1; i <= 4; ++i)
        add(picture(i), FirstRowOfType(ttWipe));
    const std::vector<SlideResult> expected = oneAfterTheOther(true);
    for (const char* stage : {"load", "compose", "run"}) {
        for (const bool keepFrames : {false, true}) {
            SCOPED_TRACE(std::string(stage) + (keepFrames ? ", frames kept" : ", counted"));
            lvvideo::SlideFramesSettings s = settings(3, keepFrames);
            s.Probe = [stage](const char* at, int index) {
                if (index == 2 && std::string_view(at) == stage)
                    throw std::bad_alloc();
            };
            const std::vector<SlideResult> results = run(std::move(s));
            ASSERT_GE(results.size(), 3u);
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_TRUE(results[i].error.isEmpty()) << results[i].error.toStdString();
                EXPECT_EQ(results[i].frames, expected[i].frames);
                EXPECT_EQ(results[i].end, expected[i].end);
            }
            EXPECT_EQ(results[2].error, QStringLiteral("Slide 3 could not be made: std::bad_alloc"));
        }
    }
}

} // namespace
