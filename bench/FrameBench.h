#pragma once

// Shared by the frame benchmarks: full-HD pictures, and the time of a memcpy of one frame measured
// in the same process, so that every figure can be read as a multiple of the memory floor.

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>

namespace framebench {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;

// An RGB32 picture of kWidth x kHeight filled with noise from `seed` (noise, so that no path can
// take a shortcut over equal pixels).
QImage noiseFrame(unsigned seed);

// Milliseconds for one memcpy of a kWidth x kHeight RGB32 frame between two buffers: the mean
// over copies made for about `budget`.
double measureMemcpyFrameMs(std::chrono::milliseconds budget);

// Measures a memcpy of one frame, then times the loop of a benchmark with the steady clock and
// reports, per frame, "ms_per_frame" and "x_memcpy" (the ratio to that memcpy). The memcpy is
// measured again for every benchmark, just before its loop, because other work on the machine
// changes both figures alike.
class FrameTimer {
public:
    explicit FrameTimer(benchmark::State& state);
    // Reports `frames` frames drawn during the loop (default: one per iteration).
    void report(double frames = -1);
    // Reports a per-frame time measured by the caller.
    void reportPerFrame(double msPerFrame);
    // Milliseconds since the loop started.
    double elapsedMs() const;
    // The memcpy of one frame, in milliseconds.
    double memcpyMs() const { return memcpyMs_; }

private:
    benchmark::State& state_;
    double memcpyMs_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace framebench
