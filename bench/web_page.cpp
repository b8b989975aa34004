// The web page export's pictures: 96 slides, each a JPEG photograph of 3000 to 6000 pixels on its
// long side (a gradient under per-pixel noise, quality 92; four sizes from 3000 x 2000 to
// 6000 x 4000, 5 of the 16 different photographs progressive, as cameras and editors write some)
// placed on a 1024 x 768 show screen with a caption, composed into 448 x 336 JPEG pictures at
// quality 90 (the largest applet at 96 dots per inch), against libvips making 448 x 336
// thumbnails of the same photographs at quality 90: `vipsthumbnail` run by `xargs -P <cores>`
// over the files, as a user would run it.
//
//   WebPagePictures/W   the export's renderer with W workers (1, 2, 4, 8; 0 = one per core)
//   Vipsthumbnail       the tool over the same files, one process per core
//
// Counters: "slides_per_second", "cores" (processor time over wall time: how many cores the run
// kept busy), "jpeg_kib" (the pictures' size) and "peak_mb": for ours the largest resident size
// of this process during the run (the kernel's high-water mark, reset when the run starts; it
// includes what the process held before, "resident_mb", after giving free heap memory back),
// for the tool the largest resident size of one of its processes (all of them run at once, one
// per core). At the end the program prints the speed of every worker count against one worker,
// and ours on every core against vipsthumbnail's, with both peaks: the goals are at least 5
// times from 1 to 8 workers, at least 1.5 times the tool, and at most 300 MB for the whole
// export (`lvtool export --kind web` adds the program's own libraries and fonts to the
// renderer's peak: measure it as a whole process, on the files --write-show leaves). Each side
// runs three times, alternating, with the files in the page cache; the medians count.
//
//   web_page --write-show DIR   writes the photographs and the show (DIR/web.sho) and ends, for
//                               `lvtool export DIR/web.sho OUT --kind web --applet 0 --size 336`
//
// Needs vipsthumbnail (Debian: libvips-tools) and jpegtran (libjpeg-turbo-progs) on the PATH;
// scripts/setup installs both. The photographs are made when the program starts, by the program
// run again with --write-show, so that the memory making them takes is not this process's.

#include "BenchPhotograph.h"
#include "distribution/SlideJpegRenderer.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr int kSlides = 96;
constexpr int kPhotographs = 16;
constexpr int kProgressive = 5; // the first five photographs
// The photographs' sizes, in turn: 6, 12, 20 and 24 megapixels.
constexpr std::array<QSize, 4> kPictures{QSize(3000, 2000), QSize(4000, 3000), QSize(5472, 3648),
                                         QSize(6000, 4000)};
constexpr QSize kScreen(1024, 768);
constexpr QSize kApplet(448, 336);
constexpr int kPhotoQuality = 92;
constexpr int kRounds = 3;

int cores() {
    return std::max(1, QThread::idealThreadCount());
}

QByteArray photograph(int seed) {
    return encodeJpeg(NoisyPhotograph(kPictures[static_cast<std::size_t>(seed) % kPictures.size()], seed),
                      kPhotoQuality);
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

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long statusKib(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The kernel's high-water mark of the resident size starts again from the size now.
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct TFixture {
    QTemporaryDir scratch;
    QString folder;           // the photographs
    QTemporaryDir thumbnails; // vipsthumbnail's output
    TImageList thumbnailList;
    TSlideShow show{nullptr, &thumbnailList};
    qint64 bytes = 0;

    // The photographs, made on every core and written into folder.
    bool writePhotographs(const QString& into) {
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
            const QString baseline = QDir(scratch.path()).filePath(QStringLiteral("baseline.jpg"));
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
        for (int i = 0; i < kSlides; ++i) {
            const QByteArray& bytes = photos[static_cast<std::size_t>(i % kPhotographs)];
            QFile out(photoFile(into, i));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }

    // The show of the photographs in folder.
    void addSlides(const QString& from) {
        folder = from;
        show.CurrentSize = kScreen;
        show.DesignSize = kScreen;
        for (int i = 0; i < kSlides; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = photoFile(folder, i);
            bytes += QFileInfo(slide->FileName).size();
            slide->Placement = {512, 768, 128, 128};
            auto caption = std::make_unique<TSlideCaption>();
            caption->Lines = QStringList{QStringLiteral("Photograph %1 of the trip").arg(i + 1)};
            slide->Captions.push_back(std::move(caption));
            TSlide::AddToShow(std::move(slide), show, i);
        }
    }

    static QString photoFile(const QString& folder, int index) {
        return QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(index, 3, 10, QLatin1Char('0')));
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
    double PeakMb = 0;
};

std::map<int, std::vector<double>> oursSeconds; // by workers asked for
std::vector<double> oursPeakMb;                 // on every core
std::vector<double> oursStartMb;                // resident at the start of those runs
std::vector<double> vipsSeconds;
double vipsPeakMb = 0;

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
    state.counters["peak_mb"] = run.PeakMb;
}

// Arg: the workers, 0 for one per core.
void BM_WebPagePictures(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // What earlier runs and the photographs' making left free goes back first, so that the
        // run starts from what the process really holds (as a new lvtool does).
        malloc_trim(0);
        const double resident = statusKib("VmRSS") / 1024.0;
        resetPeakResident();
        const double processor = processorSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        std::int64_t bytes = 0;
        int workers = 0;
        {
            TSlideJpegRenderer renderer(fixture->slides(), kApplet, kDefaultJpegQuality, threads);
            workers = renderer.Threads();
            for (int i = 0; i < renderer.Count(); ++i) {
                const std::optional<TSlideJpeg> picture = renderer.Take(i, std::chrono::minutes(1));
                if (!picture || !picture->Error.isEmpty()) {
                    state.SkipWithError("a picture did not come");
                    return;
                }
                bytes += picture->Jpeg.size();
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const TRun run{took.count(), (processorSeconds(RUSAGE_SELF) - processor) / took.count(),
                       statusKib("VmHWM") / 1024.0};
        report(state, run);
        oursSeconds[threads].push_back(run.Seconds);
        if (threads == 0) {
            oursPeakMb.push_back(run.PeakMb);
            oursStartMb.push_back(resident);
        }
        state.counters["resident_mb"] = resident;
        state.counters["workers"] = workers;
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
                               .arg(fixture->folder)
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
        // The largest of every child process so far: each run takes the same files.
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        const TRun run{took.count(), (processorSeconds(RUSAGE_CHILDREN) - processor) / took.count(),
                       children.ru_maxrss / 1024.0};
        report(state, run);
        vipsSeconds.push_back(run.Seconds);
        vipsPeakMb = run.PeakMb;
        state.counters["processes"] = processes;
    }
}

// --write-show DIR: the photographs and the show into DIR, for timing the lvtool command.
int writeShow(const QString& folder) {
    TFixture made;
    if (!QDir().mkpath(folder) || !made.scratch.isValid() || !made.writePhotographs(folder))
        return 1;
    made.addSlides(folder);
    made.show.FileName = QDir(folder).filePath(QStringLiteral("web.sho"));
    if (!made.show.SaveToFile(false, false))
        return 1;
    std::printf("web_page: %d slides, %.1f MB of photographs in %s\n", kSlides,
                static_cast<double>(made.bytes) / 1e6, qPrintable(made.show.FileName));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Captions need fonts, which need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-show") == 0)
        return writeShow(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    TFixture made;
    std::fprintf(stderr, "web_page: making %d photographs of %d x %d to %d x %d ...\n", kPhotographs,
                 kPictures.front().width(), kPictures.front().height(), kPictures.back().width(),
                 kPictures.back().height());
    // Made by a process of its own, so that none of the memory making them took is this
    // process's when the runs start.
    if (!made.scratch.isValid() || !made.thumbnails.isValid() ||
        QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--write-show"), made.scratch.path()}) != 0)
        return 1;
    made.addSlides(made.scratch.path());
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
    if (every > 0 && vips > 0) {
        std::printf("web_page: every core %.3f s, vipsthumbnail %.3f s; speed ours / vipsthumbnail = %.2f\n",
                    every, vips, vips / every);
        std::printf("web_page: peak memory: ours %.0f MB (this process, every core; %.0f MB resident when "
                    "the run started), vipsthumbnail %.0f MB in each of %d processes at once\n",
                    median(oursPeakMb), median(oursStartMb), vipsPeakMb, cores());
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("web_page: load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    return 0;
}
