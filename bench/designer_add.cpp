// Adding 1000 pictures of 6000 x 4000 pixels to the designer's slide grid, the way a drop or the
// open dialog adds them: the thumbnails are made on the thread pool (JPEGs shrunk while they
// decode), the slides go into the show on the GUI thread. Besides the time for the whole add,
// the benchmark measures how long the GUI thread went without running its event loop: a 1 ms
// timer records the gap between two of its firings, and the longest gap is the longest time the
// window could not paint. The decoders run at a lower priority than the GUI thread (nice 10), so
// on a machine busy with other work the add takes longer but the window keeps painting. The single-file
// figures show what one picture costs with and without DCT scaling.
//
// The pictures are made when the program starts: eight different JPEGs (a gradient under
// per-pixel noise, quality 90), each given 125 names as hard links in a private folder, so the
// add reads 1000 files without writing gigabytes.

#include "base/MessageService.h"
#include "designer/SlidePictureLoader.h"
#include "designer/SlideshowDesign.h"
#include "model/SlideList.h"
#include "platform/JpegCodec.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPictures = 1000;
constexpr int kDistinct = 8;

QImage noisyPicture(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-40, 40);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int base = (x * 255 / kWidth + y * 255 / kHeight + static_cast<int>(seed) * 29) / 2;
            const auto channel = [&](int offset) {
                return std::clamp(base + offset + noise(random), 0, 255);
            };
            line[x] = qRgb(channel(0), channel(40), channel(-40));
        }
    }
    return picture;
}

struct Pictures {
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0; // of the distinct pictures

    Pictures() {
        QStringList originals;
        for (int i = 0; i < kDistinct; ++i) {
            const QString path = dir.filePath(QStringLiteral("original%1.jpg").arg(i));
            QFile file(path);
            const qint64 written =
                file.open(QIODevice::WriteOnly) ? file.write(encodeJpeg(noisyPicture(i + 1))) : -1;
            if (written <= 0)
                qFatal("cannot write %s", qPrintable(path));
            bytes += written;
            originals.append(path);
        }
        for (int i = 0; i < kPictures; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            if (::link(QFile::encodeName(originals[i % kDistinct]).constData(),
                       QFile::encodeName(path).constData()))
                qFatal("cannot link %s", qPrintable(path));
            files.append(path);
        }
    }
};

Pictures* pictures = nullptr;

// The gaps between the GUI thread's turns of its event loop: the longest, and a histogram in
// 0.1 ms steps (up to 1 s) for the percentiles, so that recording costs nothing that grows.
class StallMeter {
public:
    StallMeter() : histogram_(kBuckets, 0) {
        // A 1 ms timer: the thread sleeps between turns, so the meter does not take a core from
        // the decoders; a gap is the time between two firings.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            record(now - last_);
            last_ = now;
        });
    }
    void Start() {
        std::fill(histogram_.begin(), histogram_.end(), 0);
        longest_ = 0;
        turns_ = 0;
        over50_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    double LongestMs() const { return longest_ / 1e6; }
    double PercentileMs(double p) const {
        const auto wanted = static_cast<qint64>(p * static_cast<double>(turns_));
        qint64 seen = 0;
        for (int i = 0; i < kBuckets; ++i) {
            seen += histogram_[i];
            if (seen > wanted)
                return (i + 1) * 0.1;
        }
        return LongestMs();
    }
    qint64 Turns() const { return turns_; }
    qint64 Over50Ms() const { return over50_; }

private:
    static constexpr int kBuckets = 10000;
    void record(qint64 gap) {
        longest_ = std::max(longest_, gap);
        ++turns_;
        if (gap > 50'000'000)
            ++over50_;
        histogram_[static_cast<std::size_t>(std::min<qint64>(gap / 100'000, kBuckets - 1))]++;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 turns_ = 0;
    qint64 over50_ = 0;
    std::vector<qint64> histogram_;
};

// The whole add into a new window's empty show, at the given thumbnail size.
void BM_AddThousandPictures(benchmark::State& state) {
    const int thumbnailSize = static_cast<int>(state.range(0));
    StallMeter meter;
    double longest = 0;
    double p99 = 0;
    qint64 turns = 0;
    qint64 over50 = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir settingsDir;
        TDesignerServices services;
        services.Settings = TSettings(settingsDir.filePath(QStringLiteral("user.ini")),
                                      settingsDir.filePath(QStringLiteral("system.ini")));
        services.Settings.RegWriteBool(QStringLiteral("PROCESS"), QStringLiteral("SHOW_TIP"), false);
        services.ScreenSize = QSize(1920, 1080);
        services.ProgramFolder = settingsDir.path();
        TSlideshowDesignForm form({QStringLiteral("/s")}, services);
        form.show();
        form.SetThumbnailSize(thumbnailSize);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        meter.Start();
        form.AddMultiFiles(pictures->files);
        meter.Stop();

        state.PauseTiming();
        if (form.Show->Slides().Count() != kPictures)
            state.SkipWithError("not every picture was added");
        longest = std::max(longest, meter.LongestMs());
        p99 = std::max(p99, meter.PercentileMs(0.99));
        turns = meter.Turns();
        over50 = std::max(over50, meter.Over50Ms());
        state.ResumeTiming();
    }
    state.counters["slides_per_s"] =
        benchmark::Counter(static_cast<double>(kPictures) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["longest_gui_stall_ms"] = longest;
    state.counters["p99_gui_gap_ms"] = p99;
    state.counters["event_loop_turns"] = static_cast<double>(turns);
    state.counters["gaps_over_50ms"] = static_cast<double>(over50);
    state.counters["threads"] = QThread::idealThreadCount();
    state.counters["mean_file_MB"] = static_cast<double>(pictures->bytes) / kDistinct / 1e6;
}
BENCHMARK(BM_AddThousandPictures)->Arg(60)->Arg(120)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One picture's size and thumbnail, as a worker makes it (DCT-scaled decode).
void BM_OnePictureScaled(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadSlidePicture(pictures->files[0], 120));
}
BENCHMARK(BM_OnePictureScaled)->Unit(benchmark::kMillisecond);

// The same from a full-size decode, for comparison.
void BM_OnePictureFullDecode(benchmark::State& state) {
    for (auto _ : state) {
        QImage picture;
        QString error;
        LoadPictureFile(pictures->files[0], picture, error);
        benchmark::DoNotOptimize(MakeSquareThumbnail(picture, 120));
    }
}
BENCHMARK(BM_OnePictureFullDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TScriptedMessageService messages; // an unexpected box would fail loudly
    TMessageServiceScope scope(messages);
    Pictures made;
    pictures = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pictures = nullptr;
    return 0;
}
