// lvtool: drives the core from the command line for tests and outside checks. Not installed,
// not a user feature.

#include "LvTool.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <map>

namespace {

struct Entry {
    QString usage;
    LvToolCommand::Handler handler;
};

// A function-local static, so LvToolCommand objects built during static initialisation in other
// files find the table ready. std::map keeps names sorted, so usage lists commands alphabetically.
std::map<QString, Entry>& commands() {
    static std::map<QString, Entry> table;
    return table;
}

// Prints every registered command's usage and returns 2 as the exit code for bad use.
int usage() {
    lvErr() << "usage: lvtool COMMAND [ARGS...]\n";
    for (const auto& [name, entry] : commands())
        lvErr() << "  " << entry.usage << "\n";
    lvErr().flush();
    return 2;
}

} // namespace

// Registers at construction; a later command of the same name replaces the earlier entry.
LvToolCommand::LvToolCommand(const char* name, const char* usageText, Handler handler) {
    commands()[QString::fromUtf8(name)] = Entry{QString::fromUtf8(usageText), std::move(handler)};
}

QTextStream& lvOut() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& lvErr() {
    static QTextStream s(stderr);
    return s;
}

// Prints the message to stderr instead of showing a dialog. A question is answered with Cancel,
// anything else with OK.
TModalResult TStderrMessages::Show(const TMessageRequest& request) {
    QString text = request.Text;
    // CR LF is replaced first; the other order would turn each CR LF into two newlines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lvErr() << text << "\n";
    return request.IsQuestion() ? mrCancel : mrOk;
}

// A negative only checks every slide, otherwise only slide number only; slides with no file name
// are skipped.
void WarnOfMissingPictures(const TSlideShow& show, const QString& who, int only) {
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const QString file = show.Slides().Slide(i)->FileName;
        if ((only < 0 || i == only) && !file.isEmpty() && !QFileInfo(file).isFile())
            lvErr() << who << ": warning: slide " << i << ": the picture file " << file << " is missing\n";
    }
}

int RunLvToolCommand(QStringList args) {
    if (args.isEmpty())
        return usage();
    // The command name is taken off so the handler sees only its own arguments.
    const QString name = args.takeFirst();
    const auto it = commands().find(name);
    if (it == commands().end())
        return usage();
    const int rc = it->second.handler(args);
    // Both QTextStreams buffer, and main returns right after, so they are flushed here.
    lvOut().flush();
    lvErr().flush();
    return rc;
}

int main(int argc, char** argv) {
    // Outside checks run without a display: use the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program name, leaving the command and its arguments.
    args.removeFirst();
    return RunLvToolCommand(args);
}
