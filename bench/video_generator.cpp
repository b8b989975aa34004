// The video generator's whole pipeline against FFmpeg's own program: a 1920 x 1080 show
// (photographs: gradients under per-pixel noise, each brought in by a different transition)
// written as full-screen MPEG-2 (counting pass, sound pass, rendering and encoding), against the
// `ffmpeg` command encoding the same frames, fed to it as raw 4:2:0 video through a pipe, with
// the same codec settings (MPEG-2, fixed quantiser 3, key frame every 20, two B-frames, 4:3).
// The peer runs with glibc's allocator tuned for its large frame buffers (no trimming, no mmap
// per frame), which makes it several times faster on large frames than with the defaults.
//
// BM_VideoPipelineAgainstFfmpeg/20: 20 slides, the pipeline and the peer. BM_VideoPipeline/20
// and /80: 20 and 80 slides, the pipeline alone. peak_rss_mb is the process's largest resident size so far:
// run each benchmark in a process of its own (--benchmark_filter) to read its own.
//
// Counters: pipeline_fps and ffmpeg_fps (video frames a second of wall time), ratio (the
// pipeline's over ffmpeg's), pipeline_cores and ffmpeg_cores (processor time over wall time, of
// 8 on the build machine); before_encoding_s and encoding_s split the pipeline's wall time at the
// start of the encoding pass, with the cores each used. peak_counting_mb and peak_encoding_mb are
// the largest resident sizes seen (every few milliseconds) before and during the encoding pass,
// after_mb the resident size once the video is made (what the job gave back). The frames for ffmpeg are
// captured in a run of their own before it, scaled to the file's size by ffmpeg, and are the same pictures.

#include "distribution/TransFormUnit.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr QSize kScreen(1920, 1080);
constexpr int kMode = 8; // full-screen MPEG-2: the show's size, 25 frames a second

QByteArray photograph(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-24, 24);
    QImage image(kScreen, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto level = [&](int base) { return std::clamp(base + noise(random), 0, 255); };
            line[x] =
                qRgb(level((x + seed * 90) % 1920 * 255 / 1920), level(y * 255 / 1080), level(seed * 12));
        }
    }
    return encodeJpeg(image, kDefaultJpegQuality);
}

struct Fixture {
    QTemporaryDir folder;
    TSlideShow show;

    explicit Fixture(int slides) {
        show.CurrentSize = kScreen;
        show.DesignSize = kScreen;
        const TTransitionType types[] = {ttBlend, ttWipe,     ttCircle, ttPush,
                                         ttSlide, ttDiagonal, ttRadial, ttBlock};
        // Twenty photographs, used again in turn by longer shows.
        for (int i = 0; i < slides; ++i) {
            const QString file = QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i % 20));
            if (i < 20) {
                QFile out(file);
                if (out.open(QIODevice::WriteOnly))
                    out.write(photograph(i));
            }
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = file;
            slide->Placement =
                TPlacement{std::int16_t(kScreen.height()), std::int16_t(kScreen.width()), 0, 0};
            slide->BorderWidth = 0;
            slide->Style_Sheet_Options = SStyleSheetOptions{};
            slide->Duration = sdTimeElapsed;
            slide->Additional_Time = 2000;
            slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(types[i % 8]));
            slide->Transition.Milliseconds = 1000;
            show.Slides().Insert(show.Slides().Count(), QStringLiteral("slide"), std::move(slide));
        }
    }
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The process's resident size now, in MB, from /proc/self/status.
double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Watches the resident size every few milliseconds while it lives and keeps the largest seen
// before and after the encoding pass started (set `encoding` then).
class ResidentPeaks {
public:
    ResidentPeaks() : thread_([this] { watch(); }) {}
    ~ResidentPeaks() {
        done_ = true;
        thread_.join();
    }
    std::atomic<bool> encoding{false};
    double before() const { return before_; }
    double during() const { return during_; }

private:
    void watch() {
        while (!done_) {
            const double now = residentMb();
            std::atomic<double>& peak = encoding ? during_ : before_;
            if (now > peak)
                peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    std::atomic<bool> done_{false};
    std::atomic<double> before_{0}, during_{0};
    std::thread thread_;
};

// Runs the pipeline once and sets its counters; false (the benchmark skipped) when it failed.
bool runPipeline(benchmark::State& state, Fixture& fixture, const QString& out, double& wall, double& frames,
                 QSize& file, QSize& box) {
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    std::optional<ResidentPeaks> peaks(std::in_place);
    const auto t0 = std::chrono::steady_clock::now();
    auto form = TTransitionForm::CreateForVideo(nullptr, false, 0, nullptr, nullptr, nullptr, kMode, nullptr,
                                                out, fixture.show);
    form->Seed = 1;
    form->ShowErrors = false;
    // When the encoding pass starts (its first label), to split the time between the passes.
    std::optional<std::pair<double, std::chrono::steady_clock::time_point>> encodingStart;
    form->OnProgress = [&](const TVideoProgress& p) {
        if (!encodingStart && p.Label.startsWith(QLatin1String("Writing"))) {
            encodingStart.emplace(cpuSeconds(RUSAGE_SELF), std::chrono::steady_clock::now());
            peaks->encoding = true;
        }
    };
    if (!form->MakeVideo()) {
        state.SkipWithError(form->ErrorText().toUtf8().constData());
        return false;
    }
    wall = seconds(std::chrono::steady_clock::now() - t0);
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    frames = static_cast<double>(form->FramesEncoded());
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    state.counters["pipeline_fps"] = frames / wall;
    state.counters["pipeline_cores"] = cpu / wall;
    if (encodingStart) {
        const double before = seconds(encodingStart->second - t0);
        const double encoding = wall - before;
        state.counters["before_encoding_s"] = before;
        state.counters["before_encoding_cores"] = (encodingStart->first - cpu0) / before;
        state.counters["encoding_s"] = encoding;
        state.counters["encoding_cores"] = (cpu - (encodingStart->first - cpu0)) / encoding;
    }
    state.counters["peak_rss_mb"] = self.ru_maxrss / 1024.0;
    state.counters["peak_counting_mb"] = peaks->before();
    state.counters["peak_encoding_mb"] = peaks->during();
    peaks.reset();
    // What the process keeps once the video is made (the job's memory given back).
    state.counters["after_mb"] = residentMb();
    state.counters["frames"] = frames;
    file = form->FrameSize();
    box = form->PictureBox();
    return true;
}

void BM_VideoPipeline(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    const QString out = QDir(fixture.folder.path()).filePath(QStringLiteral("show.mpg"));
    for (auto _ : state) {
        double wall = 0, frames = 0;
        QSize file, box;
        if (!runPipeline(state, fixture, out, wall, frames, file, box))
            return;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_VideoPipeline)->Arg(20)->Arg(80)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_VideoPipelineAgainstFfmpeg(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    const QString out = QDir(fixture.folder.path()).filePath(QStringLiteral("show.mpg"));
    for (auto _ : state) {
        double wall = 0, frames = 0;
        QSize file, box;
        if (!runPipeline(state, fixture, out, wall, frames, file, box))
            return;

        // The same frames for ffmpeg: captured in a run of their own, scaled to the file's size
        // as 4:2:0 by ffmpeg, kept once each with their repeat counts.
        const QString raw = QDir(fixture.folder.path()).filePath(QStringLiteral("records.yuv"));
        std::vector<int> repeats;
        QProcess scaler;
        auto capture = TTransitionForm::CreateForVideo(
            nullptr, false, 0, nullptr, nullptr, nullptr, kMode, nullptr,
            QDir(fixture.folder.path()).filePath("capture.mpg"), fixture.show);
        capture->Seed = 1;
        capture->ShowErrors = false;
        scaler.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr0", "-s",
                      QStringLiteral("%1x%2").arg(box.width()).arg(box.height()), "-i", "-", "-vf",
                      QStringLiteral("scale=%1:%2:flags=bicubic").arg(file.width()).arg(file.height()),
                      "-pix_fmt", "yuv420p", "-f", "rawvideo", raw});
        scaler.waitForStarted();
        capture->OnFrameRecord = [&](const QImage& picture, int count) {
            repeats.push_back(std::max(1, count));
            scaler.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
            while (scaler.bytesToWrite() > 0)
                scaler.waitForBytesWritten(-1);
        };
        capture->MakeVideo();
        scaler.closeWriteChannel();
        scaler.waitForFinished(-1);

        // ffmpeg encoding them.
        QFile records(raw);
        if (!records.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the captured frames cannot be read");
            return;
        }
        const qint64 frameBytes = qint64(file.width()) * file.height() * 3 / 2;
        const double childCpu0 = cpuSeconds(RUSAGE_CHILDREN);
        const auto t1 = std::chrono::steady_clock::now();
        QProcess ffmpeg;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                           QStringLiteral("glibc.malloc.trim_threshold=134217728:"
                                          "glibc.malloc.mmap_threshold=33554432"));
        ffmpeg.setProcessEnvironment(environment);
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "rawvideo",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-s",
                                                QStringLiteral("%1x%2").arg(file.width()).arg(file.height()),
                                                "-r",
                                                "25",
                                                "-i",
                                                "-",
                                                "-c:v",
                                                "mpeg2video",
                                                "-q:v",
                                                "3",
                                                "-g",
                                                "20",
                                                "-bf",
                                                "2",
                                                "-aspect",
                                                "4:3",
                                                "-f",
                                                "vob",
                                                QDir(fixture.folder.path()).filePath("ffmpeg.mpg")});
        ffmpeg.waitForStarted();
        std::int64_t fed = 0;
        for (int count : repeats) {
            const QByteArray frame = records.read(frameBytes);
            for (int i = 0; i < count; ++i) {
                ffmpeg.write(frame);
                while (ffmpeg.bytesToWrite() > 0)
                    ffmpeg.waitForBytesWritten(-1);
                ++fed;
            }
        }
        ffmpeg.closeWriteChannel();
        ffmpeg.waitForFinished(-1);
        const double ffmpegWall = seconds(std::chrono::steady_clock::now() - t1);
        const double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpu0;
        state.counters["ffmpeg_fps"] = double(fed) / ffmpegWall;
        state.counters["ffmpeg_cores"] = ffmpegCpu / ffmpegWall;
        state.counters["ratio"] = (frames / wall) / (double(fed) / ffmpegWall);
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_VideoPipelineAgainstFfmpeg)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
