// The cross-fade's pixel loop on full-HD frames, each version of it, against a memcpy of one frame.
// The loop reads two frames and writes a third, so about 1.5 times the memcpy is the memory floor.

#include "FrameBench.h"

#include "transitions/teBlndWk.h"

#include <cstring>

namespace {

void memcpyFrame(benchmark::State& state) {
    const QImage from = framebench::noiseFrame(1);
    QImage to(from.size(), from.format());
    to.fill(0);
    framebench::FrameTimer timer(state);
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    timer.report();
}
BENCHMARK(memcpyFrame)->Unit(benchmark::kMillisecond);

void blendFrame(benchmark::State& state) {
    const auto version = static_cast<SimdLevel>(state.range(0));
    const BlendKernelFunction kernel = blendPixelsVersion(version);
    state.SetLabel(simdLevelName(version));
    if (!kernel) {
        state.SkipWithError("not available on this processor");
        return;
    }
    const QImage source = framebench::noiseFrame(1);
    const QImage destination = framebench::noiseFrame(2);
    QImage work = source.copy();
    const auto count = static_cast<std::size_t>(source.width()) * source.height();
    auto* out = reinterpret_cast<std::uint32_t*>(work.bits());
    const auto* d = reinterpret_cast<const std::uint32_t*>(destination.constBits());
    const auto* s = reinterpret_cast<const std::uint32_t*>(source.constBits());
    int level = 0;
    framebench::FrameTimer timer(state);
    for (auto _ : state) {
        level = level % 254 + 1;
        kernel(out, d, s, count, level);
        benchmark::ClobberMemory();
    }
    timer.report();
}
BENCHMARK(blendFrame)
    ->Arg(static_cast<int>(SimdLevel::None))
    ->Arg(static_cast<int>(SimdLevel::Sse2))
    ->Arg(static_cast<int>(SimdLevel::Avx2))
    ->Unit(benchmark::kMillisecond);

// What the effect calls: the version of the process's level (LUMENVALE_SIMD caps it), row by row
// over the pictures.
void blendBitmapsFrame(benchmark::State& state) {
    state.SetLabel(simdLevelName(activeSimdLevel()));
    const QImage source = framebench::noiseFrame(1);
    const QImage destination = framebench::noiseFrame(2);
    QImage work = source.copy();
    int level = 0;
    framebench::FrameTimer timer(state);
    for (auto _ : state) {
        level = level % 254 + 1;
        BlendBitmaps(work, destination, source, level);
        benchmark::ClobberMemory();
    }
    timer.report();
}
BENCHMARK(blendBitmapsFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
