// Adding pictures of 6000 x 4000 pixels to the designer's slide grid along each way a user or a
// program adds them: the Edit menu's open dialog (1000 files), a drop on the window (1000 files),
// the automation server's AddSlide (200 calls, one file each) and a paste of 1000 slides another
// designer window put on the clipboard. Besides the time for the whole add, the benchmark
// measures how long the GUI thread went without running its event loop: a 1 ms timer records the
// gap between two of its firings, and the longest gap (longest_gui_stall_ms) is the longest time
// the window could not paint. On a machine busy with other programs part of a gap is the wait for
// a processor; longest_gui_busy_ms is the processor time the GUI thread itself spent within one
// gap, the program's own part. The decoders run at a lower priority than the GUI thread (nice 10),
// so on a busy machine the add takes longer but the window keeps painting. The single-file figures
// show what one picture costs with and without DCT scaling.
//
// The pictures are made when the program starts: eight different JPEGs (a gradient under
// per-pixel noise, quality 90), each given 125 names as hard links in a private folder, so the
// add reads 1000 files without writing gigabytes.

#include "base/MessageService.h"
#include "designer/SlideClipboard.h"
#include "designer/SlidePictureLoader.h"
#include "designer/SlideShowOLE.h"
#include "designer/SlideshowDesign.h"
#include "model/ImageList.h"
#include "model/SlideList.h"
#include "platform/JpegCodec.h"
#include "widgets/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <time.h>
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
            const qint64 busy = threadCpuNs();
            record(now - last_, busy - lastBusy_);
            last_ = now;
            lastBusy_ = busy;
        });
    }
    void Start() {
        std::fill(histogram_.begin(), histogram_.end(), 0);
        longest_ = 0;
        turns_ = 0;
        over50_ = 0;
        clock_.start();
        last_ = 0;
        lastBusy_ = threadCpuNs();
        longestBusy_ = 0;
        timer_.start();
    }
    // The stretch from the last turn to the end of the add counts too: an add that never lets the
    // event loop run is one long gap.
    void Stop() {
        timer_.stop();
        record(clock_.nsecsElapsed() - last_, threadCpuNs() - lastBusy_);
    }
    double LongestMs() const { return longest_ / 1e6; }
    // The most processor time the GUI thread itself spent within one gap: the part of a stall
    // that is the program's own work, not the wait for a processor on a busy machine.
    double LongestBusyMs() const { return longestBusy_ / 1e6; }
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
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    }
    void record(qint64 gap, qint64 busy) {
        longest_ = std::max(longest_, gap);
        longestBusy_ = std::max(longestBusy_, busy);
        ++turns_;
        if (gap > 50'000'000)
            ++over50_;
        histogram_[static_cast<std::size_t>(std::min<qint64>(gap / 100'000, kBuckets - 1))]++;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusy_ = 0;
    qint64 longest_ = 0;
    qint64 longestBusy_ = 0;
    qint64 turns_ = 0;
    qint64 over50_ = 0;
    std::vector<qint64> histogram_;
};

// The ways pictures are added.
enum TAddPath { kMenu, kDrop, kAutomation, kPaste };

constexpr int kAutomationPictures = 200; // one decode at a time: a call per file

const char* pathName(int path) {
    static const char* const names[] = {"menu", "drop", "automation", "paste"};
    return names[path];
}

// The slides another designer window put on the desktop's clipboard: every picture as a slide
// with its thumbnail, as that window's Copy puts them there.
QByteArray otherWindowsSlides(int thumbnailSize) {
    TClipboardSlides slides;
    QImage thumbnail(thumbnailSize, thumbnailSize, QImage::Format_RGB32);
    for (int i = 0; i < kPictures; ++i) {
        auto clip = std::make_unique<TClipBoardSlide>();
        clip->FileName = pictures->files[i];
        clip->Placement = {1000, 1500, 40, 210};
        thumbnail.fill(qRgb(i % 256, (i * 7) % 256, 128));
        clip->Thumbnail = thumbnail.copy();
        clip->ThumbnailIndex = 0;
        slides.push_back(std::move(clip));
    }
    return EncodeClipboardSlides(slides, "another window", QSize(1920, 1080));
}

// The add itself, in the window's own way for each path; returns once it is done.
void addAlong(int path, TSlideshowDesignForm& form, TSlideShowOLE& server, TScriptedDialogService& dialogs) {
    switch (path) {
    case kMenu:
        dialogs.ExpectOpenFiles(pictures->files);
        form.findChild<QAction*>(QStringLiteral("Addslides1"))->trigger();
        break;
    case kDrop: {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& file : std::as_const(pictures->files))
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
        // Dragged over the window, then dropped, as the file manager does.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &drop);
        break;
    }
    case kAutomation: {
        // Calls as the bus delivers them: queued, each run from the event loop in its turn.
        for (int i = 0; i < kAutomationPictures; ++i)
            server.AddSlide(pictures->files[i]);
        QElapsedTimer waited;
        waited.start();
        while (form.Show->Slides().Count() < kAutomationPictures && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        break;
    }
    case kPaste:
        form.findChild<QAction*>(QStringLiteral("Paste1"))->trigger();
        break;
    }
}

// The whole add into a new window's empty show, at the given thumbnail size.
void BM_AddPictures(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    const int thumbnailSize = static_cast<int>(state.range(1));
    const int expected = path == kAutomation ? kAutomationPictures : kPictures;
    state.SetLabel(pathName(path));
    StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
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
        TScriptedDialogService dialogs;
        TDialogServiceScope dialogScope(dialogs);
        TSlideshowDesignForm form({QStringLiteral("/s")}, services);
        // No session bus: the calls are made on the server directly, as the bus would make them.
        TSlideShowOLE server(form.AutomationTarget(), TSlideShowOLE::TStart::Ordinary,
                             QDBusConnection(QStringLiteral("no bus")));
        form.show();
        form.SetThumbnailSize(thumbnailSize);
        if (path == kPaste) {
            auto data = std::make_unique<QMimeData>();
            data->setData(kSlideClipboardMimeType, otherWindowsSlides(thumbnailSize));
            QGuiApplication::clipboard()->setMimeData(data.release());
            form.Edit1Click(); // Paste is enabled as the Edit menu opens
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();

        meter.Start();
        addAlong(path, form, server, dialogs);
        meter.Stop();

        state.PauseTiming();
        const int added = form.Show->Slides().Count();
        longest = std::max(longest, meter.LongestMs());
        longestBusy = std::max(longestBusy, meter.LongestBusyMs());
        p99 = std::max(p99, meter.PercentileMs(0.99));
        turns = meter.Turns();
        over50 = std::max(over50, meter.Over50Ms());
        if (path == kPaste)
            QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
        if (added != expected) {
            state.SkipWithError(QStringLiteral("%1 of %2 pictures were added")
                                    .arg(added)
                                    .arg(expected)
                                    .toStdString()
                                    .c_str());
            break;
        }
    }
    state.counters["slides_per_s"] = benchmark::Counter(
        static_cast<double>(expected) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["longest_gui_stall_ms"] = longest;
    state.counters["longest_gui_busy_ms"] = longestBusy;
    state.counters["p99_gui_gap_ms"] = p99;
    state.counters["event_loop_turns"] = static_cast<double>(turns);
    state.counters["gaps_over_50ms"] = static_cast<double>(over50);
    state.counters["threads"] = QThread::idealThreadCount();
    state.counters["mean_file_MB"] = static_cast<double>(pictures->bytes) / kDistinct / 1e6;
}
BENCHMARK(BM_AddPictures)
    ->ArgNames({"path", "thumb"})
    ->Args({kMenu, 60})
    ->Args({kMenu, 120})
    ->Args({kDrop, 60})
    ->Args({kAutomation, 60})
    ->Args({kPaste, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
