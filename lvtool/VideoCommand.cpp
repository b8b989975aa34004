// lvtool video SHOW OUT --mode N --format mpeg|avi|wmv [--standard pal|ntsc] [--seed S]
//                       [--threads N]
// Writes the video the Video Center makes of SHOW in output mode N (0..8, the Video
// Center's numbers: 0/1 Video CD NTSC/PAL, 2 the monitor's shape, 3/4 Super Video CD, 5/6 DVD, 7 and 8 MPEG-1
// and MPEG-2 at the show's size), with its sound. --format picks the kind of file; OUT must carry its
// extension (.mpg, .avi, .wmv). --standard moves a disc mode to the same disc in that standard (modes 2, 7
// and 8 are PAL-rate only). --seed fixes the random choices of the transitions (default 1, so two runs give
// the same frames); --threads bounds the encoder's threads (default: every core). Prints "frames\t<count>"
// and the file's "size\tW x H".
//
// Exit 0 when written (a picture or sound that is missing renders as the player shows it, with
// a warning on stderr); 1 when SHOW does not load or the video cannot be written (the reason on
// stderr, and no partial video is left): the write gate refuses OUT or its thumbnail OUT.bmp (a
// file of the show or of the program, no regular file); 2 for a wrong command line.
//
// SIGTERM, SIGINT or SIGHUP stop the video: nothing of it stays (no OUT, no temporary file
// beside it, no work folder) and the exit status is 128 + the signal's number.

#include "LvTool.h"

#include "distribution/VideoJob.h"
#include "model/SlideShow.h"
#include "platform/JobStop.h"

#include <QFileInfo>

namespace {

constexpr const char* kUsage =
    "video SHOW OUT --mode N --format mpeg|avi|wmv [--standard pal|ntsc] [--seed S] [--threads N]";

int usageError(const QString& text) {
    lvErr() << "lvtool video: " << text << "\nusage: lvtool " << kUsage << "\n";
    return 2;
}

// The disc mode of the same disc in the other standard; -1 for modes that have none.
int modeInStandard(int mode, bool ntsc) {
    static const int pairs[3][2] = {{1, 0}, {4, 3}, {6, 5}}; // PAL, NTSC
    for (const auto& pair : pairs)
        if (mode == pair[0] || mode == pair[1])
            return pair[ntsc ? 1 : 0];
    return ntsc ? -1 : mode;
}

int videoCommand(const QStringList& args) {
    if (args.size() < 2)
        return usageError(QStringLiteral("SHOW and OUT are required"));
    int mode = -1;
    QString format, standard;
    std::uint32_t seed = 1;
    int threads = 0;
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("%1 needs a value").arg(args[i]));
        const QString& name = args[i];
        const QString& value = args[i + 1];
        bool ok = true;
        if (name == QLatin1String("--mode")) {
            mode = value.toInt(&ok);
            ok = ok && mode >= 0 && mode <= 8;
        } else if (name == QLatin1String("--format")) {
            format = value;
            ok = format == QLatin1String("mpeg") || format == QLatin1String("avi") ||
                 format == QLatin1String("wmv");
        } else if (name == QLatin1String("--standard")) {
            standard = value;
            ok = standard == QLatin1String("pal") || standard == QLatin1String("ntsc");
        } else if (name == QLatin1String("--seed")) {
            seed = value.toUInt(&ok);
        } else if (name == QLatin1String("--threads")) {
            threads = value.toInt(&ok);
            ok = ok && threads >= 0 && threads <= 64;
        } else {
            return usageError(QStringLiteral("unknown argument %1").arg(name));
        }
        if (!ok)
            return usageError(QStringLiteral("bad value for %1: %2").arg(name, value));
    }
    if (mode < 0 || format.isEmpty())
        return usageError(QStringLiteral("--mode and --format are required"));
    if (!standard.isEmpty()) {
        mode = modeInStandard(mode, standard == QLatin1String("ntsc"));
        if (mode < 0)
            return usageError(QStringLiteral("modes 2, 7 and 8 have no NTSC form"));
    }
    const QString extension = format == QLatin1String("mpeg") ? QStringLiteral("mpg") : format;
    const QString out = args[1];
    if (QFileInfo(out).suffix().toLower() != extension)
        return usageError(QStringLiteral("OUT must end in .%1 for --format %2").arg(extension, format));

    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    TSlideShow show;
    if (!show.LoadFromFile(args[0]))
        return stop.Requested() ? Stopped(stop, QStringLiteral("video")) : 1;
    // The Video Center's job, without its window: the format from OUT's extension, which matches.
    TVideoJobOptions options;
    options.Mode = mode;
    options.Format = format == QLatin1String("avi")   ? vffAvi
                     : format == QLatin1String("wmv") ? vffWmv
                                                      : vffMpeg;
    options.Seed = seed;
    options.Threads = threads;
    TVideoJobReport report;
    report.Working = [&stop] { stop.Poll(); };
    // What the job tells of a failure follows the warnings on stderr.
    QStringList failures;
    report.Message = [&failures](const TMessageRequest& notice) { failures << notice.Text; };
    TVideoJob job(options, report);
    if (stop.Requested())
        return Stopped(stop, QStringLiteral("video"));
    // A signal stops the video as a running job; one that comes once it is written changes nothing.
    const bool written = job.MakeVideo(show, out);
    for (const QString& warning : job.Warnings())
        lvErr() << "lvtool video: warning: " << warning << "\n";
    if (!written && stop.Requested())
        return Stopped(stop, QStringLiteral("video"));
    if (!written) {
        if (failures.isEmpty())
            failures << (job.ErrorText().isEmpty() ? QStringLiteral("the video was not written")
                                                   : job.ErrorText());
        for (const QString& failure : failures)
            lvErr() << "lvtool video: " << failure << "\n";
        return 1;
    }
    lvOut() << "frames\t" << QString::number(job.FramesEncoded()) << "\n"
            << "size\t" << job.FrameSize().width() << " x " << job.FrameSize().height() << "\n";
    return 0;
}

const LvToolCommand command("video", kUsage, videoCommand);

} // namespace
