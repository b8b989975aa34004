// Zipping a show's pictures for the archive export: the export's archive component (libzip,
// DEFLATE level 9, the already-compressed kinds stored) against Info-ZIP's zip with the same
// level and stored kinds, on the same files, in the same run. The figure that matters is the
// ratio of the two speeds, printed at the end ("ours / zip", above 1 when ours is faster).
//
// Fixture: a show file and LUMENVALE_ZIP_BENCH_PICTURES pictures (default 500) of about 2 MB
// each, made at the start in a private temporary folder: sixteen JPEGs of random pixels (which
// deflate barely shrinks, as with photographs) written by the program's own JPEG encoder and
// copied under 500 names. Each side runs twice, alternating, with the files in the page cache;
// the best time of each counts.

#include "archive/ZipMaster.h"
#include "platform/JpegCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

namespace {

struct TFixture {
    QTemporaryDir Dir;
    QStringList Files;
    qint64 Bytes = 0;
};

TFixture& fixture() {
    static TFixture f;
    return f;
}

void makeFixture(int pictures) {
    TFixture& f = fixture();
    std::mt19937 random(1);
    QList<QByteArray> jpegs;
    for (int i = 0; i < 16; ++i) {
        QImage picture(1760, 1320, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
        jpegs << encodeJpeg(picture, 90);
    }
    const auto write = [&f](const QString& name, const QByteArray& bytes) {
        QFile file(f.Dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::fprintf(stderr, "zip_archive: cannot write %s\n", qPrintable(file.fileName()));
        f.Files << file.fileName();
        f.Bytes += bytes.size();
    };
    write(QStringLiteral("My Show.bld"), QByteArray(200000, 's'));
    for (int i = 0; i < pictures; ++i)
        write(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), jpegs[i % jpegs.size()]);
}

double bestOurs = std::numeric_limits<double>::max();
double bestZip = std::numeric_limits<double>::max();

void report(benchmark::State& state, double seconds, double& best) {
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
    state.counters["MB/s"] = static_cast<double>(fixture().Bytes) / 1e6 / seconds;
}

void BM_ExportArchive(benchmark::State& state) {
    const QString out = fixture().Dir.filePath(QStringLiteral("ours.zip"));
    for (auto _ : state) {
        QFile::remove(out);
        TZipMaster zip;
        zip.ZipFileName = out;
        zip.FSpecArgs = fixture().Files;
        QElapsedTimer timer;
        timer.start();
        if (!zip.Add())
            state.SkipWithError(qPrintable(zip.Message));
        report(state, static_cast<double>(timer.nsecsElapsed()) / 1e9, bestOurs);
    }
    QFile::remove(out);
}

void BM_InfoZip(benchmark::State& state) {
    const QString out = fixture().Dir.filePath(QStringLiteral("infozip.zip"));
    for (auto _ : state) {
        QFile::remove(out);
        QProcess zip;
        // -j: no folder names; -n: the kinds the export stores.
        const QStringList args =
            QStringList{QStringLiteral("-q"),
                        QStringLiteral("-9"),
                        QStringLiteral("-j"),
                        QStringLiteral("-n"),
                        QStringLiteral(".gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:.lha"),
                        out} +
            fixture().Files;
        QElapsedTimer timer;
        timer.start();
        zip.start(QStringLiteral("zip"), args);
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
            state.SkipWithError("zip failed");
        report(state, static_cast<double>(timer.nsecsElapsed()) / 1e9, bestZip);
    }
    QFile::remove(out);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pictures = qEnvironmentVariableIsSet("LUMENVALE_ZIP_BENCH_PICTURES")
                             ? qEnvironmentVariableIntValue("LUMENVALE_ZIP_BENCH_PICTURES")
                             : 500;
    makeFixture(pictures);
    std::printf("zip_archive: %lld files, %.1f MB\n", static_cast<long long>(fixture().Files.size()),
                static_cast<double>(fixture().Bytes) / 1e6);
    for (int round = 0; round < 2; ++round) {
        benchmark::RegisterBenchmark("InfoZip/level9", BM_InfoZip)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("ExportArchive/level9", BM_ExportArchive)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("zip_archive: best %.2f s ours, %.2f s zip; speed ours / zip = %.3f\n", bestOurs, bestZip,
                bestZip / bestOurs);
    return 0;
}
