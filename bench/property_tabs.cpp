// The property tabs with 5000 slides selected: showing the selection (a style-sheet copy of every
// slide, then every binding read over all copies), and one change written to every slide
// through a control. Each slide has a picture path, two captions and a sound on track A; every
// other slide takes its transition from the style sheet, and the volumes differ, so the volume
// bar shows the mixed state and a move writes all 5000 slides.

#include "designer/PropertyTabs.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QApplication>
#include <QSlider>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSlides = 5000;

struct BigSelection {
    TSlideShow show;
    TPropertyTabs tabs;
    QList<int> all;
    QSlider* volume = nullptr;

    BigSelection() {
        for (int i = 0; i < kSlides; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName =
                QStringLiteral("/pictures/holiday/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            slide->Placement = {800, 1200, 140, 360};
            for (const char* text : {"Holiday", "Day two: the beach at sunset"}) {
                slide->Captions.push_back(std::make_unique<TSlideCaption>());
                slide->Captions.back()->Lines = QStringList{QString::fromLatin1(text)};
            }
            slide->TrackA.FileName = QStringLiteral("/music/track.mp3");
            slide->TrackA.Play_Sound = true;
            slide->TrackA.Volume = static_cast<std::uint16_t>(i % 200);
            if (i % 2)
                slide->Style_Sheet_Options.Include(ssTransition);
            TSlide::AddToShow(std::move(slide), show, i);
            all << i;
        }
        tabs.SetShow(&show);
        volume = tabs.findChild<QSlider*>(QStringLiteral("tbForegroundVolume"));
    }
};

BigSelection* big = nullptr;

// Selecting all slides: the pages are refilled from the 5000 slides.
void BM_SelectAll(benchmark::State& state) {
    for (auto _ : state) {
        big->tabs.SetSelection({});
        big->tabs.SetSelection(big->all);
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// One move of the volume bar with all slides selected: the new volume goes to every slide.
void BM_ChangeVolumeOfAll(benchmark::State& state) {
    big->tabs.SetSelection(big->all);
    int value = 0;
    for (auto _ : state) {
        big->volume->setValue(value);
        value = (value + 1) % 256;
    }
}
BENCHMARK(BM_ChangeVolumeOfAll)->Unit(benchmark::kMillisecond);

// The whole user action: select the 5000 slides, then change one property on them.
void BM_SelectAllAndChangeOne(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        big->tabs.SetSelection({});
        state.ResumeTiming();
        big->tabs.SetSelection(big->all);
        big->volume->setValue(value);
        value = (value + 1) % 256;
    }
    // The figure means nothing unless the change reached every slide.
    const int written = big->volume->value();
    for (int i = 0; i < kSlides; ++i)
        if (big->show.Slides().Slide(i)->TrackA.Volume != written)
            state.SkipWithError("the volume did not reach every slide");
}
BENCHMARK(BM_SelectAllAndChangeOne)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BigSelection selection;
    big = &selection;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    big = nullptr;
    return 0;
}
