/*
 * Builds what the frame benchmarks share: reproducible noise pictures, a timed memcpy of one
 * frame, and FrameTimer, which measures that memcpy first and then starts its clock. A benchmark
 * constructs FrameTimer just before its loop and calls report or reportPerFrame once the loop
 * ends. The counters it sets are the per-frame time, that time divided by the memcpy time, and the
 * memcpy time itself.
 */
#include "FrameBench.h"

#include <cstring>
#include <random>
#include <vector>

namespace framebench {

QImage noiseFrame(unsigned seed) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < kHeight; ++y) {
        // Alpha is forced opaque and only the low 24 bits come from the generator, so the same
        // seed always gives the same picture.
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | (random() & 0x00FFFFFFu);
    }
    return image;
}

double measureMemcpyFrameMs(std::chrono::milliseconds budget) {
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    for (int i = 0; i < 5; ++i) // warm the pages and the caches
        std::memcpy(to.data(), from.data(), bytes);
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    int copies = 0;
    // The do-while makes at least one copy, so copies is never zero in the division below.
    do {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        ++copies;
        now = std::chrono::steady_clock::now();
    } while (now - start < budget);
    return std::chrono::duration<double, std::milli>(now - start).count() / copies;
}

FrameTimer::FrameTimer(benchmark::State& state) : state_(state) {
    // The memcpy runs for its 200 ms before start_ is set, so that time is not counted in
    // elapsedMs.
    memcpyMs_ = measureMemcpyFrameMs(std::chrono::milliseconds(200));
    start_ = std::chrono::steady_clock::now();
}

double FrameTimer::elapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

void FrameTimer::report(double frames) {
    const double elapsed = elapsedMs();
    if (frames < 0)
        frames = static_cast<double>(state_.iterations());
    // A loop of zero iterations reports nothing instead of dividing by zero.
    if (frames <= 0)
        return;
    reportPerFrame(elapsed / frames);
}

void FrameTimer::reportPerFrame(double msPerFrame) {
    state_.counters["ms_per_frame"] = msPerFrame;
    state_.counters["x_memcpy"] = msPerFrame / memcpyMs_;
    state_.counters["memcpy_ms"] = memcpyMs_;
}

} // namespace framebench
