#pragma once

// Gathering a show's files into one folder before the show leaves the designer (portable save,
// exports, disc compilations): the pictures, video clips, background textures and sounds the
// show uses are copied into the folder, or the pictures are re-rendered there as JPEG files with
// their crop, rotation and size applied; the captions' TrueType fonts are written there when
// asked; the show's paths are rewritten to the copies; and files of the folder that the show no
// longer uses go to the trash. The caller writes the show file itself afterwards, and only when
// the gathering ended Done or Cancelled.
//
// Threads: the gathering runs on a thread of its own and reads and rewrites the show meanwhile;
// the caller must not touch the show until the gathering has ended. Progress, status texts and
// message boxes are handed to the GUI thread, which must keep handling events: WaitFor does that
// when called on the GUI thread (user input waits until the gathering ends). A QCoreApplication
// must exist.
//
// Ownership: GatherShowFiles returns a shared handle. The gathering keeps itself alive until it
// has ended (and OnTerminate has run), so a caller may drop the handle at once; one that keeps
// it can cancel and wait at any time, also after the end.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class QLabel;
class QProgressBar;
class TSlide;
class TSlideShow;
class TWriteGate;

enum class TGatherStatus {
    Running,
    // Every step ran. Pictures that could not be copied were told in boxes; the show points at
    // where their copies should be, as it does for sounds that could not be copied.
    Done,
    // Terminate stopped it: the paths of what was copied are rewritten, nothing was trashed.
    Cancelled,
    // An error stopped it (Error says which) before the show was rewritten; the caller tells
    // the user and does not write the show. A refused folder has been told already (Error is
    // then empty).
    Failed,
};

struct TGatherResult {
    TGatherStatus Status = TGatherStatus::Running;
    QString Error;
};

// A picture re-rendered as a JPEG: the first slide showing that rendering (same file, crop,
// rotation and placed size) and the JPEG's full path, empty until written.
struct TImageFileRec {
    TSlide* Slide = nullptr;
    QString NewName;
};

// Where a gathering tells its progress: each is called on the GUI thread and may be empty.
struct TGatherSinks {
    // The file or step under way ("Copying Zeta.jpg").
    std::function<void(const QString& text)> Status;
    // position of maximum (maximum: the steps of the whole gathering).
    std::function<void(int position, int maximum)> Progress;
};

class TGatherThread {
public:
    ~TGatherThread();
    TGatherThread(const TGatherThread&) = delete;
    TGatherThread& operator=(const TGatherThread&) = delete;

    // Asks the gathering to stop: it finishes the file it is on, rewrites the show's paths for
    // what it copied, and ends without trashing anything. Any thread.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // True once the gathering has ended (Result is final). Any thread.
    bool Finished() const;
    // Returns when the gathering has ended; on the GUI thread, once OnTerminate has run too.
    // Any thread but the gathering's own.
    void WaitFor();
    TGatherResult Result() const;

    // The options, as the caller gave them.
    const QString Folder;
    const bool Render;         // re-render pictures as JPEG files
    const bool SkipSounds;     // leave sound files where they are
    const bool ExportFonts;    // write the captions' TrueType fonts into the folder
    const bool ShortNames;     // names over 30 characters become IMGnnnnn / SNDnnnnn
    const bool KeepOtherFiles; // trash nothing
    // Off: the files are not copied. Each gets its name in the folder as its copy would, and the
    // show's paths are rewritten to those names, but the bytes stay where they lie (Uncopied()
    // says where). For a caller that would only read the copies once: an archive of the folder,
    // deflated straight from the show's own files. Rendered pictures and fonts are still written.
    const bool CopyFiles;
    // On: the folder must get every file of the show (a disc made of it has nothing else). A
    // picture, texture, clip or sound that cannot be read (missing, refused, no regular file, a
    // picture that does not load) is not told in a box of its own: the gathering goes on to
    // find every such file, then fails before the show is rewritten, its Error naming each file
    // with the reason. Off: such files are passed over as Done describes.
    const bool EveryFile;
    // The caller's write gate, which declared Folder (TWriteGate::WriteInto), or null. With it
    // every file written into Folder is staged there and takes its name when the caller commits
    // the gate, together with the show file and whatever else the caller writes: a gathering
    // that fails or is cancelled leaves Folder as it was. A file of the folder that is a symbolic
    // link is replaced by the copy, never written through.
    TWriteGate* const Gate;

    // Read by the GUI thread's sinks while the gathering waits for them.
    QString StatusText;
    int Total = 0; // progress steps: files to copy + pictures to render + sounds to copy

    // The working lists, for callers and tests that look at what was gathered once it ended.
    struct TGatherEntry {
        QString Source; // the path the show names
        QString Dest;   // the copy; the source until copied
    };
    const std::vector<TGatherEntry>& Files() const { return files_; }
    const std::vector<TGatherEntry>& Sounds() const { return sounds_; }
    const std::vector<TImageFileRec>& Images() const { return images_; }
    // Without CopyFiles, once ended: where each copy the show now names would have come from
    // (the copy's path -> the file it stands for).
    QHash<QString, QString> Uncopied() const;

private:
    friend std::shared_ptr<TGatherThread> GatherShowFiles(TSlideShow&, const QString&, bool, bool, bool,
                                                          TGatherSinks, bool, bool, std::function<void()>,
                                                          bool, bool, bool, TWriteGate*);
    struct Options {
        QString folder;
        bool render, skipSounds, exportFonts, shortNames, keepOtherFiles, copyFiles, everyFile;
        TWriteGate* gate;
    };
    TGatherThread(TSlideShow& show, const Options& options, TGatherSinks sinks,
                  std::function<void()> onTerminate);
    void start(std::shared_ptr<TGatherThread> self);
    void run();
    void endOnGuiThread();

    // The work, step by step (GatherSteps.cpp), on the gathering's thread.
    TGatherResult Execute();
    bool targetIsUsable(QString& error) const;
    void scan();
    void addSource(std::vector<TGatherEntry>& list, const QString& path);
    void reserveNamesInTarget();
    void removeEntriesInPlace();
    void renderImages();
    QString writeRendered(const QImage& picture, const TSlide& slide, int index);
    void renderTransparent(TImageFileRec& record, const QImage& picture, int index);
    QString copiedPicture(const QString& source);
    void copyFiles();
    void copySounds();
    QString copyEntry(const TGatherEntry& entry, const QString& dest, bool tell);
    void repointImages();
    void repointOthers();
    void recycleStrays();
    QString claimName(const QString& wanted);
    // A file of the show the folder does not get, and why (see EveryFile).
    void lack(const QString& path, const QString& reason);
    QString lackingText() const;
    QString shortened(const QString& name, const char* prefix, int index) const;

    // Progress: each runs the matching sink on the GUI thread and goes on at once; the controls
    // repaint when the GUI thread gets to them.
    void SetStatus(const QString& text);
    void BarInit();
    void BarStep();
    void BarFull();
    void Synchronize(const std::function<void()>& call);
    // The sinks (GUI thread); each does nothing when the caller gave none.
    void SyncStatusText();
    void SyncBarInit();
    void SyncBarStep();
    void SyncBarFull();

    TSlideShow* const show_;
    const TGatherSinks sinks_;
    int barPosition_ = 0; // GUI thread only
    std::function<void()> onTerminate_;

    // Gathering thread only.
    QString target_; // Folder with a trailing separator
    std::vector<TGatherEntry> files_;
    std::vector<TGatherEntry> sounds_;
    std::vector<TImageFileRec> images_;
    // Slides whose picture has transparent parts, which no JPEG keeps: each shows the JPEG of
    // its picture laid over its own background (slides sharing a picture but not a background
    // get one JPEG each), or, when it draws nothing beneath the picture (an overlay slide), a
    // copy of the picture itself, whose crop and rotation the slide then keeps.
    struct TTransparentPicture {
        QString Path;
        bool Copied = false;
    };
    std::unordered_map<const TSlide*, TTransparentPicture> transparentSlides_;
    QStringList sources_;      // every file of the show's, which must survive the trashing
    QSet<QString> takenNames_; // names (case-folded) in the folder this gathering must not write over
    QStringList writtenFonts_; // the .ttf files written
    QStringList lacking_;      // "path: reason" of each file of the show the folder does not get

    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;      // guarded by mutex_
    TGatherResult result_;    // guarded by mutex_
    bool endedOnGui_ = false; // GUI thread only
    std::thread worker_;
    std::thread::id workerId_;            // guarded by mutex_
    std::shared_ptr<TGatherThread> self_; // keeps the gathering alive until its end is handled
};

// Starts gathering Show into Folder with the caller's options. ProgressBar and StatusLabel are
// the caller's controls (either may be null). With Wait the call returns once the gathering has
// ended (see TGatherThread::WaitFor); without it at once. Either way the handle reads the
// result; OnTerminate (may be empty) runs on the GUI thread after the end. CopyFiles, EveryFile
// and Gate: see TGatherThread.
std::shared_ptr<TGatherThread> GatherShowFiles(TSlideShow& Show, const QString& Folder, bool Render,
                                               bool SkipSounds, bool ExportFonts, QProgressBar* ProgressBar,
                                               QLabel* StatusLabel, bool ShortNames, bool Wait,
                                               std::function<void()> OnTerminate, bool KeepOtherFiles,
                                               bool CopyFiles = true, bool EveryFile = false,
                                               TWriteGate* Gate = nullptr);
// The same, telling its progress through Sinks in place of a window's controls.
std::shared_ptr<TGatherThread> GatherShowFiles(TSlideShow& Show, const QString& Folder, bool Render,
                                               bool SkipSounds, bool ExportFonts, TGatherSinks Sinks,
                                               bool ShortNames, bool Wait, std::function<void()> OnTerminate,
                                               bool KeepOtherFiles, bool CopyFiles = true,
                                               bool EveryFile = false, TWriteGate* Gate = nullptr);

// The designer's portable save outside the designer (lvtool's gather): gathers show's files into
// folder (made when missing) as the portable save does (sounds too, long names kept, nothing of
// the folder trashed; pictures re-rendered as JPEG files with render, the captions' fonts with
// fonts) and writes the portable show there as showFile (a name in folder). Everything goes
// through one write gate and takes its name together at the end: a gathering that fails leaves
// the folder as it was (a folder it made goes again). False with the reason in error (empty when
// the folder's refusal was told in a box).
bool GatherPortableShow(TSlideShow& show, const QString& folder, const QString& showFile, bool render,
                        bool fonts, QString& error);

// Writes the TrueType font of every caption the show draws (a visible caption of a slide, in
// the font the style sheet gives it, and a visible preset caption with text) into Folder as
// "<face name>.ttf", each face once, when its licence allows embedding. A font whose file cannot
// be read or written is told in a box and left out. Returns the paths written. With Gate (the
// caller's, which declared Folder) the fonts are staged there. Any thread.
QStringList ExportCaptionFonts(const TSlideShow& Show, const QString& Folder, TWriteGate* Gate = nullptr);
