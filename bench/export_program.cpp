// The free-standing program export as a user runs it: `lvtool export SHOW OUT --kind exe` for a
// show of 96 photographs (about 1.6 MB each) against `zip -r -9` of the folder holding the same
// photographs, both started as processes, in the same run. The export gathers the show (names
// only: the photographs are read where they lie), deflates every photograph at level 9 (JPEGs
// are not among the kinds stored) on every core, and writes the program; zip deflates them at
// the same level on one. Both share the machine with whatever else runs: print `uptime` with
// the figures.
//
// Each side runs five times, alternating, with the files in the page cache; the medians count.
// The program prints their ratio at the end ("zip / ours", the goal at least 4 on 8 cores), and
// "cores", the processor time over the wall time of each side.
//
//   export_program                 96 photographs
//   export_program --photos=N      another number
//   export_program --rounds=N      each side N times
//   export_program --fixture=DIR   only writes the photographs and the show into DIR (to profile
//                                  the commands by hand)
//
// Needs lvtool and lmvlsa beside it (the build puts them there) and zip on the PATH.

#include "BenchPhotograph.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"
#include "showfile/ShowFile.h"

#include <QCoreApplication>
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kPhotographs = 16;
constexpr QSize kPicture(2600, 1950);
int photoCount = 96;
int rounds = 5;
QString fixtureOnly; // --fixture=DIR

struct TFixture {
    QTemporaryDir Temporary;
    QDir Dir;       // the temporary folder, or the one --fixture names
    QString Photos; // the folder of photographs
    QString Show;
    qint64 Bytes = 0;
};

TFixture& fixture() {
    static TFixture f;
    return f;
}

QByteArray photograph(int seed) {
    return encodeJpeg(NoisyPhotograph(kPicture, seed), 92);
}

bool makeFixture() {
    TFixture& f = fixture();
    std::vector<QByteArray> photos(kPhotographs);
    std::atomic<int> next{0};
    {
        std::vector<std::jthread> workers;
        for (int w = 0; w < std::max(1, QThread::idealThreadCount()); ++w)
            workers.emplace_back([&] {
                for (int i = next++; i < kPhotographs; i = next++)
                    photos[static_cast<std::size_t>(i)] = photograph(i);
            });
    }
    f.Photos = f.Dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(f.Photos);
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    show.CurrentSize = QSize(1024, 768);
    for (int i = 0; i < photoCount; ++i) {
        const QString file =
            QDir(f.Photos).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        const QByteArray& bytes = photos[static_cast<std::size_t>(i % kPhotographs)];
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        f.Bytes += bytes.size();
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {768, 1024, 0, 0}; // the whole screen
        TSlide::AddToShow(std::move(slide), show, i);
    }
    f.Show = f.Dir.filePath(QStringLiteral("Holiday.sho"));
    return WriteShowFile(show, f.Show, false, TShowScreen::Current()).Ok();
}

// Processor time (user and system) of the finished children, in seconds.
double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<double> oursSeconds;
std::vector<double> zipSeconds;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs program with arguments in folder; the wall time in seconds, or -1 when it failed.
double timed(benchmark::State& state, const QString& program, const QStringList& arguments,
             const QString& folder) {
    const double processor = childSeconds();
    const auto start = std::chrono::steady_clock::now();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    state.counters["MB/s"] = static_cast<double>(fixture().Bytes) / 1e6 / took.count();
    state.counters["cores"] = (childSeconds() - processor) / took.count();
    return took.count();
}

void BM_ExportProgram(benchmark::State& state) {
    const QString program = fixture().Dir.filePath(QStringLiteral("Holiday.exe"));
    for (auto _ : state) {
        QFile::remove(program);
        const double seconds =
            timed(state, QCoreApplication::applicationDirPath() + QStringLiteral("/lvtool"),
                  {QStringLiteral("export"), fixture().Show, program, QStringLiteral("--kind"),
                   QStringLiteral("exe")},
                  fixture().Dir.absolutePath());
        if (seconds < 0) {
            state.SkipWithError("lvtool export failed");
            return;
        }
        oursSeconds.push_back(seconds);
    }
    QFile::remove(program);
}

void BM_ZipR9(benchmark::State& state) {
    const QString archive = fixture().Dir.filePath(QStringLiteral("photos.zip"));
    for (auto _ : state) {
        QFile::remove(archive);
        const double seconds = timed(state, QStringLiteral("zip"),
                                     {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-9"),
                                      archive, QStringLiteral("photos")},
                                     fixture().Dir.absolutePath());
        if (seconds < 0) {
            state.SkipWithError("zip failed");
            return;
        }
        zipSeconds.push_back(seconds);
    }
    QFile::remove(archive);
}

// Takes "--photos=N" out of the arguments before the benchmark's own.
void readOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--photos=", 9) == 0)
            photoCount = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--fixture=", 10) == 0)
            fixtureOnly = QString::fromLocal8Bit(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    readOptions(argc, argv);
    // The show file records the screen it was made on; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TFixture& f = fixture();
    if (!fixtureOnly.isEmpty() && !QDir().mkpath(fixtureOnly)) {
        std::fprintf(stderr, "export_program: the folder %s cannot be made\n", qPrintable(fixtureOnly));
        return 1;
    }
    f.Dir.setPath(fixtureOnly.isEmpty() ? f.Temporary.path() : QFileInfo(fixtureOnly).absoluteFilePath());
    if ((fixtureOnly.isEmpty() && !f.Temporary.isValid()) || !makeFixture()) {
        std::fprintf(stderr, "export_program: the fixture cannot be made\n");
        return 1;
    }
    std::printf("export_program: %d photographs, %.1f MB, %d cores\n", photoCount,
                static_cast<double>(fixture().Bytes) / 1e6, QThread::idealThreadCount());
    if (!fixtureOnly.isEmpty())
        return 0;
    for (int round = 0; round < rounds; ++round) {
        benchmark::RegisterBenchmark("ZipR9", BM_ZipR9)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("ExportProgram", BM_ExportProgram)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = median(oursSeconds), zip = median(zipSeconds);
    if (ours > 0 && zip > 0)
        std::printf("export_program: median %.2f s ours, %.2f s zip -r -9; speed ours / zip = %.2f\n", ours,
                    zip, zip / ours);
    return 0;
}
