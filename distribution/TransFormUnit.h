#pragma once

// The video generator: turns one show into one video file (MPEG, AVI or WMV) at the frame size
// and television standard of one of the Video Center's output modes.
//
// Three passes. The counting pass composes every slide, runs its transition off screen at the
// video's frame rate to count its frames and derives how long the slide stays, following the
// sound tracks as it goes; the slides are composed in order while their transitions run on
// several cores at once (VideoSlideFrames.h). The sound pass renders both tracks into one wave
// file. The encoding pass renders every transition again (seeded as in the counting pass, so the
// choices and the frames agree) the same way; the frames, each a record with a repeat count, are
// laid into the picture box and converted to the video's frames by a pool of workers and reach
// the encoder in their order, which encodes them in segments on every core. No more than a few
// frames are ever held in memory, however long the show.
//
// Contract: construct, set the optional members, call MakeVideo once, on one thread (the GUI
// thread in the Video Center); Abort may be called from any thread (the Stop button, or an
// OnProgress handler). Progress and the optional widgets are updated on the calling thread.
// The show is the caller's; its slides' sound and duration settings are changed as the video
// needs them (MIDI off, Enter slides timed) and its Playing is False afterwards.
//
// Files: TransFormUnit.cpp (construction, results, progress, preview, errors), TransFormPasses.cpp
// (the set-up, the counting and sound passes), TransFormEncoding.cpp (the encoding pass), and
// what they share in TransFormState.h.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStatusBar;
class TSlide;
class TSlideShow;
class TWriteGate;
struct TVideoFormat;
namespace lvvideo {
struct SlideFramesSettings;
}

// What the generator tells while it works.
struct TVideoProgress {
    QString Label;             // "Calculating frame count for Slide 2 of 5.", "Writing Frame 10 of 300", ...
    std::int64_t Position = 0; // on the progress bar
    std::int64_t Maximum = 0;
    std::uint64_t ElapsedSeconds = 0; // since the generation started
};

// The status bar's text for the time a video has been in the making: "Elapsed Time: 00:01:05".
QString VideoElapsedText(std::uint64_t seconds);

// Places a preview label in the middle of its parent, as large as fits in the parent less 4
// pixels with the show's shape (a 1024 x 768 show when showSize is empty), shows it black and
// returns its size (empty when there is no room). The label is taken out of its parent's layout,
// so that no layout moves it or grows the window for it; it stays beneath the parent's other
// controls, which keep working over it. GUI thread.
QSize PlaceVideoPreview(QLabel& preview, QSize showSize);

class TTransitionForm : public QObject {
    Q_OBJECT
public:
    // Mode: the Video Center's output mode 0..8. The output's extension (".mpg", ".avi" or
    // ".wmv", any case) chooses the kind of file. The widgets may be null.
    static std::unique_ptr<TTransitionForm> CreateForVideo(QObject* Owner, bool CloseGOP, int CodecValue,
                                                           QStatusBar* StatusBar, QProgressBar* ProgressBar,
                                                           QLabel* ProgressLabel, int OutputMode,
                                                           QLabel* Preview, const QString& OutputPath,
                                                           TSlideShow& Show);
    ~TTransitionForm() override;

    // Writes the video; true when it was written and not stopped. A menu video is a one-slide
    // show for a DVD menu: no black lead-in, the picture at the frame size. On failure the
    // message is in ErrorText (and in a box captioned "Error" when ShowErrors) and no partial
    // video is left. The DVD thumbnail (ThumbnailPath) is replaced with the video: a video
    // written puts its own in place of an earlier one, or removes the earlier one when it has
    // none; a run that fails or is stopped leaves the earlier video and thumbnail as they were.
    bool MakeVideo(bool MenuVideo = false);

    // Stop: takes effect between slides, in the sound pass and at the next frame; the partial
    // file is deleted. Any thread. A termination signal stops a video being made the same way.
    void Abort();
    bool Aborted() const { return abort_.load(); }

    // ---- Optional settings (before MakeVideo) ----
    // Seeds the random choices of every transition (by default drawn once from the program's
    // generator); one seed gives the same frames every time.
    std::optional<std::uint32_t> Seed;
    // The seed slide Index's transition runs from, in both passes, for the video's seed Base.
    static std::uint32_t SlideSeed(std::uint32_t Base, int Index);
    // The cores the generator may use (transitions, frame conversion, encoding); 0 takes every
    // core.
    int Threads = 0;
    // The screen whose shape mode 2 ("Current Monitor Aspect Ratio") follows; the primary screen's
    // size when empty.
    QSize ScreenSize;
    bool ShowErrors = true;
    // Called on the calling thread whenever the label or the position changes.
    std::function<void(const TVideoProgress&)> OnProgress;
    // A preview without a widget, for a generator made without one: OnPreviewStart is asked as
    // the frames begin to be written for the size the preview shows them at, given the show's
    // size (empty: no preview); OnPreviewFrame is handed frames of that size about ten times a
    // second, and a null picture when the frames end. Calling thread.
    std::function<QSize(QSize ShowSize)> OnPreviewStart;
    std::function<void(const QImage& Frame)> OnPreviewFrame;
    // Called on the calling thread with each frame record as it goes to the encoder: the picture
    // (letterboxed, before scaling to the frame size) and how many frames show it (a count of 0
    // is still one frame).
    std::function<void(const QImage& Picture, int Repeats)> OnFrameRecord;

    // ---- Results ----
    const QString& ErrorText() const { return error_; }
    // Pictures and sounds that could not be read, one sentence each.
    const QStringList& Warnings() const { return warnings_; }
    // Per slide, as the counting pass found them.
    const std::vector<int>& TransitionFrames() const { return transitionFrames_; }
    const std::vector<int>& HoldFrames() const { return holdFrames_; }
    std::int64_t TotalFrames() const { return totalFrames_; }
    // The frames the encoding pass handed to the encoder (a zero hold shows one frame more).
    std::int64_t FramesEncoded() const { return framesEncoded_; }
    double FramePeriodMs() const { return period_; }
    QSize FrameSize() const;       // the file's W x H
    QSize PictureBox() const;      // what frames are letterboxed into
    QSize ClientSize() const;      // what slides are rendered at
    QString ThumbnailPath() const; // the DVD thumbnail (output with ".bmp")

private:
    struct Geometry;
    TTransitionForm(QObject* owner, TSlideShow& show);

    bool generateVideo(bool menu);
    bool setUp(bool menu, TVideoFormat& format);
    bool countingPass(bool menu);
    bool countsWithoutComposing() const;
    void placeChangedArea(TSlide& work) const;
    bool soundPass(const QString& wavPath);
    bool encodingPass(const TVideoFormat& format, const QString& wavPath, bool menu);
    int cores() const;         // the cores the generator may use
    int renderThreads() const; // transitions run at once
    lvvideo::SlideFramesSettings chainSettings(int threads) const;
    void report(const QString& label, std::int64_t position, std::int64_t maximum);
    QSize showPreview();
    void previewFrame(const QImage& picture);
    void endPreview();
    void fail(const QString& message);

    TSlideShow& show_;
    QString outputPath_;
    int mode_ = 6;
    int codecValue_ = 0;
    bool closeGop_ = false;
    bool mpeg_ = true, avi_ = false, wmv_ = false;
    bool thumbnailWanted_ = false;
    QPointer<QStatusBar> statusBar_;
    QPointer<QProgressBar> progressBar_;
    QPointer<QLabel> progressLabel_;
    QPointer<QLabel> preview_;

    std::atomic<bool> abort_{false};
    double period_ = 40.0;
    std::unique_ptr<Geometry> geometry_;
    std::uint32_t baseSeed_ = 0;
    std::vector<int> transitionFrames_;
    std::vector<int> holdFrames_;
    std::vector<bool> waitForEnd_; // slides whose runs ended elsewhere than foreseen, for the encoding pass
    std::int64_t totalFrames_ = 0;
    std::int64_t framesEncoded_ = 0;
    std::int64_t startTick_ = 0;
    QString progressText_;
    QString error_;
    QStringList warnings_;
    struct SoundState;
    std::unique_ptr<SoundState> sound_;
    // The run's write gate: the show's files kept, the video and its thumbnail declared; both are
    // staged there and take their names together at the end of a run that succeeds.
    std::unique_ptr<TWriteGate> gate_;
};
