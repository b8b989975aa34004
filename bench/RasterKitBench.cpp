// The raster kit on full-HD pictures, next to memcpy of the same bytes (the ratio is what counts:
// a copy should cost about one memcpy, a stretch a few).

#include "transitions/RasterKit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace lvraster;

namespace {

constexpr int W = 1920, H = 1080;

// Each channel comes from x, y or x^y masked to 0..255, so neighbouring pixels differ. The slow
// setPixel calls run before the timed loops.
QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    return img;
}

void setBytes(benchmark::State& state) {
    // Every benchmark counts one full W x H RGB32 frame per iteration (1920 * 1080 * 4 = 8,294,400
    // bytes), even when its source is smaller, so its rate reads directly against BM_Memcpy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H * 4);
}

void BM_Memcpy(benchmark::State& state) {
    // Here the vector holds uint32_t, so a.size() * 4 below is the same 8,294,400 bytes as one
    // frame.
    std::vector<uint32_t> a(W * H, 1), b(W * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    setBytes(state);
}
BENCHMARK(BM_Memcpy);

void BM_CopyRect(benchmark::State& state) {
    const QImage src = picture(W, H);
    QImage dst(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        copyRect(dst, QPoint(0, 0), src, QRect(0, 0, W, H));
        benchmark::DoNotOptimize(dst.constBits());
    }
    setBytes(state);
}
BENCHMARK(BM_CopyRect);

void BM_ScrollRect(benchmark::State& state) {
    QImage img = picture(W, H);
    for (auto _ : state) {
        // The image is changed in place and never reset, so each pass starts from the previous
        // pass's result.
        scrollRect(img, QRect(0, 0, W, H), 0, 7);
        benchmark::DoNotOptimize(img.constBits());
    }
    setBytes(state);
}
BENCHMARK(BM_ScrollRect);

void BM_StretchUp(benchmark::State& state) {
    const QImage src = picture(1280, 720);
    QImage dst(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        // From 1280 x 720 up to 1920 x 1080 is a factor of 1.5 in each direction.
        stretchRect(dst, QRect(0, 0, W, H), src, QRect(0, 0, 1280, 720));
        benchmark::DoNotOptimize(dst.constBits());
    }
    setBytes(state);
}
BENCHMARK(BM_StretchUp);

// Rows squeezed sideways, as the elastic slides do: a third of the width (the widest spread of
// source pixels) and two thirds.
void BM_StretchSideways(benchmark::State& state) {
    const QImage src = picture(W, H);
    QImage dst(W, H, QImage::Format_RGB32);
    // With third = 640, the two calls write columns 0..639 and 640..1919, together covering the
    // destination once. Each call reads the whole 1920-wide source, squeezing it 3:1 and then 3:2.
    const int third = W / 3;
    for (auto _ : state) {
        stretchRect(dst, QRect(0, 0, third, H), src, QRect(0, 0, W, H));
        stretchRect(dst, QRect(third, 0, W - third, H), src, QRect(0, 0, W, H));
        benchmark::DoNotOptimize(dst.constBits());
    }
    setBytes(state);
}
BENCHMARK(BM_StretchSideways);

void BM_FillEllipse(benchmark::State& state) {
    QImage dst(W, H, QImage::Format_RGB32);
    for (auto _ : state) {
        fillEllipse(Ink::color(dst, 0xFF123456u), QRect(0, 0, W, H));
        benchmark::DoNotOptimize(dst.constBits());
    }
    setBytes(state);
}
BENCHMARK(BM_FillEllipse);

void BM_FillPolygonIntoBitMask(benchmark::State& state) {
    BitMask mask(W, H, true);
    // The wedge runs from the frame's centre to the right-hand corners and the bottom-left corner.
    // Filling it with false again each pass writes the same shape, so every iteration does equal
    // work.
    const QPoint wedge[] = {{960, 540}, {1920, 0}, {1920, 1080}, {0, 1080}};
    for (auto _ : state) {
        fillPolygon(Ink::bits(mask, false), wedge);
        benchmark::DoNotOptimize(mask.row(0));
    }
    setBytes(state);
}
BENCHMARK(BM_FillPolygonIntoBitMask);

} // namespace
