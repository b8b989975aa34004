// Burning a compilation of shows: the staging of the disc's own files, the gathering of the
// shows, and the job that runs them and the burn.

#include "distribution/CompilationBurnJob.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/GatherThread.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

const QString kPlayerFile = QStringLiteral("lmvlpp");

// Boxes of a show read only to learn its files: the gathering tells of its troubles itself.
class TQuietMessages : public TMessageService {
public:
    TModalResult Show(const TMessageRequest&) override { return mrCancel; }
};

} // namespace

QList<TKeptFiles> CompilationDiscFiles(const QString& compilationFile, const TCompilation& compilation,
                                       const QString& playerFile) {
    QStringList files{compilationFile, playerFile};
    TQuietMessages quiet;
    const TMessageServiceScope scope(quiet);
    for (const TCompilationItem& item : compilation.Items) {
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        files << item.Path;
        if (show.LoadFromFile(item.Path))
            files << FilesOfShow(show);
    }
    return {{files, QStringLiteral("one of the files the disc is made from")}};
}

QString TakeCompilationStaging(TWorkFolder& staging) {
    const QString temp = GetTempFolder();
    if (temp.isEmpty() || !staging.Take(temp + QStringLiteral("LMVL_C")))
        return QString();
    return staging.Path() + QLatin1Char('/');
}

bool StageCompilationFiles(const QString& staging, const TCompilation& compilation, bool includePlayer,
                           const QString& playerFile) {
    // Everything of the disc is written into the staging folder.
    TWriteGate gate;
    gate.WriteInto(staging);
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    if (!includePlayer)
        return true;
    QString target = JoinFolderAndName(staging, kPlayerFile);
    bool complete = SafeCopyFile(playerFile, target, true);
    if (complete)
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // The sound library is part of the player: nothing more is copied for it.
    QString open = kPlayerFile;
    QString error;
    const bool anyMarked = std::any_of(compilation.Items.begin(), compilation.Items.end(),
                                       [](const TCompilationItem& item) { return item.Marked; });
    bool written = true;
    if (anyMarked) {
        QStringList paths;
        for (const TCompilationItem& item : compilation.Items)
            paths.append(item.Path);
        const QByteArray list = PlayListText(compilation, CompilationDiscNames(paths));
        written = saveFileReplacing(JoinFolderAndName(staging, QStringLiteral("playlist.lst")), list, &error);
        open = kPlayerFile + QStringLiteral(" \"\\playlist.lst\"");
    }
    if (written && !WriteAutorunInf(staging, open, kPlayerFile)) {
        written = false;
        error = QStringLiteral("it could not be written in ") + staging;
    }
    if (!written)
        ErrorBox(QStringLiteral("Error"), QStringLiteral("Unable to create the autorun.inf file: ") + error);
    return complete && written;
}

// ---- The gathering ----

TCDGatherThread::TCDGatherThread(const QString& stagingFolder, const QStringList& shows,
                                 std::function<void()> onTerminate, TBurnJobReport report)
    : staging_(stagingFolder), shows_(shows), onTerminate_(std::move(onTerminate)),
      report_(std::make_shared<const TBurnJobReport>(std::move(report))) {
    worker_ = std::thread([this] { Execute(); });
}

TCDGatherThread::~TCDGatherThread() {
    Terminate();
    if (worker_.joinable())
        worker_.join();
}

void TCDGatherThread::Terminate() {
    terminated_ = true;
    const std::lock_guard lock(mutex_);
    if (gathering_)
        gathering_->Terminate();
}

void TCDGatherThread::onGui(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void TCDGatherThread::Execute() {
    const QStringList names = CompilationDiscNames(shows_);
    for (qsizetype i = 0; i < shows_.size() && !terminated_; ++i)
        gatherShow(shows_.at(i), names.at(i));
    finished_ = true;
    if (onTerminate_)
        onGui(onTerminate_);
}

void TCDGatherThread::gatherShow(const QString& path, const QString& name) {
    const QString folder = JoinFolderAndName(staging_, name);
    onGui([report = report_, text = QStringLiteral("Collecting show: ") + StoredFileName(path)] {
        report->activity(text);
    });
    ClearFolder(folder, true, false);
    QDir().mkpath(folder);
    {
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        // A show that does not load is gathered and saved as it stands: an empty show.
        show.LoadFromFile(path);
        // Every file of the show must reach the disc: one that cannot be read fails the gathering.
        // The gathering's texts and bar are told on the GUI thread, where the report is called.
        TGatherSinks sinks;
        sinks.Status = [report = report_](const QString& text) { report->status(text); };
        sinks.Progress = [report = report_](int position, int maximum) {
            report->progress(position, maximum);
        };
        const std::shared_ptr<TGatherThread> gathering = GatherShowFiles(
            show, folder, true, false, true, std::move(sinks), true, false, {}, false, true, true);
        {
            const std::lock_guard lock(mutex_);
            gathering_ = gathering;
        }
        if (terminated_)
            gathering->Terminate();
        gathering->WaitFor();
        {
            const std::lock_guard lock(mutex_);
            gathering_.reset();
        }
        const TGatherResult result = gathering->Result();
        if (result.Status == TGatherStatus::Failed) {
            incomplete_ = true;
            if (!result.Error.isEmpty())
                ErrorBox(QStringLiteral("Error"), result.Error);
        }
        // The name is the show's folder name, so the play list and the disc agree. The saving
        // tells its own failure.
        if (!terminated_ && result.Status != TGatherStatus::Failed) {
            show.FileName = JoinFolderAndName(folder, name + QStringLiteral(".bld"));
            if (!show.SaveToFile(true, false))
                incomplete_ = true;
        }
    }
    onGui([report = report_] {
        report->progress(0, 100); // the bar empties
        report->status(QString());
    });
}

// ---- The job ----

TCompilationBurnJob::TCompilationBurnJob(TCompilationBurnOptions options, TBurnJobReport report)
    : options_(std::move(options)), report_(std::move(report)) {}

TCompilationBurnJob::~TCompilationBurnJob() = default;

void TCompilationBurnJob::Stop() {
    stopped_ = true;
    if (stopStep_)
        stopStep_();
}

// Whether every show was gathered and saved.
bool TCompilationBurnJob::gather(const QString& staging) {
    QStringList shows;
    for (const TCompilationItem& item : options_.Compilation.Items)
        shows.append(item.Path);
    QEventLoop loop;
    // The end is posted to the GUI thread, and may run after this call has returned (a loop that
    // returns at once as the program quits): it touches nothing of this frame but through guards.
    const auto ended = std::make_shared<bool>(false);
    report_.gathering(true);
    TCDGatherThread thread(
        staging, shows,
        [ended, guarded = QPointer<QEventLoop>(&loop)] {
            *ended = true;
            if (guarded)
                guarded->quit();
        },
        report_);
    stopStep_ = [&thread] { thread.Terminate(); };
    if (stopped_)
        thread.Terminate();
    if (!*ended)
        loop.exec();
    stopStep_ = nullptr;
    report_.gathering(false);
    return thread.Complete();
}

bool TCompilationBurnJob::Burn() {
    error_.clear();
    if (stopped_)
        return false;
    const QString keptStaging =
        options_.Staging.isEmpty() ? QString() : QFileInfo(options_.Staging).absoluteFilePath();
    TWorkFolder privateStaging;
    const QString staging =
        keptStaging.isEmpty() ? TakeCompilationStaging(privateStaging) : keptStaging + QLatin1Char('/');
    if (staging.isEmpty()) {
        error_ = QStringLiteral("the private temporary folder could not be made");
        return false;
    }
    const QFileInfo stagingInfo(keptStaging);
    if (!keptStaging.isEmpty() && stagingInfo.exists() && !stagingInfo.isDir()) {
        error_ = QStringLiteral("the staging folder %1 is not a folder").arg(keptStaging);
        return false;
    }
    if (!keptStaging.isEmpty() && !IsFolderEmpty(staging)) {
        error_ = QStringLiteral("the staging folder %1 is not empty").arg(keptStaging);
        return false;
    }
    const QString player = options_.IncludePlayer ? options_.PlayerFile : QString();
    TDataBurnOptions burn = options_.Burn;
    burn.Folder = staging;
    burn.Kept = CompilationDiscFiles(options_.CompilationFile, options_.Compilation, player);
    TDataBurnJob burnJob(burn, report_);
    if (const QString refusal = burnJob.TargetRefusal(); !refusal.isEmpty()) {
        error_ = refusal;
        return false;
    }
    const bool stagingExisted = stagingInfo.exists();
    QDir().mkpath(staging);
    bool staged = false;
    {
        // The boxes of the copies and the gathering are the report's.
        const TBurnReportMessages told(report_);
        // A disc lacking a file it names is not burned: the boxes tell what is missing.
        staged =
            StageCompilationFiles(staging, options_.Compilation, options_.IncludePlayer, options_.PlayerFile);
        staged = staged && !stopped_ && gather(staging);
    }
    if (!staged && !stopped_)
        error_ =
            QStringLiteral("the disc's files could not all be staged in %1; nothing was burned").arg(staging);
    bool burned = false;
    if (staged && !stopped_) {
        stopStep_ = [&burnJob] { burnJob.Stop(); };
        burned = burnJob.Burn();
        stopStep_ = nullptr;
    }
    // A stopped run keeps nothing it staged in the folder it was given (its private staging
    // folder goes with the work folder).
    if (!keptStaging.isEmpty() && !burned && stopped_) {
        ClearFolder(staging, true, true);
        if (!stagingExisted)
            QDir().rmdir(staging);
    }
    return burned;
}
