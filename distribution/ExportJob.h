#pragma once

// Exporting a show without a window: the gathered folder with a portable show file, the zip
// archive (plain, self-extracting, or split over diskette-sized parts), and the free-standing
// program or screen saver (a player with the show attached). The export dialog (ExportForm.h)
// builds the options from its controls and runs the job; `lvtool export` builds them from its
// arguments. The job makes no widget and touches none: what it does is told through a
// TExportJobReport. Every export works on a copy of the show, so the show and its files are never
// changed.
//
// Before anything is written an export checks its target (a folder that exists and can be
// written to, not a folder where shows may not be stored, not a disc) and, through the write gate
// (platform/WriteGate.h), everything it will write (no file of the show, the show file itself or
// a file of the program, reached by any link; nothing but regular files), the show's files (each
// there, readable, and a picture not empty) and the player when it is asked for; a refusal is
// told as a message. A failure later, or Cancel, leaves nothing of what the export wrote: every
// file is written under a temporary name and takes its own only when the export is complete (a
// folder export's files all together, the files they replace kept until then).
//
// Contract: made, run and cancelled on the GUI thread; the report's callbacks run on that thread,
// inside the job's calls. The show is the caller's and must outlive the job.

#include "base/MessageService.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class TGatherThread;
class TSlideShow;
class TWriteGate;
class TZipMaster;
enum class TZipProgress;

// What an export makes.
enum class TExportKind {
    Folder,         // the show gathered into a folder, with a portable show file
    Zip,            // a zip archive
    SelfExtracting, // a self-extracting archive (a program)
    Span,           // a zip archive split into diskette-sized parts
    Program,        // a free-standing program: the player "lmvlsa" with the show attached
    ScreenSaver,    // a screen saver: the player "lmvlss" with the show attached
};

// What an export tells while it works. Every member may be empty.
struct TExportJobReport {
    // ---- Progress ----
    // The status line ("Copying files...", "Creating autorun.inf ..."); empty clears it.
    std::function<void(const QString& text)> Status;
    // The progress line ("Archiving Zeta.jpg", "Writing slide show control file...").
    std::function<void(const QString& text)> Activity;
    // The progress bar: position of maximum.
    std::function<void(std::int64_t position, std::int64_t maximum)> Progress;
    // The progress is worth showing (true) or over (false).
    std::function<void(bool shown)> ProgressShown;
    // The export keeps the program busy (true) or no longer (false): a window shows a busy
    // cursor.
    std::function<void(bool busy)> Busy;
    // Called about every 50 ms while an archive is built, after the pending events other than
    // the user's were served (a termination signal's among them).
    std::function<void()> Working;
    // A folder export was built (a window beeps).
    std::function<void()> Built;

    // ---- Messages and questions ----
    // Every notice the export gives (errors, "has been built"). Empty: the message service
    // shows them.
    std::function<void(const TMessageRequest& notice)> Message;
    // Every question (whether to empty the target folder); the answer is a button's. Empty: the
    // message service asks them.
    std::function<TModalResult(const TMessageRequest& box)> Ask;

    // ---- For the job: each member is called when set ----
    void status(const QString& text) const;
    void activity(const QString& text) const;
    void progress(std::int64_t position, std::int64_t maximum) const;
    void progressShown(bool shown) const;
    void busy(bool on) const;
    // Through Message, else the message service.
    void message(const QString& caption, const QString& text, TMsgDlgType type) const;
    void error(const QString& caption, const QString& text) const { message(caption, text, mtError); }
};

// What is exported and how: what the dialog reads from its controls.
struct TExportOptions {
    TExportKind Kind = TExportKind::Folder;
    // Folder: the portable show file in the target folder (its extension becomes ".bld"); the
    // others: the archive (a split archive's last part) or the program.
    QString Target;
    // Folder: a missing folder is made (and taken away again when the export fails).
    bool MakeFolder = false;
    // Folder and archives: the portable player "lmvlpp" goes with the show.
    bool Player = false;
    // Folder with Player: autorun.inf, which plays the show from a disc; Program: autorun.inf
    // beside the program (WriteProgramAutorun).
    bool AutoRun = false;
    // Archives and programs: the pictures are rendered with their crop, rotation and size.
    bool Render = true;
    // The captions' TrueType fonts go with the show.
    bool Fonts = true;
    // Span: the bytes to leave free on the first diskette.
    std::int32_t LeaveFree = 0;
    // Where the player, the self-extractor stub and the applet files are looked for; the running
    // program's folder when empty.
    QString ProgramFolder;
};

class TExportJob {
public:
    // The kinds of archive AssembleZip builds.
    enum TArchiveKind : int {
        akExecutable = 0,
        akScreenSaver = 1,
        akSelfExtracting = 2,
        akZip = 3,
    };

    TExportJob(TSlideShow& show, TExportOptions options, TExportJobReport report = {});
    ~TExportJob();
    TExportJob(const TExportJob&) = delete;
    TExportJob& operator=(const TExportJob&) = delete;

    const TExportOptions& Options() const { return options_; }
    TExportOptions& Options() { return options_; }
    TSlideShow& Show() const { return show_; }

    // Runs the export the options' kind names. False when nothing was built (refused, failed or
    // cancelled; told as a message unless cancelled).
    bool Run();

    // The folder export, everything it writes (the copies, the show file, the player and
    // autorun.inf) given its name together once all is written: a failure or a stop leaves the
    // folder as it was.
    bool GatherToFolder();
    // The zip, self-extracting or split archive of the options' kind.
    bool BuildZipArchive();
    // The program or screen saver of the options' kind: gathers a copy of the show in a work
    // folder named after the target, saves it there as "LMVLFSS.BLD" and writes the program; the
    // work folder is removed afterwards. Nothing is then left at the target when it fails.
    bool BuildExecutableShow();
    // autorun.inf beside the program the options name, which starts it from a disc; a failure
    // is told and changes nothing else.
    bool WriteProgramAutorun();

    // Builds the archive fileName from copy, a show copy already saved as a portable show: the
    // show file first, then its media (and fonts, the player) by entry name. kind: TArchiveKind.
    // With attachTo (a player program), fileName is written as that program with the archive
    // attached (platform/AttachedShow.h); check, when set, vets the finished archive before it
    // takes its name (TZipMaster::CheckArchive). readFrom: the files of copy that a gathering
    // left where they lie (TZipMaster::ReadFrom). gate: the export's write gate, which declared
    // fileName (and a split archive's parts); without it the archive is a job of its own.
    bool AssembleZip(TSlideShow& copy, const QString& fileName, int kind, bool span, bool player,
                     std::int32_t leaveFree, bool fonts, const QString& attachTo = {},
                     const std::function<QString(const QString&, std::int64_t, std::int64_t)>& check = {},
                     const QHash<QString, QString>& readFrom = {}, TWriteGate* gate = nullptr);
    // Writes the program fileName: the player, byte for byte, then the archive of copy and its
    // trailer, in one pass. readFrom as for AssembleZip.
    bool CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                          const QHash<QString, QString>& readFrom = {}, TWriteGate* gate = nullptr);

    // Stops the export that runs, and any export started later (for a program asked to end):
    // the file in hand is finished or abandoned, what the export wrote is removed, and the
    // export returns false without a message of its own. The export notices it at its next
    // step, and the archive while it is built.
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    // A new export begins (the dialog's OK): its archive's failure is told once more.
    void NewExport() { zipErrorShown_ = false; }
    // True while an export runs.
    bool Running() const { return running_ > 0; }

    // The path of a file beside the program (its name compared without regard to case); empty
    // when there is none.
    QString ProgramFile(const QString& name) const;
    // The program folder in use.
    const QString& ProgramFolder() const { return programFolder_; }

    // fileName trimmed, with every blank of its file-name part replaced by "_".
    static QString MakeExeFileName(const QString& fileName);
    // Deletes everything below folder and the folder itself (never following links).
    static void ClearWorkFolder(const QString& folder);

private:
    class TRun;
    friend class TRun;

    // The archive's messages and progress.
    void ZipMaster1Message(int errCode, const QString& message);
    void ZipMaster1Progress(TZipProgress kind, std::int64_t size, const QString& fileName);
    void ZipMaster1DirUpdate();
    bool targetFolderUsable(const QString& folder, bool folderExport);
    bool playerPresent();
    bool mediaPresent(const TSlideShow& show);
    void declareInputs(TWriteGate& gate) const;
    bool gateAllows(TWriteGate& gate, bool throughZipMessage);
    bool allPicturesRendered(const QStringList& pictures, const TSlideShow& copy);
    bool archiveCancelled();
    QStringList zipEntries(const TSlideShow& copy, bool player, int kind, bool fonts, QString& fontFolder);
    // Gathers copy into folder (GatherShowFiles), its progress told through the report.
    std::shared_ptr<TGatherThread> gather(TSlideShow& copy, const QString& folder, bool render,
                                          bool skipSounds, bool copyFiles, TWriteGate* gate);

    TSlideShow& show_;
    TExportOptions options_;
    TExportJobReport report_;
    QString programFolder_;
    bool zipErrorShown_ = false;
    std::int64_t zipTotal_ = 0;
    bool cancelled_ = false;
    int running_ = 0;
    std::shared_ptr<TGatherThread> gathering_; // the gathering an export waits for
    std::chrono::steady_clock::time_point lastPoll_;
};
