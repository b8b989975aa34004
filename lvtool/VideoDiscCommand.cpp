// lvtool videodisc VIDEO... --kind vcd|svcd|dvd --out IMAGE [--standard ntsc|pal] [--label L]
//                  [--test] [--keep FOLDER]
// Writes the video disc the Video Center burns, into the disc image IMAGE (a "stdio:" file
// drive). vcd and svcd: one MPEG file of that disc's standard becomes a Video CD or Super Video
// CD, written as its track of raw sectors (IMAGE with ".bin" for its extension) and the cue
// sheet naming it (IMAGE with ".cue"); the command prints both ("track\tPATH", "cue
// sheet\tPATH"). dvd: up to 8 NTSC or 10 PAL DVD MPEG files of one standard (--standard, else
// the first video's) become a DVD-Video with a menu page of one button per video, its menu video
// made by the generator and the disc authored with spumux and dvdauthor; IMAGE is the UDF image.
// --label gives the volume label, --test makes a test burn (nothing is written), --keep keeps
// the DVD's work folders (the menu page and video, the authored VIDEO_TS) in FOLDER.
//
// Exit 0 when the disc was written; 1 when a video is missing, unusable or of the other
// standard, the write gate refuses a file the disc would be written to (IMAGE, or the track and
// cue sheet of a Video CD: one of the videos or their thumbnails, a file of the program, no
// regular file), a tool fails or the burn fails (the reason on stderr); 2 for a wrong command
// line.
//
// SIGTERM, SIGINT or SIGHUP stop it (the tool being run with it): nothing of the disc stays, no
// work folder either, and the exit status is 128 + the signal's number.

#include "LvTool.h"

#include "distribution/CDWrite.h"
#include "distribution/DvdMenu.h"
#include "platform/App_Common.h"
#include "platform/JobStop.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr const char* kUsage = "videodisc VIDEO... --kind vcd|svcd|dvd --out IMAGE [--standard ntsc|pal] "
                               "[--label L] [--test] [--keep FOLDER]";

struct TOptions {
    QStringList Videos;
    QString Kind;
    QString Out;
    int Mode = -1; // the DVD's: 5 NTSC, 6 PAL, -1 the first video's
    QString Label;
    bool Test = false;
    QString Keep;
};

int usageError(const QString& text) {
    lvErr() << "lvtool videodisc: " << text << "\nusage: lvtool " << kUsage << "\n";
    return 2;
}

// Empty when a DVD of the options' standard takes the videos (before the standard is known,
// a DVD of either), else what is wrong.
QString tooManyVideos(const TOptions& options) {
    const int most = options.Mode < 0
                         ? std::max(DvdMenu::MaxDiscItems(5, true), DvdMenu::MaxDiscItems(6, true))
                         : DvdMenu::MaxDiscItems(options.Mode, true);
    if (options.Videos.size() <= most)
        return QString();
    if (options.Mode < 0)
        return QStringLiteral("a DVD takes at most %1 videos").arg(most);
    return QStringLiteral("%1 DVD takes at most %2 videos")
        .arg(options.Mode == 5 ? QStringLiteral("an NTSC") : QStringLiteral("a PAL"))
        .arg(most);
}

// Empty when the command line is good, else what is wrong with it.
QString parse(const QStringList& args, TOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--test")) {
            options.Test = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            options.Videos.append(arg);
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(arg);
        const QString value = args[++i];
        if (arg == QLatin1String("--kind"))
            options.Kind = value;
        else if (arg == QLatin1String("--out"))
            options.Out = value;
        else if (arg == QLatin1String("--label"))
            options.Label = value;
        else if (arg == QLatin1String("--keep"))
            options.Keep = value;
        else if (arg == QLatin1String("--standard") &&
                 (value == QLatin1String("ntsc") || value == QLatin1String("pal")))
            options.Mode = value == QLatin1String("ntsc") ? 5 : 6;
        else
            return QStringLiteral("bad argument %1 %2").arg(arg, value);
    }
    static const QStringList kinds{"vcd", "svcd", "dvd"};
    if (!kinds.contains(options.Kind))
        return QStringLiteral("--kind must be vcd, svcd or dvd");
    if (options.Out.isEmpty())
        return QStringLiteral("--out is required");
    if (options.Videos.isEmpty())
        return QStringLiteral("no VIDEO given");
    if (options.Kind != QLatin1String("dvd") && options.Videos.size() != 1)
        return QStringLiteral("a %1 takes one video").arg(options.Kind);
    return tooManyVideos(options);
}

// The files the disc is made from: the videos and their thumbnails (the DVD's menu shows them).
QList<TKeptFiles> discInputs(const TOptions& options) {
    QStringList inputs;
    for (const QString& video : options.Videos) {
        const QFileInfo info(video);
        inputs << video << info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
    }
    return {{inputs, QStringLiteral("a video of the disc or its thumbnail")}};
}

QString imageAddress(const TOptions& options) {
    return QStringLiteral("stdio:") + QFileInfo(options.Out).absoluteFilePath();
}

// The writer over the image file, started, with the file drive chosen and its disc accepted.
std::unique_ptr<TCDWrite> imageWriter(const TOptions& options, bool dvd) {
    auto writer = std::make_unique<TCDWrite>(MakeLibDiscBurner(imageAddress(options)));
    writer->Kept = discInputs(options);
    if (!writer->StartBurner()) {
        lvErr() << "lvtool videodisc: the burning library did not start\n";
        return nullptr;
    }
    if (!writer->FindBurnerDevice(dvd)) {
        lvErr() << "lvtool videodisc: the image " << options.Out << " cannot be written\n";
        return nullptr;
    }
    if (!writer->CheckDiscForBurn(options.Test))
        return nullptr;
    return writer;
}

// The image file drive's burn, stoppable: a signal cancels the writer's work. Whatever a stopped
// burn left at the targets that was not there before is removed.
bool burnStoppable(TCDWrite& writer, const TOptions& options, TJobStop& stop,
                   const std::function<bool()>& burn) {
    QStringList absent;
    for (const QString& target :
         TCDWrite::ImageFiles(imageAddress(options), options.Kind != QLatin1String("dvd")))
        if (!QFileInfo::exists(target))
            absent << target;
    stop.Stop = [&writer] { writer.CancelBurn(); };
    const bool burned = !stop.Requested() && burn();
    stop.Stop = nullptr;
    if (!burned && stop.Requested())
        for (const QString& target : absent)
            QFile::remove(target);
    return burned;
}

int videoDiscCommand(const QStringList& args) {
    TOptions options;
    const QString wrong = parse(args, options);
    if (!wrong.isEmpty())
        return usageError(wrong);
    for (const QString& video : options.Videos) {
        const QFileInfo info(video);
        if (!info.isFile()) {
            lvErr() << "lvtool videodisc: the video " << video
                    << (info.exists() ? " is not a regular file\n" : " does not exist\n");
            return 1;
        }
    }
    if (const QString refusal = TCDWrite::ImageTargetRefusal(
            imageAddress(options), QString(), discInputs(options), options.Kind != QLatin1String("dvd"));
        !refusal.isEmpty()) {
        lvErr() << "lvtool videodisc: " << refusal << "\n";
        return 1;
    }
    TJobStop stop;
    const QString command = QStringLiteral("videodisc");
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    const bool dvd = options.Kind == QLatin1String("dvd");
    if (!dvd) {
        const std::unique_ptr<TCDWrite> writer = imageWriter(options, false);
        if (!writer)
            return stop.Requested() ? Stopped(stop, command) : 1;
        const int super = options.Kind == QLatin1String("svcd") ? 1 : 0;
        if (!burnStoppable(*writer, options, stop, [&] {
                return writer->BurnVideoCD(options.Videos[0], options.Label, 1, options.Test, super);
            }))
            return stop.Requested() ? Stopped(stop, command) : 1;
        if (!options.Test) {
            const TCDWrite::TVideoCdImage image =
                TCDWrite::VideoCdImageFiles(QFileInfo(options.Out).absoluteFilePath());
            lvOut() << "track\t" << image.Track << "\ncue sheet\t" << image.Cue << "\n";
        }
        return 0;
    }
    // Every video of the disc's standard, which is the first video's unless one is given.
    QString refusal;
    options.Mode = DvdMenu::DvdDiscMode(options.Videos, options.Mode, &refusal);
    if (options.Mode < 0) {
        lvErr() << "lvtool videodisc: " << refusal << "\n";
        return 1;
    }
    if (const QString tooMany = tooManyVideos(options); !tooMany.isEmpty())
        return usageError(tooMany);
    // The work folder is locked while the command runs: what a killed run leaves is cleared away
    // by the next job that takes a work folder.
    TWorkFolder work;
    QString folder = options.Keep;
    if (folder.isEmpty()) {
        if (GetTempFolder().isEmpty() ||
            !work.TakeNew(GetTempFolder() + QStringLiteral("lvtool-videodisc"))) {
            lvErr() << "lvtool videodisc: no work folder can be made\n";
            return 1;
        }
        folder = work.Path();
    }
    QString error;
    const QString videoTs = DvdMenu::AuthorDvd(options.Videos, options.Mode, folder, stop, error);
    if (videoTs.isEmpty()) {
        if (stop.Requested())
            return Stopped(stop, command);
        lvErr() << "lvtool videodisc: " << error << "\n";
        return 1;
    }
    const std::unique_ptr<TCDWrite> writer = imageWriter(options, true);
    if (!writer)
        return stop.Requested() ? Stopped(stop, command) : 1;
    if (!burnStoppable(*writer, options, stop,
                       [&] { return writer->BurnDVDVideo(videoTs, options.Label, options.Test); })) {
        if (stop.Requested())
            return Stopped(stop, command);
        lvErr() << "lvtool videodisc: " << writer->LastStatus() << "\n";
        return 1;
    }
    lvOut() << "titles\t" << options.Videos.size() << "\n";
    return 0;
}

const LvToolCommand command("videodisc", kUsage, videoDiscCommand);

} // namespace
