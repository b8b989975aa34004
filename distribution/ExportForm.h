#pragma once

// The designer's "Export a Slide Show" dialog. It turns the open show into a gathered folder with
// a portable show file, or a zip archive (plain, self-extracting, or split over diskette-sized
// parts); the program, screen-saver and web-page exports hang off the same dialog. The dialog
// asks for the target, builds the export's options from its controls and runs the export job
// (distribution/ExportJob.h), whose checks, progress and messages it shows: its progress panel,
// status line and the message service's boxes.
//
// GUI thread only. The show is the caller's and must outlive the dialog.

#include "archive/ZipMaster.h"
#include "distribution/ExportJob.h"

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
class TBusyCursor;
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
        akExecutable = TExportJob::akExecutable,
        akScreenSaver = TExportJob::akScreenSaver,
        akSelfExtracting = TExportJob::akSelfExtracting,
        akZip = TExportJob::akZip,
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
    // folder; the archive), run as export jobs with the options of the controls.
    // makeFolder: a missing folder is made (and taken away again when the export fails).
    bool GatherToFolder(const QString& fileName, bool makeFolder = false);
    bool BuildZipArchive(const QString& fileName, bool selfExtracting, bool spanned);

    // The export's options as the controls give them, for kind and target.
    TExportOptions OptionsFor(TExportKind kind, const QString& target) const;

    // The export job's archive builder (TExportJob::AssembleZip), with the dialog's progress.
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
    static QString MakeExeFileName(const QString& fileName) { return TExportJob::MakeExeFileName(fileName); }
    // The program export job (TExportJob::BuildExecutableShow) for fileName with the controls'
    // options and fonts. False, after telling why, when nothing was built (nothing is then left
    // at fileName).
    bool BuildExecutableShow(const QString& fileName, int kind, bool fonts);
    // The export job's program writer (TExportJob::CreateExecutable), with the dialog's progress.
    bool CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                          const QHash<QString, QString>& readFrom = {}, TWriteGate* gate = nullptr);
    // The web-page export: when set, it runs in place of the web page dialog (tests).
    std::function<void(TExportForm& form)> ExportJavaApplet;

    TSlideShow& Show() const { return show_; }
    // The path of a file beside the program (its name compared without regard to case); empty when
    // there is none.
    QString ProgramFile(const QString& name) const;

    // Deletes everything below folder and the folder itself (never following links).
    static void ClearWorkFolder(const QString& folder) { TExportJob::ClearWorkFolder(folder); }

    // Stops the export that runs, and any export started later (for a program asked to end):
    // the file in hand is finished or abandoned, what the export wrote is removed, and the
    // export returns false without a box of its own. GUI thread; the export notices it at its
    // next step, and the archive while it is built.
    void Cancel();
    bool Cancelled() const;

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
    // The report through which the export job's progress reaches the controls.
    TExportJobReport controlsReport();
    // Runs the job's export with options; the job's entry point is what.
    bool runJob(const TExportOptions& options, bool (TExportJob::*what)());

    TSlideShow& show_;
    QString programFolder_;
    TFormMemory* FormMemory1 = nullptr;
    bool autoplayAllowed_ = false;
    std::unique_ptr<TExportJob> job_;
    std::unique_ptr<TBusyCursor> busy_; // while the job keeps the program busy
};

// Opens the export dialog for show, modal over parent, and runs the export the user chooses.
// Returns the dialog's result (QDialog::Accepted after OK).
int RunExportDialog(QWidget* parent, TSlideShow& show);
