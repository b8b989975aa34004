#pragma once

// Making videos of shows: the Video Center's work without its window. Each show is loaded and
// turned into one video file by the video generator (TransFormUnit.h) in an output mode (frame
// size and television standard) and a file format (AVI, MPEG or WMV). The Video Center runs the
// job from Create Videos and from its burn, `lvtool video` from the command line; the job makes
// no widget and touches none. What it does is told through a TVideoJobReport: the activity, the
// step's progress, the elapsed time, the preview's frames, each video made, and the messages and
// questions, which the caller shows or answers.
//
// Contract: made, run and stopped on one thread (the GUI thread in the Video Center); the
// report's callbacks run on that thread, inside the job's calls. Stop is called from a callback
// or from what the caller serves in Working (its Stop button). While the job works it is one of
// the process's running jobs: a termination signal stops it as Stop does, and what it made is
// removed on the way out.

#include "base/MessageService.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TSlideShow;
class TTransitionForm;
struct TVideoRecord;

// One output mode of the Video Center.
struct TVideoOutputMode {
    const char* Text;   // as the Video Center's list shows it (sorted by this text)
    int Mode;           // the generator's output mode 0..8
    const char* Folder; // the mode's folder in "My Slide Shows"
};

// The nine modes in the list's (sorted) order.
const TVideoOutputMode* VideoOutputModes(int& count);
// The frame size of an output mode; modes 2, 7 and 8 follow the screen.
QSize VideoModeFrameSize(int mode, QSize screen);
// Whether an output mode makes DVD videos (5 NTSC, 6 PAL).
bool IsDvdVideoMode(int mode);

// The file formats of the Video Center's "Output Format" choice, by its index.
enum TVideoFileFormat : int { vffAvi = 0, vffMpeg = 1, vffWmv = 2 };
// ".avi", ".mpg" or ".wmv" (any other format).
QString VideoFileExtension(int format);

// The questions a video job asks; the caller may answer them without reading their texts.
enum class TVideoJobQuestion {
    InsertDisc,  // "Insert a blank CD ..." (OK or Cancel): OK when a disc is in the drive
    BurnForReal, // after a test burn, whether to burn the disc now (Yes or No)
    BurnAnother, // after a burn, whether to burn another disc (Yes or No)
};

// What a video job tells while it works. Every member may be empty.
struct TVideoJobReport {
    // ---- Progress ----
    // What is under way ("Generating video from trip", "Burning DVD"); empty when it is over.
    std::function<void(const QString& text)> Activity;
    // The step's progress line ("Writing Frame 10 of 300", "Processing step 1 of 2."); lines
    // break at "\r"; empty clears it.
    std::function<void(const QString& text)> Status;
    // The progress bar: position of maximum; maximum 0 while the step has no known end.
    std::function<void(std::int64_t position, std::int64_t maximum)> Progress;
    // How long the video has been in the making ("Elapsed Time: 00:01:05"); empty clears it.
    std::function<void(const QString& text)> Elapsed;
    // Called often while a video is made or a DVD authored: a window turns its event loop here,
    // which is how its Stop button is heard; a command polls for signals.
    std::function<void()> Working;
    // Whether Stop is of use now: false once the job was stopped or a step failed, while a disc
    // is written (a write is not stopped halfway), and at the end.
    std::function<void(bool stoppable)> Stoppable;

    // ---- The video being made ----
    // A video is begun (true; a window makes room for its preview) or over (false, made or not).
    std::function<void(bool making)> Making;
    // As the frames begin to be written: the size the preview shows them at, given the show's
    // size (empty: no preview).
    std::function<QSize(QSize showSize)> PreviewStart;
    // A frame at the preview's size, about ten times a second; a null picture when the frames end.
    std::function<void(const QImage& frame)> Preview;
    // Each generator once it is set up, before it starts (tests seed it and watch its progress).
    std::function<void(TTransitionForm& generator)> Generator;
    // The video of show `show` (an index into the options' Shows) was made, or not (a show that
    // does not load, a video that fails or is stopped); record describes it.
    std::function<void(int show, const TVideoRecord& record, bool made)> VideoDone;

    // ---- Messages and questions ----
    // Errors and warnings (one OK button). Empty: the message service shows them.
    std::function<void(const TMessageRequest& notice)> Message;
    // Questions; the answer is a button's. Empty: the message service asks them.
    std::function<TModalResult(TVideoJobQuestion question, const TMessageRequest& box)> Ask;

    // ---- For the jobs: each member is called when set ----
    void activity(const QString& text) const;
    void status(const QString& text) const;
    void progress(std::int64_t position, std::int64_t maximum) const;
    void elapsed(const QString& text) const;
    void working() const;
    void stoppable(bool stoppable) const;
    // Through Message, else the message service.
    void message(const QString& caption, const QString& text, TMsgDlgType type) const;
    // Through Ask, else the message service.
    TModalResult ask(TVideoJobQuestion question, const QString& caption, const QString& text,
                     TMsgDlgType type, const QList<TMsgDlgBtn>& buttons,
                     TMsgDlgBtn defaultButton = mbOK) const;
};

// What the videos are made as: what the Video Center reads from its controls.
struct TVideoJobOptions {
    int Mode = -1;                     // the output mode 0..8
    int Format = vffMpeg;              // TVideoFileFormat: the kind of file and its extension
    int Codec = 0;                     // AVI and WMV: the encoder's codec value (an MPEG video uses none)
    bool CloseGOP = false;             // MPEG: closed groups of pictures
    QSize ScreenSize;                  // the screen modes 2, 7 and 8 follow; empty: the primary screen
    QString Folder;                    // where the videos go (made when missing)
    QStringList Shows;                 // the shows to make videos of, in this order
    std::optional<std::uint32_t> Seed; // fixes the transitions' random choices (default: random)
    int Threads = 0;                   // the cores a video may use; 0 every core
};

class TVideoJob {
public:
    explicit TVideoJob(TVideoJobOptions options, TVideoJobReport report = {});
    ~TVideoJob();
    TVideoJob(const TVideoJob&) = delete;
    TVideoJob& operator=(const TVideoJob&) = delete;

    const TVideoJobOptions& Options() const { return options_; }

    // Makes the video of every show of the options in turn, each told through VideoDone; the
    // first that is not made (Stop, a show that does not load, a video that fails) ends the
    // run. True when every video was made.
    bool CreateCheckedVideos();
    // Makes the video of show `index` of the options' Shows as VideoPath names it; record
    // describes it (not selected, not out of date). A show that does not load (its box has told
    // why) makes no video: an empty video in its place would look like a good one.
    bool GenerateAVideo(int index, TVideoRecord& record);
    // Makes the video of show at outputPath with the format's extension, its folder made when
    // missing. menu: a DVD menu video (no black lead-in, the picture at the frame size).
    bool RunVideoGenerator(TSlideShow& show, const QString& outputPath, bool menu);
    // Makes the video of show at outputPath as it stands (its extension chooses the kind of file;
    // its folder must be there). A failure is told (caption "Error") and ErrorText says it.
    bool MakeVideo(TSlideShow& show, const QString& outputPath, bool menu = false);

    // The video of a show: Folder + "/" + the show's file name without extension + the format's
    // extension.
    QString VideoPath(const QString& showPath) const;

    // Stop without a question: the video under way stops (its partial file is removed) and no
    // further video is begun.
    void Stop();
    bool Stopped() const { return stopped_; }
    // True while a generator is at work.
    bool Generating() const { return generator_ != nullptr; }

    // ---- The last video's results ----
    const QString& ErrorText() const { return error_; }
    // Pictures and sounds that could not be read, one sentence each.
    const QStringList& Warnings() const { return warnings_; }
    std::int64_t FramesEncoded() const { return framesEncoded_; }
    QSize FrameSize() const { return frameSize_; }

private:
    TVideoJobOptions options_;
    TVideoJobReport report_;
    bool stopped_ = false;
    TTransitionForm* generator_ = nullptr; // the generator at work, owned by MakeVideo
    QString error_;
    QStringList warnings_;
    std::int64_t framesEncoded_ = 0;
    QSize frameSize_;
};
