// A free-standing program of 200 pictures (about 200 MB): the time from the start of its run to
// its first slide on screen, and the unpacking of its whole archive by the players' reader
// against Info-ZIP's unzip of the same archive, in the same run. The figure that matters for the
// unpacking is the ratio of the two times, printed at the end ("ours / unzip", at most 1.1).
//
// Fixture, made at the start in a private temporary folder: eight JPEGs of random pixels of
// about 1 MB each (written by the program's own encoder) under 200 names, a show of one slide
// per picture saved as a portable show, the archive the export builds from them (the JPEGs
// deflated at level 9, as the export deflates them: JPEG is not among the kinds it stores) and
// the program: the real lmvlsa beside this benchmark with the archive attached. Each unpacking
// side runs three times, alternating, with the files in the page cache; the best time of each
// counts. The first-slide run plays in this process on Qt's
// offscreen platform (QT_QPA_PLATFORM=offscreen when no desktop is there) and closes the
// player as soon as the first slide is up.

#include "archive/ZipMaster.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"
#include "platform/JpegCodec.h"
#include "player/SlidePrep.h"
#include "players/PlayFreestanding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

namespace {

constexpr int kPictures = 200;

struct TFixture {
    QTemporaryDir Dir;
    QString Program;
    QString Archive;
    std::int64_t ArchiveBytes = 0;
};

TFixture& fixture() {
    static TFixture f;
    return f;
}

bool makeFixture(const QString& player) {
    TFixture& f = fixture();
    const QString staging = f.Dir.filePath(QStringLiteral("staging"));
    QDir().mkpath(staging);
    std::mt19937 random(1);
    QList<QByteArray> jpegs;
    for (int i = 0; i < 8; ++i) {
        QImage picture(1240, 930, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
        jpegs << encodeJpeg(picture, 90);
    }
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    show.CurrentSize = QSize(1024, 768);
    QStringList files;
    for (int i = 0; i < kPictures; ++i) {
        const QString file =
            QDir(staging).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(jpegs[i % jpegs.size()]) != jpegs[i % jpegs.size()].size())
            return false;
        files << file;
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {0, 0, 1024, 768};
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
    show.FileName = QDir(staging).filePath(QStringLiteral("LMVLFSS.bld"));
    if (!show.SaveToFile(true, false))
        return false;
    const QString showFile = QDir(staging).filePath(QStringLiteral("LMVLFSS.BLD"));
    QFile::rename(show.FileName, showFile);

    f.Archive = f.Dir.filePath(QStringLiteral("LMVLARC.ZIP"));
    TZipMaster zip;
    zip.ZipFileName = f.Archive;
    zip.FSpecArgs = QStringList{showFile} + files;
    if (!zip.Add())
        return false;
    f.ArchiveBytes = QFileInfo(f.Archive).size();
    f.Program = f.Dir.filePath(QStringLiteral("Holiday"));
    QString error;
    if (!WriteAttachedProgram(player, f.Archive, f.Program, error)) {
        std::fprintf(stderr, "attached_show: %s\n", qPrintable(error));
        return false;
    }
    QDir(staging).removeRecursively();
    return true;
}

double bestOurs = std::numeric_limits<double>::max();
double bestUnzip = std::numeric_limits<double>::max();

void report(benchmark::State& state, double seconds, double& best) {
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
    state.counters["MB/s"] = static_cast<double>(fixture().ArchiveBytes) / 1e6 / seconds;
}

QString cleanFolder(const QString& name) {
    const QString folder = fixture().Dir.filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void BM_Unpack(benchmark::State& state) {
    for (auto _ : state) {
        const QString folder = cleanFolder(QStringLiteral("ours"));
        QElapsedTimer timer;
        timer.start();
        const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(fixture().Program);
        QString error;
        const auto archive = layout ? TAttachedArchive::Open(fixture().Program, layout->ArchiveOffset,
                                                             layout->ArchiveSize, error)
                                    : nullptr;
        if (!archive || archive->Extract({QStringLiteral("*")}, folder).Code != 0)
            state.SkipWithError("the program's archive did not unpack");
        report(state, static_cast<double>(timer.nsecsElapsed()) / 1e9, bestOurs);
    }
    QDir(fixture().Dir.filePath(QStringLiteral("ours"))).removeRecursively();
}

void BM_Unzip(benchmark::State& state) {
    for (auto _ : state) {
        const QString folder = cleanFolder(QStringLiteral("unzip"));
        QProcess unzip;
        QElapsedTimer timer;
        timer.start();
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), fixture().Archive,
                                              QStringLiteral("-d"), folder});
        if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0)
            state.SkipWithError("unzip failed");
        report(state, static_cast<double>(timer.nsecsElapsed()) / 1e9, bestUnzip);
    }
    QDir(fixture().Dir.filePath(QStringLiteral("unzip"))).removeRecursively();
}

// From the run's start (the program's file opened, its trailer read) to the first slide on
// screen; the player is closed then.
void BM_FirstSlide(benchmark::State& state) {
    for (auto _ : state) {
        TPlayFreeStandingForm form(fixture().Program);
        QElapsedTimer timer;
        double seconds = 0;
        form.Services.OnStateChanged = [&](TPlayerState playerState, int, std::int64_t) {
            if (playerState != TPlayerState::Showing || seconds > 0)
                return;
            seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            QTimer::singleShot(0, qApp, [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* player = dynamic_cast<TSlidePrepForm*>(window); player && player->isVisible())
                        player->close();
            });
        };
        timer.start();
        if (form.PlayAttachedShow() != TAttachedRunResult::Played || seconds == 0)
            state.SkipWithError("the show did not play");
        state.SetIterationTime(seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeTransitionUnit();
    const QString player = QCoreApplication::applicationDirPath() + QStringLiteral("/lmvlsa");
    if (!makeFixture(player)) {
        std::fprintf(stderr, "attached_show: the fixture cannot be made (is %s there?)\n",
                     qPrintable(player));
        return 1;
    }
    std::printf("attached_show: %d pictures, archive %.1f MB, program %.1f MB\n", kPictures,
                static_cast<double>(fixture().ArchiveBytes) / 1e6,
                static_cast<double>(QFileInfo(fixture().Program).size()) / 1e6);
    benchmark::RegisterBenchmark("FirstSlide", BM_FirstSlide)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark("Unpack/unzip", BM_Unzip)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Unpack/ours", BM_Unpack)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("attached_show: unpacking best %.3f s ours, %.3f s unzip; time ours / unzip = %.3f\n",
                bestOurs, bestUnzip, bestOurs / bestUnzip);
    return 0;
}
