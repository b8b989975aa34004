// lvtool: drives the core from the command line for tests and outside checks. Not installed,
// not a user feature.

#include "LvTool.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <map>
#include <memory>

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

// A configuration of the offscreen platform with that screen, kept while lvtool runs; null when
// it cannot be written (the offscreen platform's own screen then stands in).
std::unique_ptr<QTemporaryFile> noDesktopScreen() {
    QString folder = GetTempFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("lvtool-screen-XXXXXX.json"));
    // The platform's options are separated by ":" and the platforms by ";".
    if (!file->open() || file->fileName().contains(QLatin1Char(':')) ||
        file->fileName().contains(QLatin1Char(';')))
        return nullptr;
    file->write(QStringLiteral(R"({"screens": [{"name": "lvtool", "x": 0, "y": 0, "width": %1, "height": %2,)"
                               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(kNoDesktopWidth)
                    .arg(kNoDesktopHeight)
                    .toUtf8());
    if (!file->flush())
        return nullptr;
    return file;
}

// The desktop's platform when there is a desktop, falling back to Qt's offscreen platform
// (outside checks run without a display) with the screen configured in screenFile.
QByteArray platforms(const QTemporaryFile* screenFile) {
    QByteArray list;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        list += "wayland;";
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        list += "xcb;";
    list += "offscreen";
    if (screenFile)
        list += ":configfile=" + QFile::encodeName(screenFile->fileName());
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
    // A platform the caller names is used as it is (the tests pin a screen so).
    std::unique_ptr<QTemporaryFile> screenFile;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        screenFile = noDesktopScreen();
        qputenv("QT_QPA_PLATFORM", platforms(screenFile.get()));
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return RunLvToolCommand(args);
}
