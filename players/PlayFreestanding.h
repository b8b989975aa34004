#pragma once

#include "platform/WorkFolder.h"

// The attached-show runner of the free-standing program (lmvlsa) and the screen saver (lmvlss):
// a small window that reads the show attached behind the running program's own code (the layout
// in platform/AttachedShow.h), unpacks what the run needs into a work folder, installs the
// show's fonts, plays the show through the player window with the archive handed over for the
// slides' files, and removes the work folder afterwards.
//
// The work folder is "<program's base name>" in the user's private temporary folder, with "~s"
// added in screen-saver mode and "~p" in preview mode (a preview and a run of one saver never
// share it). When another run of the same program holds that folder, this run takes
// "<name>-<process id>" instead. Whatever happens (no show attached, a damaged archive, a show
// that does not load, a termination signal), the work folder is gone when the run returns, and
// nothing is written outside it.
//
// Messages: failures are told in boxes (through the message service); in screen-saver mode only
// the program file that cannot be opened is told.
//
// GUI thread only. One run per object.

#include "player/SlidePrep.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class TAttachedArchive;
class TSlideShow;
enum class TUnzipProgress : int;

// How a run ended: the program's exit status is 0 for Played, 1 for the others.
enum class TAttachedRunResult {
    Played,       // the show was played (also when stopped by the user or a signal)
    NoProgram,    // the program file cannot be opened
    NoShow,       // no show attached, or the archive or its show is refused or damaged
    ExtractError, // unpacking failed
    ShowNotLoaded,
    Stopped, // a termination signal came before the show played
};

class TPlayFreeStandingForm : public QWidget {
public:
    // programFile: the running program's file (the show is read from its end).
    explicit TPlayFreeStandingForm(const QString& programFile, QWidget* parent = nullptr);
    ~TPlayFreeStandingForm() override;

    // Set before PlayAttachedShow. ScreenSaverMode: the screen saver's run or preview (no boxes,
    // the window never shown). PreviewMode: only the show file is unpacked, and PlayPreview
    // plays it.
    bool ScreenSaverMode = false;
    bool PreviewMode = false;
    // Plays the loaded show in preview mode; set by the screen saver.
    std::function<void(TSlideShow& show)> PlayPreview;
    // Handed to the player window (tests and the screen saver set a clock, a frame limit ...).
    TPlayerServices Services;

    // The whole run, once: unpack, play, clean up. The current folder is restored.
    TAttachedRunResult PlayAttachedShow();
    // The exit status for a result.
    static int ExitStatusOf(TAttachedRunResult result) {
        return result == TAttachedRunResult::Played ? 0 : 1;
    }

    // Stops the run: an extraction in progress fails, the show is not started, and the player
    // window (closed by the caller, see platform/TerminationSignals.h) ends the show.
    void Cancel() { cancelled_ = true; }

    // The work folder this program's runs use ("<temporary folder>/<name>", no trailing
    // separator); empty when the program's name cannot name a folder or there is no private
    // temporary folder.
    static QString WorkFolderFor(const QString& programFile, bool screenSaverMode, bool previewMode);
    // The folder this run unpacked into (empty before the run).
    const QString& WorkFolder() const { return workFolder_.Path(); }

    // The extraction's progress, as the bar shows it (for tests).
    int ProgressPosition() const;
    int ProgressMaximum() const;
    // The names unpacked before the show started, in order (for tests).
    const QStringList& ExtractedBeforeShow() const { return extractedBeforeShow_; }

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    TAttachedRunResult ExtractAndPlay();
    TAttachedRunResult AbortAttachedShow(const QString& text, TAttachedRunResult result);
    TAttachedRunResult playShow(TAttachedArchive& archive, const QString& showName);
    void ZipMaster1Progress(TUnzipProgress kind, std::int64_t size, const QString& fileName);
    bool makeWorkFolder();
    void removeWorkFolder();
    void repaintNow();

    const QString programFile_;
    TWorkFolder workFolder_;
    QStringList extractedBeforeShow_;
    std::int64_t TotalBytes = 0;
    std::int64_t DoneBytes = 0;
    bool cancelled_ = false;
    bool extracting_ = false; // the extractions before the show run
    bool used_ = false;
};
