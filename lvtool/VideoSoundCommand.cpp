// lvtool video-sound SHOW OUT.wav [--standard pal|ntsc] [--rate HZ]: writes the sound track a
// video of SHOW gets: both sound tracks with their volumes and fades, mixed into one 16-bit
// stereo WAV file (44100 Hz unless --rate says otherwise), after the video's 2 s of black.
// Each slide's transition is counted as the video generator counts it: composed at the show's
// size and run off screen at the standard's frame rate (25 for PAL, the default; 30 for NTSC).
//
// Exit 0 when written (a sound that is missing or cannot be played gives silence and a warning
// on stderr); 1 when SHOW does not load or OUT cannot be written (the reason on stderr, and no
// OUT is left), the write gate refusing OUT before anything is made (a file of the show, such as
// its own sound track, or of the program; no regular file); 2 for a wrong command line. SIGTERM,
// SIGINT or SIGHUP stop it: nothing of OUT stays, and the exit status is 128 + the signal's
// number.

#include "LvTool.h"

#include "distribution/VideoSound.h"
#include "model/SlideShow.h"
#include "platform/JobStop.h"

namespace {

constexpr const char* kUsage = "video-sound SHOW OUT.wav [--standard pal|ntsc] [--rate HZ]";

int usage() {
    lvErr() << "usage: lvtool " << kUsage << "\n";
    return 2;
}

int videoSoundCommand(const QStringList& args) {
    if (args.size() < 2)
        return usage();
    double period = 40.0;
    int rate = 44100;
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--standard") && value == QLatin1String("pal")) {
            period = 40.0;
        } else if (args[i] == QLatin1String("--standard") && value == QLatin1String("ntsc")) {
            period = 1000.0 * 1001.0 / 30000.0;
        } else if (args[i] == QLatin1String("--rate")) {
            bool isNumber = false;
            rate = value.toInt(&isNumber);
            if (!isNumber || rate < 8000 || rate > 192000) {
                lvErr() << "lvtool video-sound: --rate must be a number from 8000 to 192000\n";
                return 2;
            }
        } else {
            return usage();
        }
    }
    TJobStop stop;
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    TSlideShow show;
    if (!show.LoadFromFile(args[0]))
        return stop.Requested() ? Stopped(stop, QStringLiteral("video-sound")) : 1;
    TVideoSoundProgress progress;
    progress.StopRequested = [&stop] { return stop.Poll(); };
    const TVideoSoundOutcome outcome = MakeShowVideoSound(show, period, rate, args[1], progress);
    for (const QString& warning : outcome.Warnings)
        lvErr() << "lvtool video-sound: warning: " << warning << "\n";
    if (outcome.Result == TVideoSoundResult::Stopped)
        return Stopped(stop, QStringLiteral("video-sound"));
    if (outcome.Result != TVideoSoundResult::Written) {
        lvErr() << "lvtool video-sound: " << outcome.Error << "\n";
        return 1;
    }
    return 0;
}

const LvToolCommand command("video-sound", kUsage, videoSoundCommand);

} // namespace
