// Opening a large show in the designer against reading its file: 500, 2000 and 8000 slides,
// each with a picture, a caption and a 60 x 60 thumbnail (about 11 KB as a bitmap file image).
// "read_ms" loads the file into a show of its own, as lvtool does: reading, checking, finding the
// media on disc and building the show with its thumbnails. "open_ms" (the time reported) is the
// designer's Open of the same file: the same work, the slides in the slide grid, the controls
// brought up to date and the grid painted once. "on_screen_ratio" is open over read; the
// designer's own part is what goes beyond 1.
//
// The shows are written when the program starts, into a private folder, with empty picture
// files so that finding the media costs what it costs in use.

#include "base/MessageService.h"
#include "designer/SlideshowDesign.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "widgets/ListDrawGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMostSlides = 8000;

QTemporaryDir* folder = nullptr;

QString showPath(int slides) {
    return folder->filePath(QStringLiteral("show%1.sho").arg(slides));
}

void writeShow(int slides) {
    TImageList thumbnails(60, 60);
    TSlideShow show(nullptr, &thumbnails);
    show.ThumbnailSize = 60;
    show.CurrentSize = TShowScreen::Current().Size;
    QImage thumbnail(60, 60, QImage::Format_RGB32);
    for (int i = 0; i < slides; ++i) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName =
            folder->filePath(QStringLiteral("pictures/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        slide->Placement = {800, 1200, 140, 360};
        slide->Captions.push_back(std::make_unique<TSlideCaption>());
        slide->Captions.back()->Lines = QStringList{QStringLiteral("Day %1: the beach at sunset").arg(i)};
        thumbnail.fill(qRgb(i % 256, (i * 7) % 256, 128));
        slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(thumbnail));
        TSlide::AddToShow(std::move(slide), show, i);
    }
    if (!WriteShowFile(show, showPath(slides), false, TShowScreen::Current()).Ok())
        qFatal("cannot write the show of %d slides", slides);
}

// A bare show with a thumbnail list, as lvtool loads into.
struct BareShow {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

void BM_OpenLargeShow(benchmark::State& state) {
    const int slides = static_cast<int>(state.range(0));
    const QString path = showPath(slides);
    QTemporaryDir settingsDir;
    TDesignerServices services;
    services.Settings = TSettings(settingsDir.filePath(QStringLiteral("user.ini")),
                                  settingsDir.filePath(QStringLiteral("system.ini")));
    services.Settings.RegWriteBool(QStringLiteral("PROCESS"), QStringLiteral("SHOW_TIP"), false);
    services.ScreenSize = QSize(1920, 1080);
    services.ProgramFolder = settingsDir.path();
    services.RecoveryFolder = settingsDir.filePath(QStringLiteral("recovered"));
    TSlideshowDesignForm form({QStringLiteral("/s")}, services);
    form.resize(1024, 700);
    form.show();
    QCoreApplication::processEvents();

    double readNs = 0;
    double openNs = 0;
    for (auto _ : state) {
        auto bare = std::make_unique<BareShow>();
        QElapsedTimer clock;
        clock.start();
        const TShowFileResult read = ReadShowFile(bare->show, path, TShowScreen::Current());
        readNs += static_cast<double>(clock.nsecsElapsed());
        if (!read.Ok() || bare->show.Slides().Count() != slides)
            state.SkipWithError("the show did not read");
        bare.reset();

        clock.start();
        form.OpenShowFile(path);
        form.ImageListBox->viewport()->repaint();
        const qint64 open = clock.nsecsElapsed();
        openNs += static_cast<double>(open);
        state.SetIterationTime(static_cast<double>(open) / 1e9);
        if (form.Show->Slides().Count() != slides)
            state.SkipWithError("the show did not open");
        form.Close1Click(); // not timed: freeing the show is not opening it
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readNs / iterations / 1e6;
    state.counters["open_ms"] = openNs / iterations / 1e6;
    state.counters["on_screen_ratio"] = readNs > 0 ? openNs / readNs : 0;
}
BENCHMARK(BM_OpenLargeShow)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(kMostSlides)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TScriptedMessageService messages; // an unexpected box would fail loudly
    TMessageServiceScope scope(messages);
    QTemporaryDir dir;
    folder = &dir;
    QDir().mkpath(dir.filePath(QStringLiteral("pictures")));
    for (int i = 0; i < kMostSlides; ++i) {
        QFile picture(
            dir.filePath(QStringLiteral("pictures/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        picture.open(QIODevice::WriteOnly);
    }
    for (const int slides : {500, 2000, kMostSlides})
        writeShow(slides);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folder = nullptr;
    return 0;
}
