// lvtool: the system's jobs from the command line (the README documents its commands).

#include "LvTool.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/JobStop.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Entry {
    QString usage;
    LvToolCommand::Handler handler;
};

std::map<QString, Entry>& commands() {
    static std::map<QString, Entry> table;
    return table;
}

int usage() {
    lvErr() << "usage: lvtool COMMAND [ARGS...]\n";
    for (const auto& [name, entry] : commands())
        lvErr() << "  " << entry.usage << "\n";
    lvErr().flush();
    return 2;
}

} // namespace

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

TModalResult TStderrMessages::Show(const TMessageRequest& request) {
    QString text = request.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lvErr() << text << "\n";
    return request.IsQuestion() ? mrCancel : mrOk;
}

int Stopped(const TJobStop& stop, const QString& command) {
    lvErr() << "lvtool " << command << ": stopped by signal " << stop.Signal()
            << "; what it made was removed\n";
    return stop.ExitStatus();
}

void WarnOfMissingPictures(const TSlideShow& show, const QString& who, int only) {
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const QString file = show.Slides().Slide(i)->FileName;
        if ((only < 0 || i == only) && !file.isEmpty() && !QFileInfo(file).isFile())
            lvErr() << who << ": warning: slide " << i << ": the picture file " << file << " is missing\n";
    }
}

// The screen lvtool works for when there is no desktop: the most common desktop screen at the
// usual resolution (Qt's offscreen platform would make up an 800 x 800 screen).
constexpr int kNoDesktopWidth = 1920;
constexpr int kNoDesktopHeight = 1080;

// A configuration of the offscreen platform with that screen, kept while lvtool runs: a file of no
// name in the private temporary folder, named to the platform through this process's descriptor,
// so that nothing of it is left however lvtool ends. Empty when it cannot be written (the
// offscreen platform's own screen then stands in).
QString noDesktopScreen() {
    QString folder = GetTempFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    const QByteArray text =
        QStringLiteral(R"({"screens": [{"name": "lvtool", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(kNoDesktopWidth)
            .arg(kNoDesktopHeight)
            .toUtf8();
    if (::write(fd, text.constData(), static_cast<std::size_t>(text.size())) != text.size()) {
        ::close(fd);
        return QString();
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd); // kept open while lvtool runs
}

// The desktop's platform when there is a desktop, falling back to Qt's offscreen platform
// (outside checks run without a display) with the screen configured in screenFile.
QByteArray platforms(const QString& screenFile) {
    QByteArray list;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        list += "wayland;";
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        list += "xcb;";
    list += "offscreen";
    if (!screenFile.isEmpty())
        list += ":configfile=" + QFile::encodeName(screenFile);
    return list;
}

int RunLvToolCommand(QStringList args) {
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    const auto it = commands().find(name);
    if (it == commands().end())
        return usage();
    const int rc = it->second.handler(args);
    lvOut().flush();
    lvErr().flush();
    return rc;
}

int main(int argc, char** argv) {
    // A termination signal is held back until the handling is in place, so that one that comes
    // while the program starts ends it the way it ends a command, never by the default action.
    sigset_t held, before;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    // A platform the caller names is used as it is (the tests pin a screen so).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", platforms(noDesktopScreen()));
    QApplication app(argc, argv);
    // Handled for the whole run: each command's job hears it through its TJobStop.
    TTerminationSignals termination(false);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    QStringList args = app.arguments();
    args.removeFirst();
    return RunLvToolCommand(args);
}
