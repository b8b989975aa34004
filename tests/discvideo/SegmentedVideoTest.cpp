// The segments of a fixed-quantiser MPEG stream: a worker on every other core, what the unwritten segments
// hold counted as it really is (a picture held for many frames is one picture) and kept within
// the budget, segments written in order without a gap whatever order they finish in.

#include "discvideo/SegmentedVideo.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using lvencode::SegmentedVideo;

TVideoFormat fixedQuantiserMpeg2(QSize size) {
    TVideoFormat f = DiscVideoFormat(-1, TVideoStandard::Pal);
    f.Container = TVideoContainer::Mpeg2;
    f.Gop = 20;
    SetVideoFrameSize(f, size);
    return f;
}

// A grey picture of the format's size, level `level`.
lvencode::FramePtr greyPicture(const TVideoFormat& format, int level) {
    lvencode::FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = format.FrameSize.width();
    frame->height = format.FrameSize.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? frame->height : frame->height / 2;
        for (int y = 0; y < rows; ++y)
            std::fill_n(frame->data[plane] + std::ptrdiff_t{y} * frame->linesize[plane],
                        frame->linesize[plane], static_cast<std::uint8_t>(plane == 0 ? level : 128));
    }
    return frame;
}

TEST(SegmentedVideoTest, OneSegmentIsEncodedOnEveryOtherCore) {
    const TVideoFormat hd = fixedQuantiserMpeg2(QSize(1920, 1080));
    struct Case {
        int threads;
        int workers; // 0: a single encoder
    };
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const Case cases[] = {
        {1, 0}, {2, 2}, {3, 2}, {5, 2}, {8, 4}, {16, 8}, {0, cores < 2 ? 0 : std::max(2, cores / 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        const auto segments = lvencode::segmentedEncoder(hd, c.threads);
        if (c.workers == 0) {
            EXPECT_EQ(segments, nullptr);
            continue;
        }
        ASSERT_NE(segments, nullptr);
        EXPECT_EQ(segments->workers(), c.workers);
        EXPECT_EQ(segments->sliceThreads(), 1);
        // Half a segment of distinct full-HD pictures and one more picture for each worker.
        EXPECT_EQ(segments->budget(), (10 + c.workers) * 1920LL * 1080 * 3 / 2);
    }
    // A stream with a bit rate keeps one encoder, whose rate control must see the whole video.
    EXPECT_EQ(lvencode::segmentedEncoder(DiscVideoFormat(2, TVideoStandard::Pal), 8), nullptr);
}

// Many distinct pictures, then one picture held for a long time, through segments of 5 frames
// on 4 workers with room for 8 pictures: the segments come back in order and complete, and no
// more than the budget (plus the small packets) is ever held; the long hold costs one picture a
// segment, not one a frame.
TEST(SegmentedVideoTest, WhatUnwrittenSegmentsHoldStaysWithinTheBudget) {
    const TVideoFormat format = fixedQuantiserMpeg2(QSize(64, 48));
    const std::int64_t picture = 64 * 48 * 3 / 2;
    SegmentedVideo segments(format, 4, 5, 1, 8 * picture);
    std::int64_t expectedFirst = 0;
    int written = 0;
    const auto write = [&](SegmentedVideo::Segment& segment, QString&) {
        EXPECT_EQ(segment.first, expectedFirst) << "segment " << written;
        EXPECT_LE(segment.count, 5);
        EXPECT_EQ(static_cast<std::int64_t>(segment.packets.size()), segment.count);
        expectedFirst += segment.count;
        ++written;
        return true;
    };
    QString error;
    for (int k = 0; k < 60; ++k) {
        const lvencode::FramePtr grey = greyPicture(format, 16 + 3 * k);
        ASSERT_TRUE(grey);
        ASSERT_TRUE(segments.add(grey.get(), 1 + k % 3, write, error)) << error.toStdString();
    }
    const lvencode::FramePtr held = greyPicture(format, 200);
    ASSERT_TRUE(segments.add(held.get(), 5000, write, error)) << error.toStdString();
    ASSERT_TRUE(segments.finish(write, error)) << error.toStdString();
    const std::int64_t frames = 60 + 60 / 3 * 3 + 5000; // repeats 1, 2, 3 in turn
    EXPECT_EQ(expectedFirst, frames);
    EXPECT_EQ(written, (frames + 4) / 5);
    EXPECT_LE(segments.peakHeldBytes(), 8 * picture + 16 * 1024);
}

// A failing write ends the video: the error comes back and adding stops.
TEST(SegmentedVideoTest, AFailedWriteIsReported) {
    const TVideoFormat format = fixedQuantiserMpeg2(QSize(64, 48));
    SegmentedVideo segments(format, 2, 5, 1, 1 << 20);
    const auto write = [](SegmentedVideo::Segment&, QString& error) {
        error = QStringLiteral("disc full");
        return false;
    };
    const lvencode::FramePtr grey = greyPicture(format, 90);
    QString error;
    bool ok = true;
    for (int k = 0; ok && k < 100; ++k)
        ok = segments.add(grey.get(), 1, write, error);
    if (ok)
        ok = segments.finish(write, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("disc full"));
}

} // namespace
