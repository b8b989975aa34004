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

#include "distribution/CompilationBurnJob.h"
#include "model/Compilation.h"
#include "platform/App_Common.h"
#include "platform/JobStop.h"

#include <QDir>
#include <QFileInfo>

namespace {

int usage() {
    lvErr()
        << "usage: lvtool compilation burn FILE.ssc [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2] "
           "[--no-player] [--staging DIR]\n";
    return 2;
}

int compilationBurn(QStringList args) {
    TCompilationBurnOptions options;
    options.IncludePlayer = args.removeAll(QStringLiteral("--no-player")) == 0;
    const qsizetype stagingAt = args.indexOf(QStringLiteral("--staging"));
    if (stagingAt >= 0) {
        if (stagingAt + 1 >= args.size())
            return usage();
        options.Staging = QFileInfo(args[stagingAt + 1]).absoluteFilePath();
        args.remove(stagingAt, 2);
    }
    bool labelGiven = false;
    QStringList rest;
    if (!ParseBurnOptions(args, options.Burn, labelGiven, rest) || rest.size() != 1)
        return usage();
    // Signals stop the command from here on; what it made is removed on its way out.
    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);

    QString error;
    if (!ReadCompilationFile(rest[0], options.Compilation, &error)) {
        lvErr() << "lvtool compilation: " << error << "\n";
        return 1;
    }
    if (!labelGiven)
        options.Burn.Label = QFileInfo(rest[0]).completeBaseName();
    options.CompilationFile = rest[0];
    options.PlayerFile = QDir(AppFolder()).filePath(QStringLiteral("lmvlpp"));
    TCompilationBurnJob job(options);
    stop.Stop = [&job] { job.Stop(); };
    if (stop.Requested())
        job.Stop();
    const bool burned = job.Burn();
    stop.Stop = nullptr;
    if (!burned && !job.Error().isEmpty())
        lvErr() << "lvtool compilation: " << job.Error() << "\n";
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
