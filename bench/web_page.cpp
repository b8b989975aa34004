// The web page export's pictures: 48 slides, each a 3000 x 2000 JPEG photograph (a gradient under
// per-pixel noise) placed on a 1024 x 768 show screen with a caption, composed into 448 x 336
// JPEG pictures (the largest applet at 96 dots per inch) with one worker and with one per core.
// "slides_per_second" is the rate the export gets them at; the ratio of the two runs is the gain
// from the cores. The pictures are made when the program starts.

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
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kSlides = 48;
constexpr QSize kPicture(3000, 2000);
constexpr QSize kScreen(1024, 768);
constexpr QSize kApplet(448, 336);

QByteArray photograph(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-30, 30);
    QImage image(kPicture, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto level = [&](int base) { return std::clamp(base + noise(random), 0, 255); };
            line[x] =
                qRgb(level(x * 255 / kPicture.width()), level(y * 255 / kPicture.height()), level(seed * 5));
        }
    }
    return encodeJpeg(image, kDefaultJpegQuality);
}

struct TFixture {
    QTemporaryDir folder;
    TSlideShow show;

    TFixture() {
        show.CurrentSize = kScreen;
        show.DesignSize = kScreen;
        for (int i = 0; i < kSlides; ++i) {
            const QString file = QDir(folder.path()).filePath(QStringLiteral("photo%1.jpg").arg(i));
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(photograph(i));
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = file;
            slide->Placement = {512, 768, 128, 128};
            auto caption = std::make_unique<TSlideCaption>();
            caption->Lines = QStringList{QStringLiteral("Photograph %1 of the trip").arg(i + 1)};
            slide->Captions.push_back(std::move(caption));
            TSlide::AddToShow(std::move(slide), show, i);
        }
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

// Arg: the workers, 0 for one per core.
void BM_WebPagePictures(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TSlideJpegRenderer renderer(fixture->slides(), kApplet, kDefaultJpegQuality, threads);
        for (int i = 0; i < renderer.Count(); ++i) {
            const std::optional<TSlideJpeg> picture = renderer.Take(i, std::chrono::minutes(1));
            if (!picture || !picture->Error.isEmpty()) {
                state.SkipWithError("a picture did not come");
                return;
            }
            bytes += picture->Jpeg.size();
        }
        state.counters["workers"] = renderer.Threads();
    }
    state.counters["slides_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSlides, benchmark::Counter::kIsRate);
    state.counters["jpeg_kib"] =
        static_cast<double>(bytes) / 1024.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WebPagePictures)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Captions need fonts, which need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFixture made;
    fixture = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
