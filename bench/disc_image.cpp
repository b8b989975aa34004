// Burning a data disc into a file drive: the designer's disc writing (libisofs making the ISO 9660
// image with Joliet and Rock Ridge, libburn writing it to a "stdio:" drive, progress polled as in
// a burn) against `genisoimage -J -R` of the same folder, in the same run. The figure that matters
// is the ratio of the two speeds, printed at the end ("ours / genisoimage", above 1 when ours is
// faster).
//
// Fixture: a folder laid out as a compilation disc (a play list, autorun.inf, and per show a
// folder of pictures of random bytes, 2 MB each), LUMENVALE_DISC_BENCH_MB megabytes in all
// (default 120; `--full` makes it 600, the size of a full CD), made at the start in a private
// temporary folder. Each side runs twice, alternating, with the files in the page cache; the best
// time of each counts, after one untimed round of both. Before each run the system's written data
// goes to the disk (untimed), so that no run pays for writing out what the one before it left in
// memory.
//
// `--command` measures the commands a user runs instead, as processes: `lvtool burn FOLDER
// --drive stdio:IMAGE` (beside this program) against `genisoimage -J -R -o IMAGE FOLDER`, on a
// fixture of 1700 MB unless LUMENVALE_DISC_BENCH_MB says otherwise, five rounds, alternating,
// each into a fresh image (the last one removed and written data sent to the disk first,
// untimed). Every round prints both times and their ratio; the figure that matters is the worst
// round's ratio ("worst genisoimage / ours", at least 0.9 wanted). The process start (loading the
// libraries) is part of the time, as it is for the user.

#include "distribution/CDWrite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

struct TFixture {
    QTemporaryDir Dir;
    QString Folder;
    qint64 Bytes = 0;
};

TFixture& fixture() {
    static TFixture f;
    return f;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "disc_image: cannot write %s\n", qPrintable(path));
        return false;
    }
    fixture().Bytes += bytes.size();
    return true;
}

void makeFixture(int megabytes) {
    TFixture& f = fixture();
    f.Folder = f.Dir.filePath(QStringLiteral("LMVL_C"));
    std::mt19937 random(1);
    QByteArray picture(2 << 20, Qt::Uninitialized);
    writeFile(f.Folder + QStringLiteral("/playlist.lst"), "*Y\r\nY\\Show 0\\Show 0.bld\r\n");
    writeFile(f.Folder + QStringLiteral("/autorun.inf"), "[autorun]\r\nOPEN=lmvlpp \"\\playlist.lst\"\r\n");
    const int pictures = std::max(1, megabytes / 2);
    for (int i = 0; i < pictures; ++i) {
        auto* words = reinterpret_cast<std::uint32_t*>(picture.data());
        for (qsizetype w = 0; w < picture.size() / 4; ++w)
            words[w] = random();
        const QString show = QStringLiteral("/Show %1").arg(i / 25);
        if (i % 25 == 0)
            writeFile(f.Folder + show + show + QStringLiteral(".bld"), QByteArray(50000, 's'));
        writeFile(f.Folder + show + QStringLiteral("/IMG%1.JPG").arg(i, 5, 10, QLatin1Char('0')), picture);
    }
}

// Runs program with arguments and waits for it: its wall-clock seconds, negative when it failed.
double runCommand(const QString& program, const QStringList& arguments) {
    ::sync();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return ran ? seconds : -1;
}

// The commands against each other, as the header says; 0 when all ran.
int compareCommands(int rounds) {
    const QString lvtool = QCoreApplication::applicationDirPath() + QStringLiteral("/lvtool");
    const QString ours = fixture().Dir.filePath(QStringLiteral("ours.iso"));
    const QString theirs = fixture().Dir.filePath(QStringLiteral("genisoimage.iso"));
    const auto runOurs = [&] {
        QFile::remove(ours);
        return runCommand(lvtool, {QStringLiteral("burn"), fixture().Folder, QStringLiteral("--drive"),
                                   QStringLiteral("stdio:") + ours, QStringLiteral("--label"),
                                   QStringLiteral("BENCH")});
    };
    const auto runTheirs = [&] {
        QFile::remove(theirs);
        return runCommand(QStringLiteral("genisoimage"),
                          {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"),
                           QStringLiteral("-V"), QStringLiteral("BENCH"), QStringLiteral("-o"), theirs,
                           fixture().Folder});
    };
    std::printf("disc_image: untimed first round %.2f s genisoimage, %.2f s lvtool burn\n", runTheirs(),
                runOurs());
    std::vector<double> oursTimes;
    std::vector<double> theirTimes;
    double worst = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        const double t = runTheirs();
        const double o = runOurs();
        if (t < 0 || o < 0) {
            std::fprintf(stderr, "disc_image: a command failed in round %d\n", round + 1);
            return 1;
        }
        oursTimes.push_back(o);
        theirTimes.push_back(t);
        worst = std::min(worst, t / o);
        std::printf("disc_image: round %d: genisoimage %.2f s, lvtool burn %.2f s, genisoimage / ours %.3f\n",
                    round + 1, t, o, t / o);
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("disc_image: median %.2f s lvtool burn, %.2f s genisoimage (%.1f MB); worst genisoimage / "
                "ours %.3f\n",
                median(oursTimes), median(theirTimes), static_cast<double>(fixture().Bytes) / 1e6, worst);
    return 0;
}

double bestOurs = std::numeric_limits<double>::max();
double bestGenisoimage = std::numeric_limits<double>::max();

void report(benchmark::State& state, double seconds, double& best) {
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
    state.counters["MB/s"] = static_cast<double>(fixture().Bytes) / 1e6 / seconds;
}

// One burn of the fixture into a new image file: its seconds, negative when it failed. The image
// is removed afterwards, untimed.
double burnOnce() {
    const QString out = fixture().Dir.filePath(QStringLiteral("ours.iso"));
    QFile::remove(out);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    TCDWrite writer(MakeLibDiscBurner(QStringLiteral("stdio:") + out));
    const bool burned = writer.StartBurner() && writer.FindBurnerDevice(false) &&
                        writer.BurnDataDisc(fixture().Folder, QStringLiteral("BENCH"), 2, false);
    writer.ShutdownBurner();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QFile::remove(out);
    return burned ? seconds : -1;
}

double genisoimageOnce() {
    const QString out = fixture().Dir.filePath(QStringLiteral("genisoimage.iso"));
    QFile::remove(out);
    ::sync();
    QProcess genisoimage;
    QElapsedTimer timer;
    timer.start();
    genisoimage.start(QStringLiteral("genisoimage"),
                      {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"),
                       QStringLiteral("-V"), QStringLiteral("BENCH"), QStringLiteral("-o"), out,
                       fixture().Folder});
    const bool made = genisoimage.waitForFinished(-1) && genisoimage.exitCode() == 0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QFile::remove(out);
    return made ? seconds : -1;
}

void BM_BurnToFileDrive(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = burnOnce();
        if (seconds < 0)
            state.SkipWithError("the burn failed");
        report(state, std::abs(seconds), bestOurs);
    }
}

void BM_Genisoimage(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = genisoimageOnce();
        if (seconds < 0)
            state.SkipWithError("genisoimage failed");
        report(state, std::abs(seconds), bestGenisoimage);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> args;
    bool full = false;
    bool commands = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0)
            full = true;
        else if (std::strcmp(argv[i], "--command") == 0)
            commands = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    QApplication app(count, args.data());
    int megabytes = commands ? 1700 : 120;
    if (qEnvironmentVariableIsSet("LUMENVALE_DISC_BENCH_MB"))
        megabytes = qEnvironmentVariableIntValue("LUMENVALE_DISC_BENCH_MB");
    if (full)
        megabytes = 600;
    makeFixture(megabytes);
    std::printf("disc_image: %.1f MB in %s\n", static_cast<double>(fixture().Bytes) / 1e6,
                qPrintable(fixture().Folder));
    if (commands)
        return compareCommands(5);
    // One untimed round of each side first, so that neither timed run pays for the memory the
    // fixture has just taken.
    std::printf("disc_image: untimed first round %.2f s genisoimage, %.2f s ours\n", genisoimageOnce(),
                burnOnce());
    for (int round = 0; round < 2; ++round) {
        benchmark::RegisterBenchmark("Genisoimage/JR", BM_Genisoimage)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("BurnToFileDrive", BM_BurnToFileDrive)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("disc_image: best %.2f s ours, %.2f s genisoimage; speed ours / genisoimage = %.3f\n",
                bestOurs, bestGenisoimage, bestGenisoimage / bestOurs);
    return 0;
}
