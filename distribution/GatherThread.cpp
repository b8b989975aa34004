// The gathering's thread: starting it, handing its progress to the GUI thread, waiting for it
// and ending it. The steps themselves are in GatherSteps.cpp.

#include "distribution/GatherThread.h"

#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

#include <exception>

namespace {

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TGatherThread::TGatherThread(TSlideShow& show, const Options& options, TGatherSinks sinks,
                             std::function<void()> onTerminate)
    : Folder(options.folder), Render(options.render), SkipSounds(options.skipSounds),
      ExportFonts(options.exportFonts), ShortNames(options.shortNames),
      KeepOtherFiles(options.keepOtherFiles), CopyFiles(options.copyFiles), EveryFile(options.everyFile),
      Gate(options.gate), show_(&show), sinks_(std::move(sinks)), onTerminate_(std::move(onTerminate)) {}

TGatherThread::~TGatherThread() {
    if (!worker_.joinable())
        return;
    // The last handle may be dropped by the gathering's own thread as it ends.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else
        worker_.join();
}

void TGatherThread::start(std::shared_ptr<TGatherThread> self) {
    // run() waits for this lock, so the thread's handle is complete before anything of the
    // gathering can reach another thread.
    const std::lock_guard lock(mutex_);
    self_ = std::move(self);
    worker_ = std::thread([this] { run(); });
    workerId_ = worker_.get_id();
}

void TGatherThread::run() {
    { const std::lock_guard lock(mutex_); }
    TGatherResult result;
    try {
        result = Execute();
    } catch (const std::exception& e) {
        result = {TGatherStatus::Failed, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        result = {TGatherStatus::Failed, QStringLiteral("Gathering the show's files failed.")};
    }
    {
        const std::lock_guard lock(mutex_);
        result_ = result;
        ended_ = true;
    }
    changed_.notify_all();
    // The end is handled on the GUI thread, which takes over the gathering's own hold on itself:
    // this thread keeps no reference, so it never frees the object it runs in.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        const std::shared_ptr<TGatherThread> self = std::move(self_);
        if (onTerminate_)
            onTerminate_();
        return;
    }
    QMetaObject::invokeMethod(
        app, [self = std::move(self_)] { self->endOnGuiThread(); }, Qt::QueuedConnection);
}

void TGatherThread::endOnGuiThread() {
    if (worker_.joinable())
        worker_.join();
    endedOnGui_ = true;
    if (onTerminate_)
        onTerminate_();
}

void TGatherThread::Terminate() {
    terminated_ = true;
}

bool TGatherThread::Finished() const {
    const std::lock_guard lock(mutex_);
    return ended_;
}

void TGatherThread::WaitFor() {
    {
        const std::lock_guard lock(mutex_);
        if (workerId_ == std::this_thread::get_id())
            return; // the gathering cannot wait for itself
    }
    if (onGuiThread()) {
        // The gathering hands its progress and boxes to this thread: keep handling them, but let
        // no user input reach the windows (the show must not change meanwhile).
        while (!endedOnGui_)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
}

QHash<QString, QString> TGatherThread::Uncopied() const {
    QHash<QString, QString> sources;
    if (CopyFiles)
        return sources;
    for (const auto* list : {&files_, &sounds_})
        for (const TGatherEntry& entry : *list)
            if (entry.Dest != entry.Source)
                sources.insert(entry.Dest, entry.Source);
    return sources;
}

TGatherResult TGatherThread::Result() const {
    const std::lock_guard lock(mutex_);
    return result_;
}

void TGatherThread::Synchronize(const std::function<void()>& call) {
    if (onGuiThread() || !QCoreApplication::instance())
        call();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

void TGatherThread::SetStatus(const QString& text) {
    StatusText = text;
    Synchronize([this] { SyncStatusText(); });
}

void TGatherThread::BarInit() {
    Synchronize([this] { SyncBarInit(); });
}

void TGatherThread::BarStep() {
    Synchronize([this] { SyncBarStep(); });
}

void TGatherThread::BarFull() {
    Synchronize([this] { SyncBarFull(); });
}

void TGatherThread::SyncStatusText() {
    // The label paints when the GUI thread next gets to it (the caller's wait serves it); a
    // fixed pause per file would make a large show's gathering last minutes.
    if (sinks_.Status)
        sinks_.Status(StatusText);
}

void TGatherThread::SyncBarInit() {
    barPosition_ = 0;
    if (sinks_.Progress)
        sinks_.Progress(barPosition_, Total);
}

void TGatherThread::SyncBarStep() {
    barPosition_ = std::min(barPosition_ + 1, Total);
    if (sinks_.Progress)
        sinks_.Progress(barPosition_, Total);
}

void TGatherThread::SyncBarFull() {
    barPosition_ = Total;
    if (sinks_.Progress)
        sinks_.Progress(barPosition_, Total);
}

std::shared_ptr<TGatherThread> GatherShowFiles(TSlideShow& Show, const QString& Folder, bool Render,
                                               bool SkipSounds, bool ExportFonts, TGatherSinks Sinks,
                                               bool ShortNames, bool Wait, std::function<void()> OnTerminate,
                                               bool KeepOtherFiles, bool CopyFiles, bool EveryFile,
                                               TWriteGate* Gate) {
    const TGatherThread::Options options{Folder,         Render,    SkipSounds, ExportFonts, ShortNames,
                                         KeepOtherFiles, CopyFiles, EveryFile,  Gate};
    std::shared_ptr<TGatherThread> thread(
        new TGatherThread(Show, options, std::move(Sinks), std::move(OnTerminate)));
    thread->start(thread);
    if (Wait)
        thread->WaitFor();
    return thread;
}

std::shared_ptr<TGatherThread> GatherShowFiles(TSlideShow& Show, const QString& Folder, bool Render,
                                               bool SkipSounds, bool ExportFonts, QProgressBar* ProgressBar,
                                               QLabel* StatusLabel, bool ShortNames, bool Wait,
                                               std::function<void()> OnTerminate, bool KeepOtherFiles,
                                               bool CopyFiles, bool EveryFile, TWriteGate* Gate) {
    // The controls may go before the gathering ends: each sink checks its own.
    TGatherSinks sinks;
    if (StatusLabel)
        sinks.Status = [label = QPointer<QLabel>(StatusLabel)](const QString& text) {
            if (label)
                label->setText(text);
        };
    if (ProgressBar)
        sinks.Progress = [bar = QPointer<QProgressBar>(ProgressBar)](int position, int maximum) {
            if (!bar)
                return;
            if (bar->maximum() != maximum || bar->minimum() != 0)
                bar->setRange(0, maximum);
            bar->setValue(position);
        };
    return GatherShowFiles(Show, Folder, Render, SkipSounds, ExportFonts, std::move(sinks), ShortNames, Wait,
                           std::move(OnTerminate), KeepOtherFiles, CopyFiles, EveryFile, Gate);
}

bool GatherPortableShow(TSlideShow& show, const QString& folder, const QString& showFile, bool render,
                        bool fonts, QString& error) {
    TWriteGate gate;
    gate.Keep(FilesOfShow(show), QStringLiteral("a file of the show"));
    gate.WriteInto(folder);
    gate.Write(showFile);
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    if (!QFileInfo(folder).isDir() && !gate.MakeFolder(folder, error)) {
        error = QStringLiteral("cannot make the folder %1: %2").arg(folder, error);
        return false;
    }
    show.FileName = showFile;
    const auto gathering = GatherShowFiles(show, folder, render, false, fonts, nullptr, nullptr, false, true,
                                           {}, true, true, false, &gate);
    const TGatherResult result = gathering->Result();
    if (result.Status != TGatherStatus::Done) {
        error = result.Error.isEmpty() && result.Status == TGatherStatus::Failed
                    ? QStringLiteral("the folder %1 was refused").arg(folder)
                    : result.Error;
        return false;
    }
    if (!show.SaveToFile(true, false, &gate)) {
        error.clear(); // the save told why in its box
        return false;
    }
    return gate.CommitAll(error);
}
