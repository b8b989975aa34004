#pragma once

// Burning videos on a disc: the Video Center's video-disc burn without its window. One MPEG file
// becomes a Video CD (modes 0 and 1) or Super Video CD (modes 3 and 4); up to ten become a
// DVD-Video (modes 5 and 6) with a menu page of one button per video, its menu video made by the
// video generator and the disc authored by dvdauthor. Shows still to be made into videos are made
// first (VideoJob.h) and join the disc. The Video Center runs the job from Burn Disc and Test
// Burn, `lvtool videodisc` from the command line over a disc image file.
//
// The run, in order: the writer is started and a drive found, a blank disc is asked for, the
// shows' videos are made, a DVD's videos are checked to be of its television standard and its
// menu and files are built in work folders, the disc is burned (a test burn is followed by the
// question whether to burn for real, a burn by whether to burn another), and whatever happened,
// the writer is shut down and the work folders are removed.
//
// Contract as for TVideoJob: one thread, the report's callbacks on it, Stop from a callback or
// from what the caller serves in Working; a termination signal stops the run as Stop does and
// cancels a disc being written. The writer's own failures are told in its boxes (CDWrite.h).

#include "distribution/VideoJob.h"
#include "platform/WriteGate.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCDWrite;
class TDvdAuthor;
class TSlideShow;

// One disc burn as the writer takes it.
struct TVideoDiscBurn {
    bool Dvd = false;  // a DVD-Video folder, else one MPEG file as a (Super) Video CD
    QString Path;      // the MPEG file, or the authored VIDEO_TS folder
    QString Label;     // the volume label
    int BurnMode = 0;  // Video CD: 0 track at once, 1 session at once
    bool Test = false; // a test burn
    int Super = 0;     // 1 for a Super Video CD
};

// A button of the DVD menu page as the authoring takes it: the right and bottom edges are the
// first pixels outside it.
struct TMenuButtonEdges {
    int Top = 0;
    int Left = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TMenuButtonEdges&) const = default;
};

// The menu buttons of the first count videos on a page of the frame size for a disc of maxItems
// (DvdMenu.h).
QList<TMenuButtonEdges> VideoDiscMenuButtons(QSize frame, int maxItems, int count);

// Whether the item named a comes before the one named b in the Video Center's lists (a video's
// name is its file name without extension): without regard to case, and with regard to it
// between names that differ only in case.
bool VideoListedBefore(const QString& a, const QString& b);

// The files a disc of the videos is made from, which its writer never writes over: the videos
// and their thumbnails.
QList<TKeptFiles> VideoDiscInputs(const QStringList& videos);

// What the disc is made of: what the Video Center reads from its controls and lists.
struct TVideoDiscOptions {
    // The output mode (a disc mode: 0, 1, 3, 4, 5 or 6), the file format (MPEG) and the rest of
    // how videos are made, with the ticked shows whose videos are made first and go on the disc.
    TVideoJobOptions Making;
    // The ticked videos, in the list's order (VideoListedBefore by their names); the videos made
    // join them in that order.
    QStringList Videos;
    bool Test = false; // a test burn first
    QString Label;     // the volume label
    int BurnMode = 0;  // Video CD: 0 track at once, 1 session at once
    // Where a DVD is built: empty for the work folders "DVDAuth" and "DVD" in the temporary
    // folder, locked while the burn lasts and removed at its end; else the folder's "DVDAuth"
    // and "DVD", which stay.
    QString WorkFolder;
};

class TVideoDiscJob {
public:
    explicit TVideoDiscJob(TVideoDiscOptions options, TVideoJobReport report = {});
    ~TVideoDiscJob();
    TVideoDiscJob(const TVideoDiscJob&) = delete;
    TVideoDiscJob& operator=(const TVideoDiscJob&) = delete;

    // ---- Optional (before Burn) ----
    // The disc writer. Empty: the writer the settings name.
    std::function<std::unique_ptr<TCDWrite>()> MakeWriter;
    // Writes one disc through the writer. Empty: the writer's Video CD or DVD-Video burn.
    std::function<bool(TCDWrite& writer, const TVideoDiscBurn& burn)> BurnDisc;

    // The whole run (above). True when the last disc burned was written.
    bool Burn();

    // ---- Its steps ----
    // Starts the writer and finds a drive; false (told) when either fails.
    bool InitBurner(bool dvdWanted);
    // Asks for a blank disc until one is accepted (true) or the answer is Cancel (false).
    bool AskForCD(bool test);
    // Burns path (the Video CD's MPEG file or the DVD's VIDEO_TS folder), again while the answers
    // ask for another disc; the last burn's result.
    bool BurnVideoDisc(bool test, const QString& path);
    // The menu page, its video and the authored DVD: the page and the menu video in
    // authoringFolder, the DVD in outputFolder + "DVD/VIDEO_TS". True when built and not stopped.
    bool BuildDVDMenu(const QString& authoringFolder, const QString& outputFolder);
    // The menu video of the page at bitmapPath; true when made.
    bool MakeMenuVideo(const QString& bitmapPath, const QString& videoPath);

    // Stop without a question: the video or DVD build under way stops, and the steps after it
    // are not taken.
    void Stop();
    bool Stopped() const { return stopped_; }
    bool Generating() const { return making_.Generating(); }
    bool BuildingDvd() const { return dvdBuilding_; }
    // The disc's videos: the options' with the videos made so far.
    const QStringList& Videos() const { return videos_; }
    // The writer, while the run has one.
    TCDWrite* Writer() const { return writer_.get(); }

private:
    int mode() const { return options_.Making.Mode; }
    QSize frameSize() const { return VideoModeFrameSize(mode(), options_.Making.ScreenSize); }
    // The run goes on (the Video Center's Stop button is enabled).
    bool going() const { return going_ && !stopped_; }
    // Ends the run's remaining steps.
    void halt();
    // The report of the videos' job: the run's own, with the videos made joining the disc.
    TVideoJobReport makingReport();
    void dvdauthor1Processing(int iPos);
    void dvdauthor1TotalProcessing(int iPos, int Step, int Steps);

    TVideoDiscOptions options_;
    TVideoJobReport report_;
    TVideoJob making_; // makes the shows' videos and the menu video
    QStringList videos_;
    std::unique_ptr<TCDWrite> writer_;
    std::unique_ptr<TDvdAuthor> dvdauthor1; // each DVD is authored by one of its own
    bool going_ = true;
    bool stopped_ = false;
    bool dvdBuilding_ = false;
};
