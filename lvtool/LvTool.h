#pragma once

// lvtool: the command-line test driver. Each subcommand lives in its own file and registers
// itself with a static LvToolCommand, so commands are added without touching the dispatcher.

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

class TSlideShow;

// Writes "<who>: warning: slide N: the picture file F is missing" on stderr for each slide (or
// only slide `only`) whose picture file is not there.
void WarnOfMissingPictures(const TSlideShow& show, const QString& who, int only = -1);

// Boxes become lines on stderr (line breaks as "\n"): a tool never waits for a click. Notices
// answer with OK, questions as if their box were closed.
class TStderrMessages : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override;
};
