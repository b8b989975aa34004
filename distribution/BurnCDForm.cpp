// The burn dialog of disc compilations and the thread that gathers the compilation's shows.

#include "distribution/BurnCDForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "distribution/BurnJob.h"
#include "distribution/CDWrite.h"
#include "distribution/GatherThread.h"
#include "distribution/WriterChoice.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "widgets/DialogService.h"
#include "widgets/ElidingComboBox.h"
#include "widgets/ProgressPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

const QString kProcess = QStringLiteral("PROCESS");
const QString kDataBurnMode = QStringLiteral("Data Burn Mode");
const QString kImagePrefix = QStringLiteral("stdio:");

// What an item of the writer choice stands for, and the drive address it sets.
enum TWriterItem : int { wiDrive, wiImage, wiChooseImage };
constexpr int kWriterItemRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

bool isImageAddress(const QString& address) {
    return address.startsWith(kImagePrefix);
}

} // namespace

const QString TBurnCDForm::kImageFileItem = WriterChoice::ImageFileItem();

QString TBurnCDForm::NoWriterText(const QStringList& refusedDevices) {
    QString cause;
    if (!refusedDevices.isEmpty())
        cause = QStringLiteral("You may not use %1: writing a disc needs read and write access to the "
                               "drive, which the members of the group \"cdrom\" have. Once you belong "
                               "to it (from your next login on), try again.")
                    .arg(refusedDevices.join(QStringLiteral(", ")));
    else
        cause = QStringLiteral("No disc writer was found. If this computer has one, check that it is "
                               "connected and that you may use it: its device (such as /dev/sr0) must "
                               "be open to you for reading and writing, as it is for the members of the "
                               "group \"cdrom\".");
    return QStringLiteral("Unable to find a suitable CD drive on this computer.\r\r") + cause +
           QStringLiteral("\r\rTo write a disc image file instead, choose \"") + kImageFileItem +
           QStringLiteral("\" as the writer.");
}

QStringList TBurnCDForm::RefusedDiscDevices(const QString& folder) {
    QStringList refused;
    const QDir devices(folder);
    for (const QString& name :
         devices.entryList({QStringLiteral("sr*")}, QDir::System | QDir::Files, QDir::Name)) {
        const QString path = devices.filePath(name);
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
            refused << path;
    }
    return refused;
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
    auto* rows = new QGridLayout;
    auto* discLabel = new QLabel(QStringLiteral("Disc &Label:"), this);
    ebDiscLabel = new QLineEdit(this);
    ebDiscLabel->setObjectName(QStringLiteral("ebDiscLabel"));
    discLabel->setBuddy(ebDiscLabel);
    auto* writerLabel = new QLabel(QStringLiteral("&Writer:"), this);
    cbWriter = new TElidingComboBox(this);
    cbWriter->setObjectName(QStringLiteral("cbWriter"));
    // A long drive name or image path does not widen the dialog: the box leaves out the middle of
    // the text and names it whole in its tool tip, the list shows it whole.
    cbWriter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbWriter->setMinimumContentsLength(32);
    writerLabel->setBuddy(cbWriter);
    rows->addWidget(discLabel, 0, 0);
    rows->addWidget(ebDiscLabel, 0, 1);
    rows->addWidget(writerLabel, 1, 0);
    rows->addWidget(cbWriter, 1, 1);
    layout->addLayout(rows);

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
    // The status texts run to four lines (a drive found); the dialog keeps its size for all of
    // them, and a longer one is cut rather than stretching it.
    lblProgress->setFixedHeight(4 * lblProgress->fontMetrics().lineSpacing() + 4);
    layout->addWidget(pbProgress);
    layout->addWidget(lblProgress);

    // The gathering's panel floats over the dialog.
    pnlProgress = new TProgressPanel(this, QStringLiteral("Cancel"));
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    lblGatherName = new QLabel;
    lblGatherName->setAlignment(Qt::AlignCenter);
    pnlProgress->AddAbove(lblGatherName);
    lblGatherProgress = pnlProgress->Label();
    pbGatherProgress = pnlProgress->Bar();
    btnCancelGather = pnlProgress->StopButton();
    lblGatherName->setObjectName(QStringLiteral("lblGatherName"));
    lblGatherProgress->setObjectName(QStringLiteral("lblGatherProgress"));
    pbGatherProgress->setObjectName(QStringLiteral("pbGatherProgress"));
    btnCancelGather->setObjectName(QStringLiteral("btnCancelGather"));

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

    connect(cbWriter, &QComboBox::activated, this, &TBurnCDForm::cbWriterChange);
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
    const bool found = InitBurner();
    if (!writer_.Loaded())
        return; // the library did not start: the dialog closes
    applyWriter(found, settings_.RegReadInteger(kProcess, kDataBurnMode, 2));
    gathered_ = false;
}

TDataBurnOptions TBurnCDForm::burnOptions() const {
    TDataBurnOptions options;
    options.Folder = StagingFolder;
    options.Label = ebDiscLabel->text();
    options.Test = testBurn_;
    options.Mode = CheckedWriteMode();
    options.Kept = writer_.Kept;
    return options;
}

// The job over the dialog's writer: its texts go to the status label, its bar to the dialog's;
// its boxes are the message service's.
std::unique_ptr<TDataBurnJob> TBurnCDForm::burnJob() const {
    TBurnJobReport report;
    report.Status = [label = QPointer<QLabel>(lblProgress)](const QString& text) {
        if (!label)
            return;
        // The texts break lines with CR, which a label shows as a blank: it gets line feeds.
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        label->setText(shown);
        label->repaint();
    };
    report.Progress = [bar = QPointer<QProgressBar>(pbProgress)](std::int64_t position,
                                                                 std::int64_t maximum) {
        if (!bar)
            return;
        bar->setRange(0, int(maximum));
        bar->setValue(int(position));
        bar->repaint();
    };
    return std::make_unique<TDataBurnJob>(writer_, burnOptions(), std::move(report));
}

bool TBurnCDForm::InitBurner() {
    writerFound_ = false;
    const std::unique_ptr<TDataBurnJob> job = burnJob();
    if (!job->StartWriter()) {
        // The dialog closes as if Cancel were clicked; while a burn has the button disabled the
        // click does nothing.
        QMetaObject::invokeMethod(btnCancel, &QPushButton::click, Qt::QueuedConnection);
        return false;
    }
    // A disc image file the burn may not write is refused as the burn would refuse it; the
    // dialog stays open for another choice.
    if (const QString refusal = job->TargetRefusal(); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    if (!job->FindWriter()) {
        // The dialog stays open: another writer, or a disc image, may be chosen.
        const QString address = writer_.DriveAddress();
        ErrorBox(QStringLiteral("Error"),
                 isImageAddress(address)
                     ? QStringLiteral("Unable to write the disc image file %1.\r\rChoose a file in a "
                                      "folder you may write to with \"%2\".")
                           .arg(address.mid(kImagePrefix.size()), kImageFileItem)
                     : NoWriterText(RefusedDiscDevices()));
        return false;
    }
    writerFound_ = true;
    return true;
}

void TBurnCDForm::applyWriter(bool found, int mode) {
    lblProgress->clear();
    lblGatherName->clear();
    lblGatherProgress->clear();
    testSupported_ = found && writer_.GetTestWriteSupport();
    btnOk->setEnabled(found);
    btnTestMode->setEnabled(testSupported_);
    const unsigned modes = found ? writer_.GetWriteModes() : 0;
    rbTrackAtOnce->setEnabled(modes & wmsTrackAtOnce);
    rbSessionAtOnce->setEnabled(modes & wmsSessionAtOnce);
    rbDiscAtOnce->setEnabled(modes & wmsDiscAtOnce);
    for (int i = 0; i < 3; ++i)
        SelectBurnMode(mode);
    fillWriterChoice();
}

// The items: the disc writer the scan finds, the disc image in use (when one is), and the item
// that asks for an image file.
void TBurnCDForm::fillWriterChoice() {
    const QSignalBlocker quiet(cbWriter);
    cbWriter->clear();
    const QString address = writer_.DriveAddress();
    const bool image = isImageAddress(address);
    QString drive = QStringLiteral("CD/DVD writer");
    if (!image && writerFound_) {
        const TDiscDriveInfo& found = writer_.ChosenWriter();
        drive = QStringLiteral("%1 %2 (%3)").arg(found.Vendor, found.Product, found.Address).simplified();
    } else if (!image) {
        drive = QStringLiteral("No disc writer found");
    }
    cbWriter->addItem(drive);
    cbWriter->setItemData(0, wiDrive, kWriterItemRole);
    cbWriter->setItemData(0, image ? QString() : address, kAddressRole);
    if (image) {
        const QString path = address.mid(kImagePrefix.size());
        // The whole path: too long for the box, its middle is left out, so that the start of
        // the folder and the file's name stay in sight.
        cbWriter->addItem(WriterChoice::ImageItemText(address, false));
        cbWriter->setItemData(1, wiImage, kWriterItemRole);
        cbWriter->setItemData(1, address, kAddressRole);
        cbWriter->setItemData(1, path, Qt::ToolTipRole);
    }
    cbWriter->addItem(kImageFileItem);
    cbWriter->setItemData(cbWriter->count() - 1, wiChooseImage, kWriterItemRole);
    cbWriter->setCurrentIndex(image ? 1 : 0);
}

void TBurnCDForm::cbWriterChange(int index) {
    QString address = cbWriter->itemData(index, kAddressRole).toString();
    const int item = cbWriter->itemData(index, kWriterItemRole).toInt();
    if (item == wiChooseImage && !chooseImageFile(address)) {
        fillWriterChoice(); // back to the writer in use
        return;
    }
    // The writer in use again: only a scan that found nothing is worth repeating.
    if (address == writer_.DriveAddress() && (item != wiDrive || writerFound_)) {
        fillWriterChoice();
        return;
    }
    changeDrive(address);
}

bool TBurnCDForm::chooseImageFile(QString& address) {
    const QString label = ebDiscLabel->text().trimmed();
    const QString suggested =
        QDir(GetMyDocumentsFolder())
            .filePath((IsBareFileName(label) ? label : QStringLiteral("Disc")) + QStringLiteral(".iso"));
    // Never a file the disc is made from, one inside the folder burned, or no regular file.
    address =
        WriterChoice::ChooseImageFile(this, writer_.DriveAddress(), suggested, [this](const QString& chosen) {
            return TCDWrite::ImageTargetRefusal(chosen, StagingFolder, writer_.Kept);
        });
    return !address.isEmpty();
}

// Moves the writer to the drive at address and keeps it in the settings for the next burn.
void TBurnCDForm::changeDrive(const QString& address) {
    const int mode = CheckedWriteMode();
    ReleaseBurner();
    if (!writer_.SetDriveAddress(address)) {
        fillWriterChoice();
        return;
    }
    TCDWrite::StoreDriveAddress(settings_, address);
    lblProgress->setText(QStringLiteral("Checking for usable CD burner..."));
    lblProgress->repaint();
    const bool found = InitBurner();
    if (writer_.Loaded())
        applyWriter(found, mode);
}

void TBurnCDForm::ReleaseBurner() {
    writer_.ReleaseWriter();
    writer_.ShutdownBurner();
}

bool TBurnCDForm::AskForBlankDisc() {
    return burnJob()->AskForBlankDisc();
}

void TBurnCDForm::btnOkClick() {
    const QObject* button = sender();
    startBurn(button && button->property("tag").toInt() > 0);
}

void TBurnCDForm::startBurn(bool testBurn) {
    testBurn_ = testBurn;
    // An image file refused now is refused before the shows are gathered.
    if (const QString refusal = burnJob()->TargetRefusal(); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return;
    }
    if (!writer_.Loaded())
        InitBurner();
    if (!AskForBlankDisc())
        return;
    // The library lets the drive go while the shows are gathered.
    ReleaseBurner();
    lblProgress->clear();
    lblProgress->repaint();
    lblGatherName->clear();
    lblGatherName->repaint();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    btnCancelGather->setEnabled(true);
    setControlsEnabled(false);
    if (gathered_) {
        BurnGatheredShows();
        return;
    }
    pnlProgress->ShowCentred();
    cancelled_ = false;
    const QPointer<TBurnCDForm> self(this);
    // The gathering's show, texts and bar are shown on its panel.
    TBurnJobReport report;
    report.Activity = [label = QPointer<QLabel>(lblGatherName)](const QString& text) {
        if (label) {
            label->setText(text);
            label->repaint();
        }
    };
    report.Status = [label = QPointer<QLabel>(lblGatherProgress)](const QString& text) {
        if (label) {
            label->setText(text);
            label->repaint();
        }
    };
    report.Progress = [bar = QPointer<QProgressBar>(pbGatherProgress)](std::int64_t position,
                                                                       std::int64_t maximum) {
        if (!bar)
            return;
        if (bar->minimum() != 0 || bar->maximum() != int(maximum))
            bar->setRange(0, int(maximum));
        bar->setValue(int(position));
    };
    gatherThread_ = std::make_unique<TCDGatherThread>(
        StagingFolder, ShowList,
        [self] {
            if (self)
                self->BurnGatheredShows();
        },
        std::move(report));
}

void TBurnCDForm::btnCancelGatherClick() {
    btnCancelGather->setEnabled(false);
    cancelled_ = true;
    if (gatherThread_)
        gatherThread_->Terminate();
}

void TBurnCDForm::BurnGatheredShows() {
    // The thread has ended; its handle goes now.
    const bool complete = gatherThread_ && gatherThread_->Complete();
    gatherThread_.reset();
    pnlProgress->hide();
    if (!cancelled_ && !complete && !gathered_) {
        // A disc lacking a show its play list names is no disc: nothing is burned, and the next
        // burn gathers again.
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The disc was not burned: the compilation's shows could not all be gathered "
                                "into %1.")
                     .arg(QDir::toNativeSeparators(StagingFolder)));
        cancelled_ = true;
    }
    gathered_ = !cancelled_;
    if (!cancelled_)
        InitBurner();
    if (gathered_) {
        // Burn, then try again, burn for real after a test, or burn another, as the answers ask.
        const std::unique_ptr<TDataBurnJob> job = burnJob();
        job->BurnCopies();
        testBurn_ = job->TestBurn();
    }
    setControlsEnabled(true);
    ReleaseBurner();
}

// The dialog's own controls, off while it gathers and burns; Burn only with a writer to burn on.
void TBurnCDForm::setControlsEnabled(bool enabled) {
    btnOk->setEnabled(enabled && writerFound_);
    btnTestMode->setEnabled(enabled && writerFound_ && testSupported_);
    btnCancel->setEnabled(enabled);
    ebDiscLabel->setEnabled(enabled);
    cbWriter->setEnabled(enabled);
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
