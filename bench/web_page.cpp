// The web page export's pictures: 96 slides, each a 4000 x 3000 JPEG photograph (a gradient under
// per-pixel noise, quality 92; 5 of the 16 different photographs progressive, as cameras and
// editors write some) placed on a 1024 x 768 show screen with a caption, composed into 448 x 336
// JPEG pictures at quality 90 (the largest applet at 96 dots per inch), against libvips making
// 448 x 336 thumbnails of the same photographs at quality 90: `vipsthumbnail` run by
// `xargs -P <cores>` over the files, as a user would run it.
//
//   WebPagePictures/W   the export's renderer with W workers (1, 2, 4, 8; 0 = one per core)
//   Vipsthumbnail       the tool over the same files, one process per core
//
// Counters: "slides_per_second", "cores" (processor time over wall time: how many cores the run
// kept busy) and "jpeg_kib" (the pictures' size). At the end the program prints the speed of
// every worker count against one worker, and ours on every core against vipsthumbnail's: the
// goals are at least 5 times from 1 to 8 workers and at least 1.2 times the tool. Each side runs
// three times, alternating, with the files in the page cache; the medians count.
//
// Needs vipsthumbnail (Debian: libvips-tools) and jpegtran (libjpeg-turbo-progs) on the PATH;
// scripts/setup installs both. The photographs are made when the program starts.

#include "BenchPhotograph.h"
#include "distribution/SlideJpegRenderer.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kSlides = 96;
constexpr int kPhotographs = 16;
constexpr int kProgressive = 5; // the first five photographs
constexpr QSize kPicture(4000, 3000);
constexpr QSize kScreen(1024, 768);
constexpr QSize kApplet(448, 336);
constexpr int kPhotoQuality = 92;
constexpr int kRounds = 3;

int cores() {
    return std::max(1, QThread::idealThreadCount());
}

QByteArray photograph(int seed) {
    return encodeJpeg(NoisyPhotograph(kPicture, seed), kPhotoQuality);
}

// The same picture as a progressive file, losslessly (jpegtran rewrites the coefficients' scans).
QByteArray progressive(const QString& baseline) {
    QProcess tool;
    tool.start(QStringLiteral("jpegtran"),
               {QStringLiteral("-progressive"), QStringLiteral("-copy"), QStringLiteral("none"), baseline});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

struct TFixture {
    QTemporaryDir folder;
    QTemporaryDir thumbnails; // vipsthumbnail's output
    TSlideShow show;
    qint64 bytes = 0;

    bool make() {
        // The photographs, made on every core.
        std::vector<QByteArray> photos(kPhotographs);
        std::atomic<int> next{0};
        {
            std::vector<std::jthread> workers;
            for (int w = 0; w < cores(); ++w)
                workers.emplace_back([&] {
                    for (int i = next++; i < kPhotographs; i = next++)
                        photos[static_cast<std::size_t>(i)] = photograph(i);
                });
        }
        for (int i = 0; i < kProgressive; ++i) {
            const QString baseline = QDir(folder.path()).filePath(QStringLiteral("baseline.jpg"));
            QFile out(baseline);
            if (!out.open(QIODevice::WriteOnly) || out.write(photos[i]) != photos[i].size())
                return false;
            out.close();
            photos[i] = progressive(baseline);
            QFile::remove(baseline);
            if (photos[i].isEmpty()) {
                std::fprintf(stderr, "web_page: jpegtran -progressive failed (is it installed?)\n");
                return false;
            }
        }
        show.CurrentSize = kScreen;
        show.DesignSize = kScreen;
        for (int i = 0; i < kSlides; ++i) {
            const QString file =
                QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            const QByteArray& bytes = photos[static_cast<std::size_t>(i % kPhotographs)];
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
            this->bytes += bytes.size();
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = file;
            slide->Placement = {512, 768, 128, 128};
            auto caption = std::make_unique<TSlideCaption>();
            caption->Lines = QStringList{QStringLiteral("Photograph %1 of the trip").arg(i + 1)};
            slide->Captions.push_back(std::move(caption));
            TSlide::AddToShow(std::move(slide), show, i);
        }
        return true;
    }

    std::vector<std::unique_ptr<TSlide>> slides() const {
        std::vector<std::unique_ptr<TSlide>> copies;
        for (int i = 0; i < show.Slides().Count(); ++i) {
            auto copy = std::make_unique<TSlide>();
            copy->ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
            copies.push_back(std::move(copy));
        }
        return copies;
    }
};

TFixture* fixture = nullptr;

// Processor time (user and system) of this process, or of its finished children, in seconds.
double processorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TRun {
    double Seconds = 0;
    double Cores = 0;
};

std::map<int, std::vector<double>> oursSeconds; // by workers asked for
std::vector<double> vipsSeconds;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State& state, const TRun& run) {
    state.SetIterationTime(run.Seconds);
    state.counters["slides_per_second"] = kSlides / run.Seconds;
    state.counters["cores"] = run.Cores;
}

// Arg: the workers, 0 for one per core.
void BM_WebPagePictures(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double processor = processorSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        std::int64_t bytes = 0;
        TSlideJpegRenderer renderer(fixture->slides(), kApplet, kDefaultJpegQuality, threads);
        for (int i = 0; i < renderer.Count(); ++i) {
            const std::optional<TSlideJpeg> picture = renderer.Take(i, std::chrono::minutes(1));
            if (!picture || !picture->Error.isEmpty()) {
                state.SkipWithError("a picture did not come");
                return;
            }
            bytes += picture->Jpeg.size();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const TRun run{took.count(), (processorSeconds(RUSAGE_SELF) - processor) / took.count()};
        report(state, run);
        oursSeconds[threads].push_back(run.Seconds);
        state.counters["workers"] = renderer.Threads();
        state.counters["jpeg_kib"] = static_cast<double>(bytes) / 1024.0;
    }
}

void BM_Vipsthumbnail(benchmark::State& state) {
    // As many processes as cores, each with an equal share of the files.
    const int processes = cores();
    const int perProcess = (kSlides + processes - 1) / processes;
    // The folders are ours (made by QTemporaryDir); the file names are photo000.jpg ... only.
    const QString script = QStringLiteral("cd '%1' && ls photo*.jpg | xargs -P %2 -n %3 vipsthumbnail "
                                          "--size %4x%5 -o '%6/%s.jpg[Q=%7]'")
                               .arg(fixture->folder.path())
                               .arg(processes)
                               .arg(perProcess)
                               .arg(kApplet.width())
                               .arg(kApplet.height())
                               .arg(fixture->thumbnails.path())
                               .arg(kDefaultJpegQuality);
    for (auto _ : state) {
        const double processor = processorSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit ||
            shell.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed (is libvips-tools installed?)");
            return;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const TRun run{took.count(), (processorSeconds(RUSAGE_CHILDREN) - processor) / took.count()};
        report(state, run);
        vipsSeconds.push_back(run.Seconds);
        state.counters["processes"] = processes;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Captions need fonts, which need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFixture made;
    std::fprintf(stderr, "web_page: making %d photographs of %d x %d ...\n", kPhotographs, kPicture.width(),
                 kPicture.height());
    if (!made.folder.isValid() || !made.thumbnails.isValid() || !made.make())
        return 1;
    fixture = &made;
    std::fprintf(stderr, "web_page: %d slides, %.1f MB of photographs, %d cores\n", kSlides,
                 static_cast<double>(made.bytes) / 1e6, cores());
    for (const int workers : {1, 2, 4, 8})
        benchmark::RegisterBenchmark("WebPagePictures", BM_WebPagePictures)
            ->Arg(workers)
            ->Iterations(1)
            ->Repetitions(kRounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // Every core against the tool, alternating.
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("Vipsthumbnail", BM_Vipsthumbnail)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("WebPagePictures", BM_WebPagePictures)
            ->Arg(0)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double one = median(oursSeconds[1]);
    for (const auto& [workers, seconds] : oursSeconds)
        if (workers != 1 && one > 0)
            std::printf("web_page: %d workers: %.3f s, %.2f times one worker\n", workers, median(seconds),
                        one / median(seconds));
    const double every = median(oursSeconds[0]);
    const double vips = median(vipsSeconds);
    if (every > 0 && vips > 0)
        std::printf("web_page: every core %.3f s, vipsthumbnail %.3f s; speed ours / vipsthumbnail = %.2f\n",
                    every, vips, vips / every);
    return 0;
}
