// JPEG quality: re-encoding pictures of 12 megapixels (4000 x 3000) at another quality, the way
// the JPEG quality dialog's Accept does it (every core, files written in order beside their
// sources), against libjpeg-turbo's own tools doing the same over the same files on every core:
// `djpeg FILE | cjpeg -quality Q > OUT` run by `xargs -P <cores>`.
//
// Each iteration times both, one after the other, in alternating order, on the same files in the
// page cache; the counters give each one's wall time in seconds and their ratio (ours over the
// tools'). The pictures (gradients under fine noise, quality 92, each its own seed) are made when
// the program starts.
//
//   jpeg_quality                   16 pictures at quality 50 (a short run)
//   jpeg_quality --pictures=200    the full set
//   jpeg_quality --quality=Q       another quality
//
// Needs djpeg and cjpeg (Debian: libjpeg-turbo-progs) on the PATH.

#include "distribution/JpegRecompress.h"
#include "platform/JpegCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kSourceQuality = 92;

int pictureCount = 16;
int quality = 50;
QString sourceFolder;
QString toolFolder;
std::vector<TJpegRecompressItem> items;

QImage makePicture(unsigned seed) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    std::minstd_rand random(seed + 1);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int noise = static_cast<int>(random() % 17) - 8;
            row[x] = qRgb(std::clamp(x * 255 / kWidth + noise, 0, 255),
                          std::clamp(y * 255 / kHeight + noise, 0, 255),
                          std::clamp(static_cast<int>((x + y + seed * 97) % 256) + noise, 0, 255));
        }
    }
    return picture;
}

// The pictures, made on every core.
bool makePictures() {
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::jthread> workers;
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    for (int w = 0; w < cores; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < pictureCount; i = next++) {
                QFile file(items[static_cast<std::size_t>(i)].Source);
                const QByteArray bytes = encodeJpeg(makePicture(static_cast<unsigned>(i)), kSourceQuality);
                if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    failed = true;
            }
        });
    workers.clear();
    return !failed;
}

double runOurs() {
    const auto start = std::chrono::steady_clock::now();
    TJpegRecompressRun run(items, quality);
    run.Start();
    run.Wait();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (run.End() != TJpegRunEnd::Done)
        return -1;
    return took.count();
}

double runTools() {
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // The folders are ours (made by QTemporaryDir); the file names are p0.jpg ... only.
    const QString script = QStringLiteral("cd '%1' && ls p*.jpg | xargs -P %2 -I{} sh -c "
                                          "'djpeg \"$1\" | cjpeg -quality %3 > \"%4/$1\"' _ {}")
                               .arg(sourceFolder)
                               .arg(cores)
                               .arg(quality)
                               .arg(toolFolder);
    const auto start = std::chrono::steady_clock::now();
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "djpeg | cjpeg failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_JpegQuality(benchmark::State& state) {
    double ours = 0;
    double tools = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        if (oursFirst) {
            a = runOurs();
            b = runTools();
        } else {
            b = runTools();
            a = runOurs();
        }
        oursFirst = !oursFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        ours += a;
        tools += b;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pictures"] = pictureCount;
    state.counters["quality"] = quality;
    state.counters["lumenvale_s"] = ours / n;
    state.counters["djpeg_cjpeg_s"] = tools / n;
    state.counters["ratio"] = ours / tools;
}

BENCHMARK(BM_JpegQuality)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// Takes "--pictures=N" and "--quality=Q" out of the arguments before the benchmark's own.
void readOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0)
            pictureCount = std::max(1, std::atoi(argv[i] + 11));
        else if (std::strncmp(argv[i], "--quality=", 10) == 0)
            quality = std::clamp(std::atoi(argv[i] + 10), 1, 100);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    readOptions(argc, argv);
    QTemporaryDir sources;
    QTemporaryDir toolOutput;
    if (!sources.isValid() || !toolOutput.isValid())
        return 1;
    sourceFolder = sources.path();
    toolFolder = toolOutput.path();
    for (int i = 0; i < pictureCount; ++i)
        items.push_back({sources.filePath(QStringLiteral("p%1.jpg").arg(i)),
                         sources.filePath(QStringLiteral("q%1(%2).jpg").arg(i).arg(quality))});
    std::fprintf(stderr, "making %d pictures of %d x %d ...\n", pictureCount, kWidth, kHeight);
    if (!makePictures())
        return 1;
    qint64 bytes = 0;
    for (const auto& item : items)
        bytes += QFileInfo(item.Source).size();
    std::fprintf(stderr, "fixture: %d pictures, %.1f MB in all\n", pictureCount,
                 static_cast<double>(bytes) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
