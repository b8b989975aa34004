#pragma once

// The designer's "Export a Slide Show" dialog. It turns the open show into a gathered folder with
// a portable show file, or a zip archive (plain, self-extracting, or split over diskette-sized
// parts); the program, screen-saver and web-page exports hang off the same dialog. Every export
// works on a copy of the show, so the open show and its files are never changed.
//
// Before anything is written an export checks its target (a folder that exists and can be
// written to, not a folder where shows may not be stored, not a disc) and, through the write gate
// (platform/WriteGate.h), everything it will write (no file of the show, the show file itself or
// a file of the program, reached by any link; nothing but regular files), the show's files (each
// there, readable, and a picture not empty) and the player when it is asked for; a refusal is told
// in a box. A failure later, or Cancel, leaves nothing of what the export wrote: every file is
// written under a temporary name and takes its own only when the export is complete (a folder
// export's files all together, the files they replace kept until then).
//
// GUI thread only. The show is the caller's and must outlive the dialog.

#include "distribution/ZipMaster.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TFormMemory;
class TGatherThread;
class TProgressPanel;
class TSlideShow;
class TWriteGate;

class TExportForm : public QDialog {
    Q_OBJECT

public:
    // The export options; each item of rgHow carries its code, as items can be removed.
    enum TExportCode : int {
        ecGatherToFolder = 0,
        ecZipArchive = 1,
        ecExecutable = 2,
        ecScreenSaver = 3,
        ecJavaApplet = 4,
    };
    // The kinds of archive AssembleZip builds.
    enum TArchiveKind : int {
        akExecutable = 0,
        akScreenSaver = 1,
        akSelfExtracting = 2,
        akZip = 3,
    };

    // programFolder: where the player, the self-extractor stub and the applet files are looked
    // for; the running program's folder when empty.
    TExportForm(QWidget* parent, TSlideShow& show, const QString& programFolder = QString());
    ~TExportForm() override;

    // The codes of the items in the list, in order, and the selected one.
    QList<int> ItemCodes() const;
    int SelectedCode() const;
    void SelectCode(int code);
    // The help text's lines as the memo holds them.
    QStringList HelpLines() const;
    // The bytes to leave free on the first diskette: the edit's trimmed text, 0 when it is not a
    // number.
    std::int32_t LeaveFreeBytes() const;

    // The exports as OK runs them: each asks for the target first. False when nothing was built.
    bool ExportGatherToFolder();
    bool ExportZipArchive();
    // The same exports once the target is chosen (fileName: the portable show file in the target
    // folder; the archive or program).
    // The folder export, everything it writes (the copies, the show file, the player and
    // autorun.inf) given its name together once all is written: a failure or a stop leaves the
    // folder as it was. makeFolder: a missing folder is made (and taken away again when the
    // export fails).
    bool GatherToFolder(const QString& fileName, bool makeFolder = false);
    bool BuildZipArchive(const QString& fileName, bool selfExtracting, bool spanned);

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

    // The program and screen-saver exports (kind akExecutable or akScreenSaver), as OK runs them:
    // ExportExecutableFile by default (tests may put another in its place).
    std::function<bool(TExportForm& form, int kind)> ExportExecutable;

    // The free-standing program (akExecutable, a copy of "lmvlsa") or screen saver
    // (akScreenSaver, "lmvlss") with the show attached (ExportExecutable.cpp). Asks for the
    // program's name first; a program's name has its blanks turned into "_".
    bool ExportExecutableFile(int kind);
    // fileName trimmed, with every blank of its file-name part replaced by "_".
    static QString MakeExeFileName(const QString& fileName);
    // Gathers a copy of the show in a work folder named after fileName, saves it there as
    // "LMVLFSS.BLD" and writes the program fileName; the work folder is removed afterwards.
    // False, after telling why, when nothing was built (nothing is then left at fileName).
    bool BuildExecutableShow(const QString& fileName, int kind, bool fonts);
    // Writes the program fileName: the player, byte for byte, then the archive of copy and its
    // trailer, in one pass. readFrom as for AssembleZip.
    bool CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                          const QHash<QString, QString>& readFrom = {}, TWriteGate* gate = nullptr);
    // The web-page export: when set, it runs in place of the web page dialog (tests).
    std::function<void(TExportForm& form)> ExportJavaApplet;

    TSlideShow& Show() const { return show_; }
    // The path of a file beside the program (its name compared without regard to case); empty when
    // there is none.
    QString ProgramFile(const QString& name) const;

    // Deletes everything below folder and the folder itself (never following links).
    static void ClearWorkFolder(const QString& folder);

    // Stops the export that runs, and any export started later (for a program asked to end):
    // the file in hand is finished or abandoned, what the export wrote is removed, and the
    // export returns false without a box of its own. GUI thread; the export notices it at its
    // next step, and the archive while it is built.
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    // The controls, as the dialog shows them.
    QLabel* Label2 = nullptr;
    QGroupBox* rgHow = nullptr;
    QButtonGroup* rgHowItems = nullptr;
    QCheckBox* cbxSelfExtracting = nullptr;
    QCheckBox* cbxSpanned = nullptr;
    QCheckBox* cbxDriver = nullptr;
    QCheckBox* cbxAutoRun = nullptr;
    QCheckBox* cbxTrueTypeFonts = nullptr;
    QCheckBox* cbxRender = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* meLeaveFree = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TProgressPanel* pnlProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* pbProgress = nullptr;

public slots:
    void rgHowClick();
    void cbxSelfExtractingClick();
    void cbxSpannedClick();
    void cbxDriverClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window while an export runs (the program is asked to end) stops the export.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void enableLeaveFree(bool enabled);
    void FormCreate();
    void ShowProgressPanel();
    void PrepareZipFile(TZipMaster& zip, const QString& fileName, bool deleteFirst);
    void ZipMaster1Message(int errCode, const QString& message);
    void ZipMaster1Progress(TZipProgress kind, std::int64_t size, const QString& fileName);
    void ZipMaster1DirUpdate();

    // Checks before anything is written; each tells the user why it refuses.
    bool targetFolderUsable(const QString& folder, bool folderExport);
    bool playerPresent();
    bool mediaPresent(const TSlideShow& show);
    // The export's inputs in its write gate: the show's files and the program's.
    void declareInputs(TWriteGate& gate) const;
    bool gateAllows(TWriteGate& gate, bool throughZipMessage);
    bool allPicturesRendered(const QStringList& pictures, const TSlideShow& copy);
    bool archiveCancelled();
    QStringList zipEntries(const TSlideShow& copy, bool player, int kind, bool fonts, QString& fontFolder);

    TSlideShow& show_;
    QString programFolder_;
    TFormMemory* FormMemory1 = nullptr;
    bool zipErrorShown_ = false;
    bool autoplayAllowed_ = false;
    std::int64_t zipTotal_ = 0;
    bool cancelled_ = false;
    bool exporting_ = false;
    std::shared_ptr<TGatherThread> gathering_; // the gathering an export waits for
    std::chrono::steady_clock::time_point lastPoll_;
};

// Opens the export dialog for show, modal over parent, and runs the export the user chooses.
// Returns the dialog's result (QDialog::Accepted after OK).
int RunExportDialog(QWidget* parent, TSlideShow& show);
