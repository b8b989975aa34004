// lvtool burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]: burns FOLDER as a data
// disc (ISO 9660 with Joliet and Rock Ridge) through the designer's disc writing, on the drive
// ADDRESS ("stdio:IMAGE.iso" writes a disc image; without --drive the drive the settings name).
// --test makes a test burn (nothing is written); --mode is the write mode (0 track at once,
// 1 session at once, 2 disc at once, the default).
//
// Exit 0 when the burn ran to its end; 1 when no writer was found, the disc was refused or the
// burn failed (the reasons on stderr), or the image file is refused by the write gate (it lies in
// FOLDER, also by way of a link, or is a file of the program or no regular file); 2 for a wrong
// command line. SIGTERM, SIGINT or SIGHUP cancel the burn: no image is left, and the exit status
// is 128 + the signal's number.

#include "LvTool.h"

#include "distribution/BurnJob.h"
#include "platform/JobStop.h"

#include <QFileInfo>

bool ParseBurnOptions(const QStringList& args, TDataBurnOptions& options, bool& labelGiven,
                      QStringList& rest) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--test")) {
            options.Test = true;
        } else if (arg == QLatin1String("--drive") || arg == QLatin1String("--label") ||
                   arg == QLatin1String("--mode")) {
            if (!hasValue)
                return false;
            const QString value = args[++i];
            if (arg == QLatin1String("--drive")) {
                options.Drive = value;
            } else if (arg == QLatin1String("--label")) {
                options.Label = value;
                labelGiven = true;
            } else {
                bool ok = false;
                options.Mode = value.toInt(&ok);
                if (!ok || options.Mode < 0 || options.Mode > 2)
                    return false;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            rest.append(arg);
        }
    }
    return true;
}

namespace {

int burnCommand(const QStringList& args) {
    TDataBurnOptions options;
    bool labelGiven = false;
    QStringList rest;
    if (!ParseBurnOptions(args, options, labelGiven, rest) || rest.size() != 1) {
        lvErr() << "usage: lvtool burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]\n";
        return 2;
    }
    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    options.Folder = QFileInfo(rest[0]).absoluteFilePath();
    if (!QFileInfo(options.Folder).isDir()) {
        lvErr() << "lvtool burn: " << options.Folder << " is not a folder\n";
        return 1;
    }
    TDataBurnJob job(options);
    if (const QString refusal = job.TargetRefusal(); !refusal.isEmpty()) {
        lvErr() << "lvtool burn: " << refusal << "\n";
        return 1;
    }
    stop.Stop = [&job] { job.Stop(); };
    if (stop.Requested())
        job.Stop();
    const bool burned = job.Burn();
    stop.Stop = nullptr;
    if (burned)
        return 0;
    return stop.Requested() ? Stopped(stop, QStringLiteral("burn")) : 1;
}

const LvToolCommand command("burn", "burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]",
                            burnCommand);

} // namespace
