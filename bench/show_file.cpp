// Loading and saving a large show: 500, 2000 and 8000 slides (the argument), each with a picture
// path, two captions, both sound tracks and a 60 x 60 thumbnail (about 11 KB as a bitmap file
// image, so 2000 slides make a file of some 25 MB). "per_slide" is the time per slide, which
// should not grow with the number of slides. Loading includes reading the file, checking it,
// finding the media paths on disc and building the document with its thumbnail list; saving
// includes composing the thumbnails' bitmap images and the rename through a temporary file.

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMostSlides = 8000;
const TShowScreen kScreen{QSize(1920, 1080), 96, 96};

QTemporaryDir* folder = nullptr;

struct BigShow {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};

    explicit BigShow(int slides) {
        show.CurrentSize = kScreen.Size;
        QImage thumbnail(60, 60, QImage::Format_RGB32);
        for (int i = 0; i < slides; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName =
                folder->filePath(QStringLiteral("pictures/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            slide->Placement = {800, 1200, 140, 360};
            for (const char* text : {"Holiday «f»", "Day «s»: the beach at sunset, with everyone"}) {
                slide->Captions.push_back(std::make_unique<TSlideCaption>());
                slide->Captions.back()->Lines = QStringList{QString::fromUtf8(text)};
                slide->Captions.back()->CaptionTop = 900;
            }
            slide->TrackA.FileName = folder->filePath(QStringLiteral("music/track.mp3"));
            slide->TrackA.Play_Sound = i % 10 == 0;
            thumbnail.fill(qRgb(i % 256, (i * 7) % 256, 128));
            slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(thumbnail));
            TSlide::AddToShow(std::move(slide), show, i);
        }
    }
};

// An empty show with a thumbnail list, as the designer loads into.
struct BigShowTarget {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

QString showPath() {
    return folder->filePath(QStringLiteral("big.sho"));
}

int slidesOf(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void perSlide(benchmark::State& state) {
    state.counters["per_slide"] = benchmark::Counter(
        slidesOf(state), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void showSizes(benchmark::internal::Benchmark* b) {
    b->Arg(500)->Arg(2000)->Arg(kMostSlides)->Unit(benchmark::kMillisecond);
}

void BM_SaveShowFile(benchmark::State& state) {
    BigShow big(slidesOf(state));
    for (auto _ : state) {
        const TShowFileResult result = WriteShowFile(big.show, showPath(), false, kScreen);
        if (!result.Ok())
            state.SkipWithError(result.Text.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * QFile(showPath()).size());
    perSlide(state);
}
BENCHMARK(BM_SaveShowFile)->Apply(showSizes);

// The bytes alone, without the file.
void BM_ComposeShowFile(benchmark::State& state) {
    BigShow big(slidesOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowFileBytes(big.show, false, kScreen));
    perSlide(state);
}
BENCHMARK(BM_ComposeShowFile)->Apply(showSizes);

void BM_LoadShowFile(benchmark::State& state) {
    {
        BigShow big(slidesOf(state));
        WriteShowFile(big.show, showPath(), false, kScreen);
    }
    for (auto _ : state) {
        auto loaded = std::make_unique<BigShowTarget>();
        const TShowFileResult result = ReadShowFile(loaded->show, showPath(), kScreen);
        if (!result.Ok() || loaded->show.Slides().Count() != slidesOf(state))
            state.SkipWithError("the show did not load");
        state.PauseTiming(); // freeing the show is not loading it
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(showPath()).size());
    perSlide(state);
}
BENCHMARK(BM_LoadShowFile)->Apply(showSizes);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    // The pictures and the sound exist, so that finding the paths costs what it costs in use.
    QDir().mkpath(dir.filePath(QStringLiteral("pictures")));
    QDir().mkpath(dir.filePath(QStringLiteral("music")));
    for (int i = 0; i < kMostSlides; ++i) {
        QFile f(dir.filePath(QStringLiteral("pictures/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    QFile(dir.filePath(QStringLiteral("music/track.mp3"))).open(QIODevice::WriteOnly);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
