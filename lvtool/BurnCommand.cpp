// lvtool burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]: burns FOLDER as a data
// disc (ISO 9660 with Joliet and Rock Ridge) through the designer's disc writing, on the drive
// ADDRESS ("stdio:IMAGE.iso" writes a disc image; without --drive the drive the settings name).
// --test makes a test burn (nothing is written); --mode is the write mode (0 track at once,
// 1 session at once, 2 disc at once, the default).
//
// Exit 0 when the burn ran to its end; 1 when no writer was found, the disc was refused or the
// burn failed (the reasons on stderr), or the image file lies in FOLDER or is no regular file (a
// folder, a named pipe, a device); 2 for a wrong command line. SIGTERM, SIGINT or SIGHUP cancel
// the burn: no image is left, and the exit status is 128 + the signal's number.

#include "BurnTool.h"
#include "CommandStop.h"
#include "LvTool.h"

#include "distribution/CDWrite.h"

#include <QFileInfo>

namespace {

int burnCommand(const QStringList& args) {
    TBurnToolOptions options;
    QStringList rest;
    if (!ParseBurnToolOptions(args, options, rest) || rest.size() != 1) {
        lvErr() << "usage: lvtool burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]\n";
        return 2;
    }
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    const QString folder = QFileInfo(rest[0]).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        lvErr() << "lvtool burn: " << folder << " is not a folder\n";
        return 1;
    }
    if (const QString refusal = BurnTargetRefusal(options, {folder}); !refusal.isEmpty()) {
        lvErr() << "lvtool burn: " << refusal << "\n";
        return 1;
    }
    TCommandStop stop;
    if (BurnFolder(folder, options, stop))
        return 0;
    return stop.Received() ? stop.Stopped(QStringLiteral("burn")) : 1;
}

const LvToolCommand command("burn", "burn FOLDER [--drive ADDRESS] [--label L] [--test] [--mode 0|1|2]",
                            burnCommand);

} // namespace
