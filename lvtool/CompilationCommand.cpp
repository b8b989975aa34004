// lvtool compilation burn FILE.ssc [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]
//                                  [--no-player] [--staging DIR]:
// makes the disc of a compilation as the compilation dialog does: stages the portable player, the
// play list and autorun.inf, gathers every show into its own folder as a portable show, and burns
// the folder (see lvtool burn for the burn options). The label defaults to the compilation's
// name. --staging DIR stages into DIR (which must be empty or missing) and keeps it, for
// comparing with the disc; otherwise the private staging folder is used and removed.
//
// Exit 0 when the disc was burned; 1 when the compilation cannot be read, a file of the disc
// could not be staged (no disc is burned then), the burn failed, or the write gate refuses the
// image file (one of the files the disc is made from: the compilation, a show or one of its
// files, the player; one in the staging folder, also by way of a link; one of the program's; no
// regular file); 2 for a wrong command line. SIGTERM, SIGINT or SIGHUP stop the gathering or
// cancel the burn: no image and no staged files are left (a staging folder the command made is
// removed), and the exit status is 128 + the signal's number.

#include "LvTool.h"

#include "distribution/BurnCDForm.h"
#include "distribution/BurnJob.h"
#include "distribution/CDWrite.h"
#include "distribution/SlideShowCompilationForm.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/JobStop.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace {

int usage() {
    lvErr()
        << "usage: lvtool compilation burn FILE.ssc [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2] "
           "[--no-player] [--staging DIR]\n";
    return 2;
}

// Whether every show was gathered and saved.
bool gatherShows(const QString& staging, const QStringList& shows, TJobStop& stop) {
    QEventLoop loop;
    bool ended = false;
    TCDGatherThread thread(
        staging, shows,
        [&] {
            ended = true;
            loop.quit();
        },
        nullptr, nullptr, nullptr);
    stop.Stop = [&thread] { thread.Terminate(); };
    if (stop.Requested())
        thread.Terminate();
    if (!ended)
        loop.exec();
    stop.Stop = nullptr;
    return thread.Complete();
}

int compilationBurn(QStringList args) {
    const bool includePlayer = args.removeAll(QStringLiteral("--no-player")) == 0;
    QString keptStaging;
    const qsizetype stagingAt = args.indexOf(QStringLiteral("--staging"));
    if (stagingAt >= 0) {
        if (stagingAt + 1 >= args.size())
            return usage();
        keptStaging = QFileInfo(args[stagingAt + 1]).absoluteFilePath();
        args.remove(stagingAt, 2);
    }
    TDataBurnOptions options;
    bool labelGiven = false;
    QStringList rest;
    if (!ParseBurnOptions(args, options, labelGiven, rest) || rest.size() != 1)
        return usage();
    // Signals stop the command from here on; what it made is removed on its way out.
    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);

    TCompilation compilation;
    QString error;
    if (!ReadCompilationFile(rest[0], compilation, &error)) {
        lvErr() << "lvtool compilation: " << error << "\n";
        return 1;
    }
    if (!labelGiven)
        options.Label = QFileInfo(rest[0]).completeBaseName();
    TWorkFolder privateStaging;
    const QString staging =
        keptStaging.isEmpty() ? TakeCompilationStaging(privateStaging) : keptStaging + QLatin1Char('/');
    if (staging.isEmpty()) {
        lvErr() << "lvtool compilation: the private temporary folder could not be made\n";
        return 1;
    }
    const QFileInfo stagingInfo(keptStaging);
    if (!keptStaging.isEmpty() && stagingInfo.exists() && !stagingInfo.isDir()) {
        lvErr() << "lvtool compilation: the staging folder " << keptStaging << " is not a folder\n";
        return 1;
    }
    if (!keptStaging.isEmpty() && !IsFolderEmpty(staging)) {
        lvErr() << "lvtool compilation: the staging folder " << keptStaging << " is not empty\n";
        return 1;
    }
    const QString player = QDir(AppFolder()).filePath(QStringLiteral("lmvlpp"));
    const QList<TKeptFiles> kept =
        CompilationDiscFiles(rest[0], compilation, includePlayer ? player : QString());
    if (const QString refusal = TCDWrite::ImageTargetRefusal(options.Address(), staging, kept);
        !refusal.isEmpty()) {
        lvErr() << "lvtool compilation: " << refusal << "\n";
        return 1;
    }
    const bool stagingExisted = stagingInfo.exists();
    QDir().mkpath(staging);
    // A disc lacking a file it names is not burned: the boxes on stderr tell what is missing.
    bool staged = StageCompilationFiles(staging, compilation, includePlayer, player);
    QStringList shows;
    for (const TCompilationItem& item : compilation.Items)
        shows.append(item.Path);
    staged = staged && gatherShows(staging, shows, stop);
    if (!staged && !stop.Requested())
        lvErr() << "lvtool compilation: the disc's files could not all be staged in " << staging
                << "; nothing was burned\n";
    options.Folder = staging;
    options.Kept = kept;
    TDataBurnJob job(options);
    stop.Stop = [&job] { job.Stop(); };
    if (stop.Requested())
        job.Stop();
    const bool burned = staged && job.Burn();
    stop.Stop = nullptr;
    // A stopped run keeps nothing it staged in the folder it was given (its private staging
    // folder goes with the work folder).
    if (!keptStaging.isEmpty() && !burned && stop.Requested()) {
        ClearFolder(staging, true, true);
        if (!stagingExisted)
            QDir().rmdir(staging);
    }
    if (!burned && stop.Requested())
        return Stopped(stop, QStringLiteral("compilation"));
    return burned ? 0 : 1;
}

int compilationCommand(const QStringList& args) {
    if (args.isEmpty() || args[0] != QLatin1String("burn"))
        return usage();
    return compilationBurn(args.mid(1));
}

const LvToolCommand command("compilation",
                            "compilation burn FILE.ssc [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2] "
                            "[--no-player] [--staging DIR]",
                            compilationCommand);

} // namespace
