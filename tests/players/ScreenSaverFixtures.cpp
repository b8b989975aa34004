/*
 * Builds in-memory colour shows for the screen saver's tests, writes them as show files, and runs
 * lmvlss as a child process, collecting its output, run time and exit code. catchesSignal reads
 * the SigCgt mask from the process's /proc status to tell when it has installed a handler, and
 * waitUntilCatches polls that every 10 ms while the process runs.
 */
#include "ScreenSaverFixtures.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/TransitionUnit.h"
#include "showfile/ShowFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace savertest {

std::unique_ptr<TSlideShow> colourShow(const std::vector<QColor>& colours, int slideMs) {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = QSize(160, 120);
    show->DesignSize = show->CurrentSize;
    for (const QColor& colour : colours) {
        // The index is the slide count before adding, so each slide goes at the end and the slides
        // keep the order of the colours.
        const int index = show->Slides().Count();
        auto slide = std::make_unique<TSlide>(show.get());
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = slideMs;
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstFlickerFreeRow());
        slide->Transition.Milliseconds = 0;
        // TColor is 0x00BBGGRR.
        slide->Background.Color =
            static_cast<TColor>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
        TSlide::AddToShow(std::move(slide), *show, index);
    }
    return show;
}

QString writeColourShow(const QString& path, const std::vector<QColor>& colours, int slideMs) {
    const auto show = colourShow(colours, slideMs);
    return WriteShowFile(*show, path, false, TShowScreen::Current()).Ok() ? path : QString();
}

QString saverProgram() {
    return QStringLiteral(LUMENVALE_BIN_DIR "/lmvlss");
}

bool catchesSignal(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

bool waitUntilCatches(const QProcess& process, int signalNumber, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (process.state() == QProcess::Running && waited.elapsed() < timeoutMs) {
        if (catchesSignal(process.processId(), signalNumber))
            return true;
        QThread::msleep(10);
    }
    return false;
}

SaverRun runSaver(const QStringList& args, int timeoutMs) {
    QProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With messages sent to stderr, the test can read them from run.err.
    environment.insert(QStringLiteral("LUMENVALE_MESSAGES"), QStringLiteral("stderr"));
    saver.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    saver.start(saverProgram(), args);
    SaverRun run;
    if (!saver.waitForStarted(10000))
        return run;
    // On a timeout the process is killed and exitCode stays -1. A crash also leaves -1, because
    // only a normal exit copies the code.
    if (!saver.waitForFinished(timeoutMs)) {
        saver.kill();
        saver.waitForFinished(5000);
    } else if (saver.exitStatus() == QProcess::NormalExit) {
        run.exitCode = saver.exitCode();
    }
    // The clock started before start(), so ms includes the startup time and any wait after a kill.
    run.ms = clock.elapsed();
    run.out = saver.readAllStandardOutput();
    run.err = saver.readAllStandardError();
    return run;
}

} // namespace savertest
