// lvtool export SHOW TARGET --kind folder|zip|sfx|span|exe|scr [--player] [--autorun] [--render]
// [--fonts] [--leave-free N], or lvtool export SHOW DIR --kind web --applet N [--size S]: the
// designer's export dialog without the dialog. Loads SHOW and runs the
// export the dialog runs after its save dialog, with its boxes set as the options say:
//   folder  gathers the show into the folder TARGET (made when missing) and writes
//           TARGET/<SHOW's name>.bld; --player adds the portable player, --autorun (with
//           --player) autorun.inf;
//   zip     writes the zip archive TARGET; sfx the self-extracting program TARGET; span the
//           archive split into diskette-sized parts, TARGET the last, "<name>.z01".. the others,
//           the first keeping --leave-free bytes free. --player adds the portable player,
//           --render re-renders the pictures with their crop, rotation and size.
//   exe     writes the free-standing program TARGET (the player lmvlsa with the show attached),
//           scr the screen saver TARGET (lmvlss with the show attached); --render as for zip.
// --fonts adds the captions' TrueType fonts (off by default here, on in the dialog).
//   web     writes the web page DIR/<SHOW's name>.htm for the applet N (0 Cross-Fade, 1 Book
//           Flip, 2 Mosaic) with one JPEG picture per slide, the dialog's other settings as it
//           opens; S is the applet's height (the dialog's slider), by default the slider's start.
//           DIR is made when missing. Applet files missing beside lvtool are named on stderr.
//
// Exit 0 when the export was built; 1 with the reason on stderr when it was refused or failed
// (nothing is then left at TARGET); 2 for a wrong command line. Boxes print on stderr.
//
// SIGTERM, SIGINT or SIGHUP stop the export: what it had written is removed (a folder it made
// too) and it exits 128 + the signal's number (143, 130, 129), as shells report a program a
// signal ended. A signal that comes once the export is built changes nothing.

#include "LvTool.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/ExportJob.h"
#include "distribution/WebPageJob.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/JobStop.h"

#include <QDir>
#include <QFileInfo>

namespace {

int usageError() {
    lvErr() << "usage: lvtool export SHOW TARGET --kind folder|zip|sfx|span|exe|scr [--player] [--autorun] "
               "[--render] [--fonts] [--leave-free N]\n"
               "       lvtool export SHOW DIR --kind web --applet N [--size S]\n";
    return 2;
}

struct TExportArgs {
    QString Show, Target, Kind, LeaveFree = QStringLiteral("0");
    bool Player = false, AutoRun = false, Render = false, Fonts = false;
    int Applet = -1, Size = -1; // web: the applet's page and height (-1: the slider's start)
};

bool parse(const QStringList& args, TExportArgs& a) {
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--kind") && i + 1 < args.size())
            a.Kind = args[++i];
        else if (arg == QLatin1String("--leave-free") && i + 1 < args.size())
            a.LeaveFree = args[++i];
        else if ((arg == QLatin1String("--applet") || arg == QLatin1String("--size")) &&
                 i + 1 < args.size()) {
            bool ok = false;
            const int value = args[++i].toInt(&ok);
            if (!ok || value < 0)
                return false;
            (arg == QLatin1String("--applet") ? a.Applet : a.Size) = value;
        } else if (arg == QLatin1String("--player"))
            a.Player = true;
        else if (arg == QLatin1String("--autorun"))
            a.AutoRun = true;
        else if (arg == QLatin1String("--render"))
            a.Render = true;
        else if (arg == QLatin1String("--fonts"))
            a.Fonts = true;
        else if (arg.startsWith(QLatin1String("--")))
            return false;
        else
            plain << arg;
    }
    static const QStringList kinds{QStringLiteral("folder"), QStringLiteral("zip"), QStringLiteral("sfx"),
                                   QStringLiteral("span"),   QStringLiteral("exe"), QStringLiteral("scr"),
                                   QStringLiteral("web")};
    if (plain.size() != 2 || !kinds.contains(a.Kind))
        return false;
    // The web page takes only its own options, and its applet always.
    const bool web = a.Kind == QLatin1String("web");
    if (web != (a.Applet >= 0) || (!web && a.Size >= 0) || a.Applet > 2 ||
        (web && (a.Player || a.AutoRun || a.Render || a.Fonts)))
        return false;
    // The folder export copies the pictures as they are; autorun.inf comes with the player.
    const bool folder = a.Kind == QLatin1String("folder");
    const bool program = a.Kind == QLatin1String("exe") || a.Kind == QLatin1String("scr");
    if ((folder && a.Render) || (!folder && a.AutoRun) || (a.AutoRun && !a.Player) || (program && a.Player))
        return false;
    a.Show = plain[0];
    a.Target = QFileInfo(plain[1]).absoluteFilePath();
    return true;
}

// The export job's options for the arguments.
TExportOptions exportOptions(const TExportArgs& a) {
    TExportOptions options;
    if (a.Kind == QLatin1String("folder")) {
        options.Kind = TExportKind::Folder;
        options.Target =
            QDir(a.Target).filePath(QFileInfo(a.Show).completeBaseName() + QStringLiteral(".bld"));
        // A missing folder is made, and taken away again when the export fails.
        options.MakeFolder = true;
    } else {
        options.Kind = a.Kind == QLatin1String("exe")    ? TExportKind::Program
                       : a.Kind == QLatin1String("scr")  ? TExportKind::ScreenSaver
                       : a.Kind == QLatin1String("sfx")  ? TExportKind::SelfExtracting
                       : a.Kind == QLatin1String("span") ? TExportKind::Span
                                                         : TExportKind::Zip;
        options.Target = a.Target;
    }
    options.Player = a.Player;
    options.AutoRun = a.AutoRun;
    options.Render = a.Render;
    options.Fonts = a.Fonts;
    // As the dialog's edit (seven characters) reads it: a number, else nothing left free.
    bool ok = false;
    const int leaveFree = a.LeaveFree.left(7).trimmed().toInt(&ok);
    options.LeaveFree = ok ? leaveFree : 0;
    return options;
}

int exportCommand(const QStringList& args) {
    TExportArgs a;
    if (!parse(args, a))
        return usageError();
    // A signal only asks the export to stop: the export removes what it wrote on its way out.
    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    if (!show.LoadFromFile(a.Show))
        return 1;

    if (a.Kind == QLatin1String("web")) {
        // The dialog's settings as it opens, with the applet and the height asked for.
        const TAppletHeights heights = AppletHeights();
        if (a.Size >= 0 && (a.Size < heights.Minimum || a.Size > heights.Maximum)) {
            lvErr() << "lvtool export: --size " << a.Size << " is out of range (" << heights.Minimum << " to "
                    << heights.Maximum << ")\n";
            return 2;
        }
        TWebPageOptions options;
        // The folder is made when missing, and taken away again when nothing was built.
        options.Target =
            QDir(a.Target).filePath(QFileInfo(a.Show).completeBaseName() + QStringLiteral(".htm"));
        options.MakeFolder = true;
        options.Page.Applet = static_cast<TAnfyApplet>(a.Applet);
        options.Page.AppletSize = AppletSizeFor(a.Size >= 0 ? a.Size : heights.Start, show.DesignSize);
        options.Page.Title = ExtractFileName(show.FileName);
        TWebPageJob web(show, options);
        stop.Stop = [&web] { web.Stop(); };
        if (stop.Requested())
            web.Stop(); // a signal that came while the show loaded
        if (web.CreatePage() == TWebPageResult::Built)
            return 0;
        return stop.Requested() ? stop.ExitStatus() : 1;
    }

    TExportJob job(show, exportOptions(a));
    stop.Stop = [&job] { job.Cancel(); };
    if (stop.Requested())
        job.Cancel(); // a signal that came while the show loaded

    if (job.Run())
        return 0;
    if (stop.Requested()) {
        lvErr() << "lvtool export: stopped by signal " << stop.Signal() << "; nothing was left at "
                << a.Target << "\n";
        return stop.ExitStatus();
    }
    return 1;
}

const LvToolCommand command("export",
                            "export SHOW TARGET --kind folder|zip|sfx|span|exe|scr [--player] [--autorun] "
                            "[--render] [--fonts] [--leave-free N] | export SHOW DIR --kind web --applet N "
                            "[--size S]",
                            exportCommand);

} // namespace
