#pragma once

// lvtool: the command line of the system's jobs. Each subcommand lives in its own file and
// registers itself with a static LvToolCommand, so commands are added without touching the
// dispatcher. A command reads its arguments, runs the jobs of the layers (distribution/ and below,
// which check and write every file through the write gate, platform/WriteGate.h) and prints
// what they tell; it has no product logic of its own.
//
// SIGTERM, SIGINT and SIGHUP are handled for the whole run (main installs the handling before
// anything is made): a writing command stops its job through a TJobStop (platform/JobStop.h) and
// ends with Stopped's status.

#include "base/MessageService.h"

#include <QStringList>
#include <QTextStream>

#include <functional>

struct LvToolCommand {
    // args excludes the program and the command name. The return value is the exit code.
    using Handler = std::function<int(const QStringList& args)>;
    LvToolCommand(const char* name, const char* usage, Handler handler);
};

// Runs one command line (the command's name, then its arguments) as main() does: the exit code,
// after a usage message for an unknown command.
int RunLvToolCommand(QStringList args);

// Standard output and error streams shared by the commands (UTF-8).
QTextStream& lvOut();
QTextStream& lvErr();

class TJobStop;
class TSlideShow;
struct TDataBurnOptions;

// Takes the burn options --drive, --label, --test and --mode out of args (lvtool burn and
// compilation burn); the rest are left in rest. False for a missing or bad value.
bool ParseBurnOptions(const QStringList& args, TDataBurnOptions& options, bool& labelGiven,
                      QStringList& rest);

// The end of a command that a signal stopped: says on stderr that it was stopped and that what it
// made was removed; returns 128 + the signal's number (143, 130, 129).
int Stopped(const TJobStop& stop, const QString& command);

// Writes "<who>: warning: slide N: the picture file F is missing" on stderr for each slide (or
// only slide `only`) whose picture file is not there.
void WarnOfMissingPictures(const TSlideShow& show, const QString& who, int only = -1);

// Boxes become lines on stderr (line breaks as "\n"): a tool never waits for a click. Notices
// answer with OK, questions as if their box were closed.
class TStderrMessages : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override;
};
