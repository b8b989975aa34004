#pragma once

// Making the web page of a show without a window: every slide composed into a JPEG picture of
// the applet's size ("SLD0000.jpg", ...), the files of one of the three outside Anfy applets
// copied from beside the program, a background sound copied, and the HTML page that runs the
// applet over the pictures (distribution/AnfyPage.h). The web page dialog (AnfyForm.h) builds the
// options from its controls and runs the job; `lvtool export --kind web` builds them from its
// arguments. The job makes no widget and touches none: what it does is told through a
// TWebPageJobReport.
//
// The pictures are made again only when the caller says they must be (something that shows in
// them changed since the last run), when the folder is not the last run's, or when one of them
// is gone; otherwise the run keeps them and only replaces the other files, after asking once
// whether the old ones may go to the trash.
//
// Before anything is written the job checks its target (a folder that can be written; page,
// picture, applet and sound names that pass the write gate: no folder, pipe or device, no file of
// the show or of the program) and, when it renders, the show's pictures. Everything the run writes
// is staged in the folder and takes its name once all of it is there: a run that fails or is
// stopped leaves the folder's files as they were.
//
// Contract: made, run and stopped on the GUI thread; the report's callbacks run on that thread,
// inside Run. The show is the caller's and must outlive the job.

#include "base/MessageService.h"
#include "distribution/AnfyPage.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TSlideShow;
class TWriteGate;

// The applet heights the size slider offers, from the screen's dots per inch: one inch to three
// and a half, starting half-way between.
struct TAppletHeights {
    int Minimum = 0;
    int Maximum = 0;
    int Start = 0;
};
TAppletHeights AppletHeights();
// The applet's size for a height: the width from the show's design size (its aspect kept,
// truncated); a square without a design height.
QSize AppletSizeFor(int height, QSize designSize);

// How a run ended.
enum class TWebPageResult {
    Built,    // the page was written
    AskAgain, // the folder was refused before anything was done: choose another
    Failed,   // refused or failed, told as a message; nothing of the run is left
    Stopped,  // Stop: nothing of the run is left
};

// What a web page job tells while it works. Every member may be empty.
struct TWebPageJobReport {
    // The run begins its work (true: a window disables its controls) or has ended (false).
    std::function<void(bool running)> Running;
    // The pictures' progress is worth showing, for this many pictures (true), or is over.
    std::function<void(bool shown, int pictures)> ProgressShown;
    // The picture under way ("Processing Slide #3").
    std::function<void(const QString& text)> Activity;
    // The pictures made of all of them.
    std::function<void(int made, int pictures)> Progress;
    // The run keeps the program busy (true) or no longer (false): a window shows a busy cursor.
    std::function<void(bool busy)> Busy;
    // Called often while the pictures are made, after the pending events were served (a window's
    // Stop button and a termination signal's notifier among them).
    std::function<void()> Working;

    // Every notice the run gives (errors, "HTML Generated"). Empty: the message service shows
    // them.
    std::function<void(const TMessageRequest& notice)> Message;
    // Every question (whether to empty the folder, whether old files may go to the trash); the
    // answer is a button's. Empty: the message service asks them.
    std::function<TModalResult(const TMessageRequest& box)> Ask;
};

// What the page is made of: what the dialog reads from its controls.
struct TWebPageOptions {
    // The page file (made absolute); its folder gets the pictures and the applet's files.
    QString Target;
    // A missing folder is made (and taken away again when nothing was built).
    bool MakeFolder = false;
    // The page's settings: the applet, its size and options, the background colour, the sound's
    // name; SlideCount and Title are the show's.
    TAnfyPageSettings Page;
    // The slides' backgrounds are replaced by the page's background colour.
    bool ReplaceBackground = true;
    // The background sound (a file of the show) copied beside the page; empty for none.
    QString Sound;
    // The pictures must be made again (something that shows in them changed).
    bool MustRender = true;
    // The folder of the last run that built a page (with a trailing separator); empty for none.
    QString LastFolder;
    // The user agreed already that old files may go to the trash.
    bool RecycleConfirmed = false;
    // Where the applet files are looked for; the running program's folder when empty.
    QString ProgramFolder;
};

class TWebPageJob {
public:
    TWebPageJob(TSlideShow& show, TWebPageOptions options, TWebPageJobReport report = {});
    ~TWebPageJob();
    TWebPageJob(const TWebPageJob&) = delete;
    TWebPageJob& operator=(const TWebPageJob&) = delete;

    const TWebPageOptions& Options() const { return options_; }

    // Makes the page the options name.
    TWebPageResult CreatePage();
    // Stops the run: it ends at its next picture, leaving nothing of what it wrote.
    void Stop() { stop_ = true; }

    // ---- After a run: what the next run starts from ----
    // Whether the next run must make the pictures again.
    bool MustRender() const { return mustRender_; }
    // The folder of the last run that built a page.
    const QString& LastFolder() const { return lastFolder_; }
    bool RecycleConfirmed() const { return recycleConfirmed_; }
    // True once the page was written.
    bool PageWritten() const { return pageWritten_; }

    // The path of a file beside the program (its name compared without regard to case); empty
    // when there is none.
    QString ProgramFile(const QString& name) const;

private:
    // The parts of a run, each false (after its message) when the run must end.
    void declare(TWriteGate& gate, const QString& fileName, const QStringList& pictureNames) const;
    bool targetUsable(const QString& fileName, TWriteGate& gate);
    bool picturesPresent();
    void RecycleOldFiles(const QString& folder);
    TWebPageResult renderPictures(const QString& folder, TWriteGate& gate);
    bool copyFileInto(const QString& source, const QString& folder, const QString& name, TWriteGate& gate);
    bool copyAppletFiles(const QString& folder, TWriteGate& gate);
    bool copySound(const QString& folder, TWriteGate& gate);

    TSlideShow& show_;
    TWebPageOptions options_;
    TWebPageJobReport report_;
    QString programFolder_;
    bool mustRender_;
    QString lastFolder_;
    bool recycleConfirmed_;
    bool stop_ = false;
    bool pageWritten_ = false;
};
