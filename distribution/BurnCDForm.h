#pragma once

// The "Burn a CD" dialog of disc compilations. It gathers every show of the compilation into its
// own folder of the staging folder as a portable show (on a thread of its own), then burns the
// staging folder as a data disc in the chosen write mode, optionally as a test burn first, and
// offers to burn more copies without gathering again.
//
// The writer is the disc writer the drive scan finds, or a disc image file: "Disc image file..."
// asks for the file and keeps it as the drive in the settings (PROCESS\"Burn Drive"), and the
// first item goes back to the scan. Without a writer the dialog says why and stays open for
// that choice, with nothing to burn on.
//
// GUI thread only, apart from the gathering thread's own work. The dialog cannot close while it
// gathers or burns.

#include "distribution/CompilationBurnJob.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TCDWrite;
class TDataBurnJob;
struct TDataBurnOptions;
class TGatherThread;
class TProgressPanel;
class TSettings;

class TBurnCDForm : public QDialog {
    Q_OBJECT

public:
    // writer: the disc-writing unit the dialog drives (kept by the caller); settings: where the
    // burn mode is remembered.
    TBurnCDForm(QWidget* parent, TCDWrite& writer, TSettings& settings);
    ~TBurnCDForm() override;

    // Set by the opener before the dialog is shown.
    QString StagingFolder;
    QStringList ShowList;
    void SetDiscLabel(const QString& label);

    bool Gathered() const { return gathered_; }
    bool Gathering() const { return gatherThread_ != nullptr; }
    bool TestBurn() const { return testBurn_; }

    // The write mode the checked button stands for: 0 track, 1 session, 2 disc at once.
    int CheckedWriteMode() const;
    void SelectBurnMode(int& mode);

    // The message for a scan that found no writer: the Linux reasons, and the disc image as the
    // way out. refusedDevices: the drives' devices the user may not open for writing.
    static QString NoWriterText(const QStringList& refusedDevices);
    // The optical drives' devices in folder ("sr0", "sr1", ...) that the user may not open for
    // reading and writing, as paths.
    static QStringList RefusedDiscDevices(const QString& folder = QStringLiteral("/dev"));
    // The writer choice's last item, which asks for a disc image file.
    static const QString kImageFileItem;

    QLineEdit* ebDiscLabel = nullptr;
    QComboBox* cbWriter = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rbTrackAtOnce = nullptr;
    QRadioButton* rbSessionAtOnce = nullptr;
    QRadioButton* rbDiscAtOnce = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnTestMode = nullptr;
    QPushButton* btnCancel = nullptr;
    TProgressPanel* pnlProgress = nullptr;
    QLabel* lblGatherName = nullptr;
    QLabel* lblGatherProgress = nullptr;
    QProgressBar* pbGatherProgress = nullptr;
    QPushButton* btnCancelGather = nullptr;

public slots:
    void cbWriterChange(int index);
    void btnOkClick();
    void btnCancelGatherClick();
    void BurnGatheredShows();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormShow();
    TDataBurnOptions burnOptions() const;
    // A burn job over the dialog's writer with the dialog's options, shown in its label and bar.
    std::unique_ptr<TDataBurnJob> burnJob() const;
    bool InitBurner();
    // Sets the buttons for the writer InitBurner found (or not), checks the mode from mode on.
    void applyWriter(bool found, int mode);
    void fillWriterChoice();
    bool chooseImageFile(QString& address);
    void changeDrive(const QString& address);
    void setControlsEnabled(bool enabled);
    void ReleaseBurner();
    bool AskForBlankDisc();
    void startBurn(bool testBurn);

    TCDWrite& writer_;
    TSettings& settings_;
    bool shown_ = false;
    bool gathered_ = false;
    bool cancelled_ = false;
    bool testBurn_ = false;
    bool writerFound_ = false;   // the last search found a writer
    bool testSupported_ = false; // and it can test
    std::unique_ptr<TCDGatherThread> gatherThread_;
};
