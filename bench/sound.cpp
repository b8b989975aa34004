// Decoding and mixing speed of the sound library: two MP3 streams (stereo, about 190 kbit/s,
// pink noise over a tone, so the decoder works as hard as on music) mixed in the non-real-time
// mode, as the video generator renders its sound tracks. "x_realtime" is how many seconds of
// sound are produced per second of work; the real-time output needs 1.

#include "platform/SoundLibrary.h"
#include "support/SoundFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kSeconds = 30;

QString makeMusicLikeMp3(const QString& folder, const QString& name, int seed) {
    const QString path = folder + '/' + name + ".mp3";
    const QString source =
        QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.3:s=%2,aformat=channel_layouts=stereo")
            .arg(kSeconds)
            .arg(seed);
    if (!lvtest::runFfmpeg({"-f", "lavfi", "-i", source, "-c:a", "libmp3lame", "-q:a", "2", path}))
        return {};
    return path;
}

QTemporaryDir* folder = nullptr;
QString first, second;

void BM_MixTwoMp3Streams(benchmark::State& state) {
    lvsound::SoundLibrary lib;
    if (!lib.startNonRealtime(44100)) {
        state.SkipWithError("the non-real-time mode did not start");
        return;
    }
    std::int64_t frames = 0;
    lib.setMixTap([&](const std::int16_t* samples, int n) {
        benchmark::DoNotOptimize(samples);
        frames += n;
    });
    for (auto _ : state) {
        // Opening is part of the work: it reads each file once for its exact length.
        const int a = lib.openStream(first, false);
        const int b = lib.openStream(second, false);
        const int ca = lib.playStream(a, false);
        const int cb = lib.playStream(b, false);
        if (!a || !b || ca < 0 || cb < 0) {
            state.SkipWithError("the fixtures did not open");
            return;
        }
        while (lib.isPlaying(ca) || lib.isPlaying(cb))
            lib.update();
        lib.closeStream(a);
        lib.closeStream(b);
    }
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixTwoMp3Streams)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    first = makeMusicLikeMp3(dir.path(), QStringLiteral("a"), 1);
    second = makeMusicLikeMp3(dir.path(), QStringLiteral("b"), 2);
    if (first.isEmpty() || second.isEmpty()) {
        std::fprintf(stderr, "sound bench: ffmpeg could not make the MP3 fixtures\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
