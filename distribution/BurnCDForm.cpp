// The burn dialog of disc compilations and the thread that gathers the compilation's shows.

#include "distribution/BurnCDForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/CDWrite.h"
#include "distribution/GatherThread.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kProcess = QStringLiteral("PROCESS");
const QString kDataBurnMode = QStringLiteral("Data Burn Mode");

const QString kNoDriveText = QStringLiteral(
    "Unable to find a suitable CD drive on this PC.\r\rIf you are not an Administrator, \ryou may be "
    "receiving "
    "this message\rbecause your system has not been \rrebooted since Lumenvale \rwas installed.");

} // namespace

// ---- The gathering thread ----

TCDGatherThread::TCDGatherThread(const QString& stagingFolder, const QStringList& shows,
                                 std::function<void()> onTerminate, QLabel* statusLabel,
                                 QLabel* showNameLabel, QProgressBar* bar)
    : staging_(stagingFolder), shows_(shows), onTerminate_(std::move(onTerminate)), statusLabel_(statusLabel),
      showNameLabel_(showNameLabel), bar_(bar) {
    worker_ = std::thread([this] { Execute(); });
}

TCDGatherThread::~TCDGatherThread() {
    Terminate();
    if (worker_.joinable())
        worker_.join();
}

void TCDGatherThread::Terminate() {
    terminated_ = true;
    const std::lock_guard lock(mutex_);
    if (gathering_)
        gathering_->Terminate();
}

void TCDGatherThread::onGui(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void TCDGatherThread::SyncShowName(const QString& text) {
    onGui([label = showNameLabel_, text] {
        if (label) {
            label->setText(text);
            label->repaint();
        }
    });
}

void TCDGatherThread::SyncProgressText(const QString& text) {
    onGui([label = statusLabel_, text] {
        if (label) {
            label->setText(text);
            label->repaint();
        }
    });
}

void TCDGatherThread::SyncBarPosition(int position) {
    onGui([bar = bar_, position] {
        if (bar) {
            bar->setValue(position);
            bar->repaint();
        }
    });
}

void TCDGatherThread::Execute() {
    const QStringList names = CompilationDiscNames(shows_);
    for (qsizetype i = 0; i < shows_.size() && !terminated_; ++i)
        gatherShow(shows_.at(i), names.at(i));
    finished_ = true;
    if (onTerminate_)
        onGui(onTerminate_);
}

void TCDGatherThread::gatherShow(const QString& path, const QString& name) {
    const QString folder = JoinFolderAndName(staging_, name);
    SyncShowName(QStringLiteral("Collecting show: ") + StoredFileName(path));
    ClearFolder(folder, true, false);
    QDir().mkpath(folder);
    {
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        // A show that does not load is gathered and saved as it stands: an empty show.
        show.LoadFromFile(path);
        const std::shared_ptr<TGatherThread> gathering =
            GatherShowFiles(show, folder, true, false, true, bar_, statusLabel_, true, false, {}, false);
        {
            const std::lock_guard lock(mutex_);
            gathering_ = gathering;
        }
        if (terminated_)
            gathering->Terminate();
        gathering->WaitFor();
        {
            const std::lock_guard lock(mutex_);
            gathering_.reset();
        }
        const TGatherResult result = gathering->Result();
        if (result.Status == TGatherStatus::Failed && !result.Error.isEmpty())
            ErrorBox(QStringLiteral("Error"), result.Error);
        // The name is the show's folder name, so the play list and the disc agree.
        if (!terminated_) {
            show.FileName = JoinFolderAndName(folder, name + QStringLiteral(".bld"));
            show.SaveToFile(true, false);
        }
    }
    SyncBarPosition(0);
    SyncProgressText(QString());
}

// ---- The dialog ----

TBurnCDForm::TBurnCDForm(QWidget* parent, TCDWrite& writer, TSettings& settings)
    : QDialog(parent), writer_(writer), settings_(settings) {
    setWindowTitle(QStringLiteral("Burn a CD"));
    buildControls();
}

TBurnCDForm::~TBurnCDForm() {
    gatherThread_.reset();
    settings_.RegWriteInteger(kProcess, kDataBurnMode, CheckedWriteMode());
}

void TBurnCDForm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* labelRow = new QHBoxLayout;
    auto* discLabel = new QLabel(QStringLiteral("Disc &Label:"), this);
    ebDiscLabel = new QLineEdit(this);
    ebDiscLabel->setObjectName(QStringLiteral("ebDiscLabel"));
    discLabel->setBuddy(ebDiscLabel);
    labelRow->addWidget(discLabel);
    labelRow->addWidget(ebDiscLabel);
    layout->addLayout(labelRow);

    GroupBox1 = new QGroupBox(QStringLiteral("Burn Mode"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* modes = new QVBoxLayout(GroupBox1);
    rbTrackAtOnce = new QRadioButton(QStringLiteral("&Track At Once"), GroupBox1);
    rbSessionAtOnce = new QRadioButton(QStringLiteral("&Session at Once"), GroupBox1);
    rbDiscAtOnce = new QRadioButton(QStringLiteral("&Disc at Once"), GroupBox1);
    rbTrackAtOnce->setObjectName(QStringLiteral("rbTrackAtOnce"));
    rbSessionAtOnce->setObjectName(QStringLiteral("rbSessionAtOnce"));
    rbDiscAtOnce->setObjectName(QStringLiteral("rbDiscAtOnce"));
    rbDiscAtOnce->setChecked(true);
    modes->addWidget(rbTrackAtOnce);
    modes->addWidget(rbSessionAtOnce);
    modes->addWidget(rbDiscAtOnce);
    layout->addWidget(GroupBox1);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAlignment(Qt::AlignCenter);
    lblProgress->setWordWrap(true);
    layout->addWidget(pbProgress);
    layout->addWidget(lblProgress);

    pnlProgress = new QFrame(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlProgress->setFrameShape(QFrame::Panel);
    auto* panel = new QVBoxLayout(pnlProgress);
    lblGatherName = new QLabel(pnlProgress);
    lblGatherProgress = new QLabel(pnlProgress);
    pbGatherProgress = new QProgressBar(pnlProgress);
    pbGatherProgress->setRange(0, 100);
    btnCancelGather = new QPushButton(QStringLiteral("Cancel"), pnlProgress);
    lblGatherName->setObjectName(QStringLiteral("lblGatherName"));
    lblGatherProgress->setObjectName(QStringLiteral("lblGatherProgress"));
    pbGatherProgress->setObjectName(QStringLiteral("pbGatherProgress"));
    btnCancelGather->setObjectName(QStringLiteral("btnCancelGather"));
    panel->addWidget(lblGatherName);
    panel->addWidget(lblGatherProgress);
    panel->addWidget(pbGatherProgress);
    panel->addWidget(btnCancelGather, 0, Qt::AlignCenter);
    layout->addWidget(pnlProgress);
    pnlProgress->hide();

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Burn"), this);
    btnTestMode = new QPushButton(QStringLiteral("Burn in Test Mode"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnTestMode->setObjectName(QStringLiteral("btnTestMode"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setProperty("tag", 0);
    btnTestMode->setProperty("tag", 1);
    btnOk->setAutoDefault(false);
    btnTestMode->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnTestMode);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TBurnCDForm::btnOkClick);
    connect(btnTestMode, &QPushButton::clicked, this, &TBurnCDForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBurnCDForm::reject);
    connect(btnCancelGather, &QPushButton::clicked, this, &TBurnCDForm::btnCancelGatherClick);
}

void TBurnCDForm::SetDiscLabel(const QString& label) {
    ebDiscLabel->setText(label);
}

int TBurnCDForm::CheckedWriteMode() const {
    if (rbDiscAtOnce->isChecked())
        return 2;
    if (rbSessionAtOnce->isChecked())
        return 1;
    return 0;
}

// Checks mode's button when it is enabled, else moves mode on to the next one (track, session,
// disc, then track again); three runs find the first available one from the remembered mode.
void TBurnCDForm::SelectBurnMode(int& mode) {
    switch (mode) {
    case 0:
        if (rbTrackAtOnce->isEnabled())
            rbTrackAtOnce->setChecked(true);
        else
            mode = 1;
        break;
    case 1:
        if (rbSessionAtOnce->isEnabled())
            rbSessionAtOnce->setChecked(true);
        else
            mode = 2;
        break;
    case 2:
        if (rbDiscAtOnce->isEnabled())
            rbDiscAtOnce->setChecked(true);
        else
            mode = 0;
        break;
    default:
        break;
    }
}

void TBurnCDForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TBurnCDForm::FormShow() {
    lblProgress->setText(QStringLiteral("Checking for usable CD burner..."));
    lblProgress->repaint();
    if (!InitBurner())
        return;
    lblProgress->clear();
    lblGatherName->clear();
    lblGatherProgress->clear();
    testSupported_ = writer_.GetTestWriteSupport();
    btnTestMode->setEnabled(testSupported_);
    const unsigned modes = writer_.GetWriteModes();
    rbTrackAtOnce->setEnabled(modes & wmsTrackAtOnce);
    rbSessionAtOnce->setEnabled(modes & wmsSessionAtOnce);
    rbDiscAtOnce->setEnabled(modes & wmsDiscAtOnce);
    int mode = settings_.RegReadInteger(kProcess, kDataBurnMode, 2);
    for (int i = 0; i < 3; ++i)
        SelectBurnMode(mode);
    gathered_ = false;
}

bool TBurnCDForm::InitBurner() {
    QString message;
    if (!writer_.StartBurner())
        message = QStringLiteral("Unable to initialize CD software");
    else if (!writer_.FindBurnerDevice(pbProgress, lblProgress, false))
        message = kNoDriveText;
    if (message.isEmpty())
        return true;
    ErrorBox(QStringLiteral("Error"), message);
    // The dialog closes as if Cancel were clicked; while a burn has the button disabled the
    // click does nothing.
    QMetaObject::invokeMethod(btnCancel, &QPushButton::click, Qt::QueuedConnection);
    return false;
}

void TBurnCDForm::ReleaseBurner() {
    writer_.ReleaseWriter();
    writer_.ShutdownBurner();
}

bool TBurnCDForm::AskForBlankDisc(bool testBurn) {
    for (;;) {
        if (MessageDlg(QString(), QStringLiteral("Please load a blank CD and click Ok when ready."),
                       mtWarning, {mbOK, mbCancel}, mbOK) != mrOk)
            return false;
        if (writer_.CheckDiscForBurn(testBurn))
            return true;
    }
}

void TBurnCDForm::btnOkClick() {
    const QObject* button = sender();
    startBurn(button && button->property("tag").toInt() > 0);
}

void TBurnCDForm::startBurn(bool testBurn) {
    testBurn_ = testBurn;
    if (!writer_.Loaded())
        InitBurner();
    if (!AskForBlankDisc(testBurn_))
        return;
    // The library lets the drive go while the shows are gathered.
    ReleaseBurner();
    lblProgress->clear();
    lblProgress->repaint();
    lblGatherName->clear();
    lblGatherName->repaint();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pnlProgress->raise();
    btnCancelGather->setEnabled(true);
    btnOk->setEnabled(false);
    btnTestMode->setEnabled(false);
    btnCancel->setEnabled(false);
    ebDiscLabel->setEnabled(false);
    if (gathered_) {
        BurnGatheredShows();
        return;
    }
    pnlProgress->show();
    cancelled_ = false;
    const QPointer<TBurnCDForm> self(this);
    gatherThread_ = std::make_unique<TCDGatherThread>(
        StagingFolder, ShowList,
        [self] {
            if (self)
                self->BurnGatheredShows();
        },
        lblGatherProgress, lblGatherName, pbGatherProgress);
}

void TBurnCDForm::btnCancelGatherClick() {
    btnCancelGather->setEnabled(false);
    cancelled_ = true;
    if (gatherThread_)
        gatherThread_->Terminate();
}

void TBurnCDForm::BurnGatheredShows() {
    // The thread has ended; its handle goes now.
    gatherThread_.reset();
    pnlProgress->hide();
    const int writeMode = CheckedWriteMode();
    gathered_ = !cancelled_;
    if (!cancelled_)
        InitBurner();
    bool again = gathered_;
    while (again) {
        const bool burned = writer_.BurnDataDisc(StagingFolder, pbProgress, lblProgress, ebDiscLabel->text(),
                                                 writeMode, testBurn_);
        TModalResult answer = mrNo;
        if (!burned) {
            answer = MessageDlg(QStringLiteral("Try again?"),
                                QStringLiteral("Would you like to try the burn again?"), mtConfirmation,
                                {mbYes, mbNo}, mbNo);
        } else if (testBurn_) {
            answer = MessageDlg(
                QStringLiteral("Done"),
                QStringLiteral("The test burn was successful.\rWould you like to burn the CD now?"),
                mtConfirmation, {mbYes, mbNo}, mbYes);
            if (answer == mrYes)
                testBurn_ = false;
        } else {
            answer = MessageDlg(QStringLiteral("Repeat?"), QStringLiteral("Done!\rBurn another?"),
                                mtConfirmation, {mbYes, mbNo}, mbNo);
        }
        again = answer == mrYes && AskForBlankDisc(testBurn_);
    }
    btnOk->setEnabled(true);
    btnTestMode->setEnabled(testSupported_);
    btnCancel->setEnabled(true);
    ebDiscLabel->setEnabled(true);
    ReleaseBurner();
}

void TBurnCDForm::reject() {
    // Closing is refused while the dialog gathers or burns.
    if (!btnCancel->isEnabled())
        return;
    ReleaseBurner();
    QDialog::reject();
}

void TBurnCDForm::closeEvent(QCloseEvent* event) {
    if (!btnCancel->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
