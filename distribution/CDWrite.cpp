// Disc writing: the writer search, the disc check and the data-disc burn.

#include "distribution/CDWrite.h"

#include "widgets/ScreenCursor.h"

#include "base/MessageService.h"
#include "discvideo/BurnSteps.h"
#include "platform/RunningJobs.h"
#include "platform/Settings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

// The settings section and key where the drive address is stored and read.
const QString kProcess = QStringLiteral("PROCESS");
const QString kBurnDrive = QStringLiteral("Burn Drive");

// The drive is polled every 20 ms while a write or an erase runs.
constexpr int kDrivePollMs = 20;

// MMC disc status and last-session status, as the drive reports them.
int discStatusCode(TDiscStatus status) {
    // Missing and any other status give 3. Used only in discText as two hex digits: Appendable
    // gives "0x01".
    switch (status) {
    case TDiscStatus::Blank:
        return 0;
    case TDiscStatus::Appendable:
        return 1;
    case TDiscStatus::Full:
        return 2;
    default:
        return 3;
    }
}

// Unlike discStatusCode, Full gives 3 here too, so a full disc reads "0x02" and "0x03".
int lastSessionCode(TDiscStatus status) {
    switch (status) {
    case TDiscStatus::Blank:
        return 0;
    case TDiscStatus::Appendable:
        return 1;
    default:
        return 3;
    }
}

// The discs that cannot pretend to write: DVD+RW, DVD+R and DVD+R double layer.
QString noTestBurnName(int profile) {
    // An empty name means the disc allows a test burn; CheckDiscForBurn refuses a test on any
    // named profile.
    switch (profile) {
    case 0x1A:
        return QStringLiteral("DVD+RW");
    case 0x1B:
    case 0x2B:
        return QStringLiteral("DVD+R");
    default:
        return QString();
    }
}

} // namespace

const char* const TCDWrite::kPublisherId = "Greyfennel Software";
const char* const TCDWrite::kApplicationId = "Lumenvale";

// A writer made this way has no factory, so SetDriveAddress cannot move it.
TCDWrite::TCDWrite(std::unique_ptr<TDiscBurner> burner) : burner_(std::move(burner)) {}

// The burner is made at once for the given address.
TCDWrite::TCDWrite(TBurnerFactory factory, const QString& driveAddress)
    : factory_(std::move(factory)), driveAddress_(driveAddress), burner_(factory_(driveAddress)) {}

TCDWrite::~TCDWrite() {
    ShutdownBurner();
}

// The stored address is handed to the factory unchanged, even when none is stored.
std::unique_ptr<TCDWrite> TCDWrite::FromSettings() {
    return std::make_unique<TCDWrite>(MakeLibDiscBurner, StoredDriveAddress(TSettings()));
}

QString TCDWrite::StoredDriveAddress(const TSettings& settings) {
    return settings.RegReadString(kProcess, kBurnDrive, QString());
}

void TCDWrite::StoreDriveAddress(TSettings& settings, const QString& driveAddress) {
    settings.RegWriteString(kProcess, kBurnDrive, driveAddress);
}

// The old burner is shut down first, which releases its writer and the library; the new one starts
// unloaded, so StartBurner and a writer search must run again.
bool TCDWrite::SetDriveAddress(const QString& driveAddress) {
    if (!factory_)
        return false;
    ShutdownBurner();
    burner_ = factory_(driveAddress);
    driveAddress_ = driveAddress;
    writer_ = TDiscDriveInfo();
    return true;
}

QString TCDWrite::BurnErrorText(int code) {
    return BurnCodeText(code);
}

QString TCDWrite::FailureText(const QString& prefix, const TBurnFailure& failure) {
    return BurnFailureText(prefix, failure);
}

// ---- Sinks ----

void TCDWrite::ShowBurnStatus(const QString& text) {
    // The last text is kept for LastStatus, which a job quotes after a failed writer search.
    lastStatus_ = text;
    if (OnStatus)
        OnStatus(text);
    if (Report.Status)
        Report.Status(text);
}

void TCDWrite::setLabelText(const QString& text) {
    ShowBurnStatus(text);
}

void TCDWrite::ShowBurnProgress(int position) {
    if (OnProgress)
        OnProgress(position);
    if (Report.Progress)
        Report.Progress(position);
}

// ---- Library ----

bool TCDWrite::StartBurner() {
    // Starting twice is harmless; the failure's details are not kept, only the boolean.
    if (loaded_)
        return true;
    TBurnFailure failure;
    loaded_ = burner_->Start(failure);
    return loaded_;
}

// The chosen writer is released before the library is shut down; an unloaded library makes this a
// no-op, and the result is 0 on each path.
int TCDWrite::ShutdownBurner() {
    if (!loaded_)
        return 0;
    ReleaseWriter();
    burner_->Shutdown();
    loaded_ = false;
    return 0;
}

void TCDWrite::ReleaseWriter() {
    if (!chosen_)
        return;
    burner_->Release(false);
    chosen_ = false;
}

// ---- Writer search ----

bool TCDWrite::FindBurnerDevice(bool dvdWanted) {
    // A writer chosen before is forgotten, not released: callers release it first.
    chosen_ = false;
    // The wish is kept for probeDevice, which the scan calls once per drive.
    dvdWanted_ = dvdWanted;
    ShowBurnProgress(0);
    setLabelText(QStringLiteral("Searching for CD device..."));
    ShowBurnStatus(QStringLiteral("Probing all CD/DVD devices in the system..."));
    TBurnFailure failure;
    // Without a started library no drive is scanned and the search ends with "No CD Device Found".
    if (loaded_) {
        for (const TDiscDriveInfo& drive : burner_->ScanDrives(failure))
            probeDevice(drive);
    }
    ShowBurnStatus(chosen_ ? QStringLiteral("Device Found") : QStringLiteral("No CD Device Found"));
    return chosen_;
}

// One device of the scan: the first suitable writer wins, later ones are not opened.
bool TCDWrite::probeDevice(const TDiscDriveInfo& drive) {
    // After the first suitable writer, later drives of the same scan return at once, unopened.
    if (chosen_)
        return false;
    TBurnFailure failure;
    // A drive that cannot be grabbed is reported and skipped; the scan goes on to the next.
    if (!burner_->Grab(drive.Address, failure)) {
        ShowBurnStatus(FailureText(QStringLiteral("StarBurn_CdvdBurnerGrabber_Create() failed"), failure));
        return false;
    }
    // A CD search takes a drive that writes CD-R or CD-RW; a drive that does not suit is released
    // so only the chosen one stays grabbed.
    const bool suitable = dvdWanted_ ? drive.WritesDvdR : (drive.WritesCdR || drive.WritesCdRw);
    if (suitable) {
        chosen_ = true;
        writer_ = drive;
    } else {
        burner_->Release(false);
    }
    const QStringList lines{
        QStringLiteral("Found CD/DVD device \"%1\" \"%2\" \"%3\"")
            .arg(drive.Vendor, drive.Product, drive.Revision),
        QStringLiteral("With %1 UCHAR(s) of cache").arg(drive.BufferBytes),
        QStringLiteral("Reads: CD-R: %1, CD-RW: %2, DVD-ROM: %3, DVD-R: %4, DVD-RAM: %5")
            .arg(yesNo(drive.ReadsCdR), yesNo(drive.ReadsCdRw), yesNo(drive.ReadsDvdRom),
                 yesNo(drive.ReadsDvdR), yesNo(drive.ReadsDvdRam)),
        QStringLiteral("Writes: Test mode: %1, CD-R: %2, CD-RW: %3, DVD-R: %4, DVD-RAM: %5")
            .arg(yesNo(drive.WritesTestMode), yesNo(drive.WritesCdR), yesNo(drive.WritesCdRw),
                 yesNo(drive.WritesDvdR), yesNo(drive.WritesDvdRam)),
    };
    // The drive's details are shown for every grabbed drive, suitable or not, as one status whose
    // lines break at "\r".
    ShowBurnStatus(lines.join(QLatin1Char('\r')));
    return chosen_;
}

// The library's mode bits are turned into the program's mode set; with no writer chosen the set is
// empty.
unsigned TCDWrite::GetWriteModes() {
    if (!chosen_)
        return 0;
    const unsigned modes = burner_->WriteModes();
    unsigned set = 0;
    if (modes & wmTrackAtOnce)
        set |= wmsTrackAtOnce;
    if (modes & wmSessionAtOnce)
        set |= wmsSessionAtOnce;
    if (modes & wmDiscAtOnce)
        set |= wmsDiscAtOnce;
    return set;
}

bool TCDWrite::GetTestWriteSupport() {
    // Test support comes from the scan's record of the chosen drive, not from a new query.
    return chosen_ && writer_.WritesTestMode;
}

void TCDWrite::EjectDisc() {
    if (chosen_)
        burner_->Eject();
}

bool TCDWrite::BurnerUnitReady() {
    // The status is cleared again after the test, whatever its result.
    ShowBurnStatus(QStringLiteral("Testing unit ready..."));
    TBurnFailure failure;
    const bool ready = chosen_ && burner_->TestUnitReady(failure);
    ShowBurnStatus(QString());
    return ready;
}

// ---- Disc check ----

void TCDWrite::discStatusError(const TBurnFailure& failure) {
    // The library's text is cut to 1024 characters before it is shown.
    ErrorBox(QStringLiteral("Error"),
             QStringLiteral("An error occurred when trying to find the status of the disc:\r") +
                 failure.Text.left(1024));
}

// The order matters: no writer or no disc fails first, a test on a disc that cannot test fails
// even when it is blank, then a blank disc passes, a disc that cannot be erased fails, and only an
// erasable one is offered for erasing, with No as the default.
bool TCDWrite::CheckDiscForBurn(bool testBurn) {
    TBurnFailure failure;
    if (!chosen_)
        failure.Text = QStringLiteral("No drive has been chosen");
    TDiscInformation disc;
    if (!chosen_ || !burner_->ReadDisc(disc, failure) || disc.Status == TDiscStatus::Missing) {
        discStatusError(failure);
        return false;
    }
    const QString refused = noTestBurnName(disc.ProfileNumber);
    if (testBurn && !refused.isEmpty()) {
        ErrorBox(QStringLiteral("Disc Does Not Support Test Burn"),
                 QStringLiteral("Test burn is not supported for ") + refused +
                     QStringLiteral(".\rChange discs or cancel."));
        return false;
    }
    if (disc.Status == TDiscStatus::Blank)
        return true;
    if (!disc.Erasable) {
        ErrorBox(
            QStringLiteral("Disc Not Empty"),
            QStringLiteral("The disc has data on it.\rPlease use an empty or eraseable disc, or cancel."));
        return false;
    }
    // Inside a burn job this box goes to the report's Ask with the EraseDisc tag.
    if (MessageDlg(QStringLiteral("Disc Not Empty"),
                   QStringLiteral("The disc has data on it.\rWould you like to erase and overwrite it?"),
                   mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
        return false;
    // The erase is polled like a write but reports percentages as event 11; EndOperation gives its
    // result.
    if (!burner_->StartErase(failure) || !waitForDrive(false) || !burner_->EndOperation(failure)) {
        discStatusError(failure);
        return false;
    }
    return true;
}

// ---- Progress ----

void TCDWrite::BurnProgressCallback(int event, std::int64_t special1, std::int64_t special2,
                                    const QString& name) {
    // Each event builds at most one text, shown once at the end; an event that builds none, such
    // as an unchanged percentage or an unknown event, shows an empty text, which clears the
    // status.
    QString text;
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    switch (event) {
    case 0:
        text = QStringLiteral("Adding name ") + quoted + QStringLiteral(", tree node(s) ") +
               QString::number(treeNodeCount_);
        // The count goes up for each name added and down for each removed.
        ++treeNodeCount_;
        break;
    case 1:
        ShowBurnStatus(QStringLiteral("Removing name ") + quoted + QStringLiteral(", tree node(s) ") +
                       QString::number(treeNodeCount_));
        --treeNodeCount_;
        break;
    case 2:
        text = QStringLiteral("Ignoring name ") + quoted + QStringLiteral(", tree node(s) ") +
               QString::number(treeNodeCount_);
        break;
    case 4:
        text = QStringLiteral("Beginning target file analysis");
        break;
    case 5:
        text = QStringLiteral("Target file size in UCHARs %1, LBs %2").arg(special1).arg(special2) +
               QStringLiteral(" End target file analysis");
        break;
    case 6:
        text = QStringLiteral("Beginning wait for cache full...") +
               QStringLiteral("Waiting for cache full not more then %1 ms... ").arg(special1);
        break;
    case 7:
        text = QStringLiteral("Ok! Ended wait for full cache");
        break;
    case 8:
        text = QStringLiteral("Beginning cache synchronization...");
        break;
    case 9:
        text = QStringLiteral("Ended cache synchronization");
        break;
    case 11:
        // A zero total is skipped so that it is never divided by.
        if (special1 != 0) {
            const std::int64_t percent = special2 * 100 / special1;
            if (percent != lastEvent11Percent_) {
                text = QString::number(percent) + QLatin1Char('%');
                lastEvent11Percent_ = percent;
            }
        }
        break;
    case 12:
        if (special1 != 0) {
            // Example: total 700, done 350 gives 50, shown as "Writing track... 50%" with the bar
            // at 50; a repeat of 50 shows nothing new.
            const std::int64_t percent = special2 * 100 / special1;
            if (percent != lastWritePercent_) {
                text = QStringLiteral("Writing track... ") + QString::number(percent) + QLatin1Char('%');
                lastWritePercent_ = percent;
                ShowBurnProgress(int(percent));
            }
        }
        break;
    case 13: {
        const auto size = std::uint32_t(special1);
        const auto free = std::uint32_t(special2);
        if (size != 0) {
            // Computed in 64 bits so free times 100 cannot overflow; size 1000, free 250 gives 75%
            // full and the bar at 75.
            const std::uint32_t full = 100 - std::uint32_t(std::uint64_t(free) * 100 / size);
            text = QStringLiteral("[ Buffer full: %1%, %2 free from %3 ] ").arg(full).arg(free).arg(size);
            ShowBurnProgress(int(full));
        }
        break;
    }
    case 14:
        text = QStringLiteral("Processing track %1 from %2, completed: ").arg(special1).arg(special2);
        break;
    case 15:
    case 17:
        text = QStringLiteral("Ok!");
        break;
    case 16:
        text = QStringLiteral("Processing split section %1 from %2, completed: ").arg(special1).arg(special2);
        break;
    case 21:
        text = QStringLiteral("Beginning DVD-Plus RW formatting");
        break;
    case 22:
        text = QStringLiteral("Ending DVD-Plus RW formatting");
        break;
    default:
        break;
    }
    ShowBurnStatus(text);
}

// Polls the running write or erase every 20 ms until the drive is idle, turning what it reports
// into progress events. The window keeps painting; user input waits. The texts change only with
// the percentage, so polling often costs little, and the end of a write into an image file,
// which may take less than a second, is seen at once.
bool TCDWrite::waitForDrive(bool writing) {
    // started gives event 14 once at the first writing poll; syncing gives event 8 once when the
    // drive stays busy after writing, and event 9 after the loop.
    bool started = false;
    bool syncing = false;
    std::int64_t lastPercent = -1;
    for (;;) {
        // The cancel request is checked on each poll, so a Stop from a callback takes effect
        // within one pass.
        if (cancelRequested_)
            burner_->Cancel();
        const TBurnProgress progress = burner_->Poll();
        if (!progress.Busy)
            break;
        if (writing && progress.Writing) {
            if (!started) {
                BurnProgressCallback(14, std::max(1, progress.Track), std::max(1, progress.Tracks));
                started = true;
            }
            const std::int64_t percent =
                progress.TotalBytes > 0 ? progress.DoneBytes * 100 / progress.TotalBytes : 0;
            if (percent != lastPercent) {
                BurnProgressCallback(12, progress.TotalBytes, progress.DoneBytes);
                lastPercent = percent;
            }
        } else if (writing && started && !syncing) {
            BurnProgressCallback(8, 0, 0);
            syncing = true;
        } else if (!writing && progress.TotalBytes > 0) {
            const std::int64_t percent = progress.DoneBytes * 100 / progress.TotalBytes;
            if (percent != lastPercent) {
                BurnProgressCallback(11, progress.TotalBytes, progress.DoneBytes);
                lastPercent = percent;
            }
        }
        // Timers and painting run during the pause while user input waits, so the window stays
        // drawn but cannot be used mid-burn.
        QEventLoop pause;
        QTimer::singleShot(kDrivePollMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (writing && syncing)
        BurnProgressCallback(9, 0, 0);
    return true;
}

bool TCDWrite::waitForWrite(TBurnFailure& failure) {
    // The write's result is EndOperation's, read after the drive goes idle.
    waitForDrive(true);
    return burner_->EndOperation(failure);
}

void TCDWrite::CancelBurn() {
    // Only a flag; beginBurn clears it at each burn's start, so a request made earlier does not
    // carry into the next burn.
    cancelRequested_ = true;
}

// ---- What a burn writes ----

QStringList TCDWrite::ImageFiles(const QString& driveAddress, bool videoCd) {
    // Only "stdio:" addresses name a file; "stdio:out.iso" gives out.iso as an absolute path, and
    // a video CD gives its track and cue files instead.
    if (!driveAddress.startsWith(QLatin1String("stdio:")))
        return {};
    const QString path = QFileInfo(driveAddress.mid(6)).absoluteFilePath();
    if (!videoCd)
        return {path};
    const TVideoCdImage image = VideoCdImageFiles(path);
    return {image.Track, image.Cue};
}

QString TCDWrite::ImageTargetRefusal(const QString& driveAddress, const QString& burned,
                                     const QList<TKeptFiles>& kept, bool videoCd) {
    // The gate is given the burned folder, the kept files and each image file; Check returns an
    // empty text when the write is allowed.
    TWriteGate gate;
    gate.Burn(burned);
    gate.Keep(kept);
    for (const QString& file : ImageFiles(driveAddress, videoCd))
        gate.Write(file);
    return gate.Check();
}

// ---- Data disc ----

void TCDWrite::beginBurn() {
    cancelRequested_ = false;
    ShowBurnProgress(0);
}

QString TCDWrite::yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TCDWrite::trackText(const TDiscInformation& disc) {
    const bool blank = disc.Status == TDiscStatus::Blank;
    const bool nwaValid = blank || disc.Status == TDiscStatus::Appendable;
    return QStringLiteral("Track Blank: %1, NWA valid: %2, free LBs %3, NWA %4, track number %5")
        .arg(yesNo(blank), yesNo(nwaValid))
        .arg(disc.FreeBytes / 2048)
        .arg(disc.NextWritable)
        .arg(disc.Sessions + 1);
}

QString TCDWrite::discText(const TDiscInformation& disc) {
    return QStringLiteral("Disc erasable: %1, Disc status: 0x%2, Last session status: 0x%3, Disc type: %4")
        .arg(yesNo(disc.Erasable))
        .arg(discStatusCode(disc.Status), 2, 16, QLatin1Char('0'))
        .arg(lastSessionCode(disc.Status), 2, 16, QLatin1Char('0'))
        .arg(disc.ProfileNumber);
}

bool TCDWrite::BurnDataDisc(const QString& folder, const QString& volumeLabel, int writeMode,
                            bool testWrite) {
    // The gate's refusal stops the burn before the library is touched, so nothing is written.
    if (const QString refusal = ImageTargetRefusal(folder); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    // A termination signal cancels the write as the burner's own cancel does.
    const TRunningJob running([this] { burner_->Cancel(); });
    const TBusyCursor busy;
    beginBurn();
    const TBurnSteps steps;
    const bool burned = steps.Run([&] {
        TBurnFailure failure;
        // No writer or a missing folder stops the run before the tree is built.
        if (!chosen_) {
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No drive has been chosen")};
            steps.Require(false, "Failed to create Joliet file tree", failure);
        }
        if (!QFileInfo(folder).isDir()) {
            failure = TBurnFailure{TBurnCode::InvalidParameter, 0,
                                   QStringLiteral("The folder %1 does not exist").arg(folder)};
            steps.Require(false, "Failed to create Joliet file tree", failure);
        }
        steps.Require(burner_->CreateTree(folder, failure), "StarBurn_ISO9660FileTree_Add() failed", failure);
        setLabelText(QStringLiteral("%1 MBs of cache will be used during burn process").arg(160));
        setLabelText(QStringLiteral("Checking device capabilities..."));
        setLabelText(QStringLiteral("Testing unit ready... "));
        steps.Require(burner_->TestUnitReady(failure),
                      "CD Drive is Not Ready\rStarBurn_CdvdBurnerGrabber_TestUnitReady() failed", failure);
        setLabelText(QStringLiteral("Getting BUP (Buffer Underrun Protection) support... "));
        const bool underrun = burner_->UnderrunProtection();
        setLabelText(QStringLiteral("BUP (Buffer Underrun Protection) Enabled: %1, Supported: %2")
                         .arg(yesNo(underrun), yesNo(underrun)));
        ShowBurnStatus(QStringLiteral("Setting maximum supported CD/DVD speeds... "));
        burner_->SetMaximumSpeeds();
        ShowBurnStatus(QStringLiteral("Getting current CD/DVD speeds... "));
        int currentSpeed = 0;
        int maximumSpeed = 0;
        burner_->Speeds(currentSpeed, maximumSpeed);
        ShowBurnStatus(
            QStringLiteral("Current write speed %1 KBps (%2 maximum)").arg(currentSpeed).arg(maximumSpeed));
        ShowBurnStatus(QStringLiteral("Getting track information... "));
        TDiscInformation disc;
        steps.Require(burner_->ReadDisc(disc, failure),
                      "StarBurn_CdvdBurnerGrabber_GetTrackInformation() failed", failure);
        ShowBurnStatus(trackText(disc));
        ShowBurnStatus(QStringLiteral("Getting disc information... "));
        ShowBurnStatus(discText(disc));
        ShowBurnStatus(QStringLiteral("Building ISO image... "));
        steps.Require(burner_->BuildImage(disc.NextWritable, volumeLabel, QString::fromUtf8(kPublisherId),
                                          QString::fromUtf8(kApplicationId), failure),
                      "StarBurn_ISO9660FileTree_BuildImage() failed", failure);
        BurnProgressCallback(4, 0, 0);
        // Logical blocks are the image's bytes over 2048; 4,194,304 bytes give 2048 LBs.
        BurnProgressCallback(5, burner_->ImageBytes(), burner_->ImageBytes() / 2048);
        ShowBurnStatus(QStringLiteral("Sending OPC (Optimum Power Calibration)... "));
        ShowBurnStatus(QStringLiteral("Writing to the CD/DVD disc... "));
        setLabelText(QStringLiteral("Enabling BUP (Buffer Underrun Protection)..."));
        // Starting at 0 means the first event 12 at 0% shows nothing; the first change, to 1%, is
        // the first text.
        lastWritePercent_ = 0;

        // Disc at once and session at once both write the whole session in one go; the modes
        // differ in whether the drive offers them (GetWriteModes).
        TWriteMode mode = TWriteMode::SessionAtOnce;
        // Mode 2 is disc at once, 0 track at once, and 1 or any other value session at once.
        if (writeMode == 2)
            mode = TWriteMode::DiscAtOnce;
        else if (writeMode == 0)
            mode = TWriteMode::TrackAtOnce;
        steps.Require(burner_->StartWrite(mode, testWrite, failure), "Burn failed", failure);
        steps.Require(waitForWrite(failure), "Burn failed", failure);
        BurnProgressCallback(15, 0, 0);
        // Only a real track-at-once write closes its session; a test write leaves the disc as it
        // was.
        if (writeMode == 0 && !testWrite) {
            ShowBurnStatus(QStringLiteral("Closing the disc..."));
            steps.Require(burner_->CloseSession(failure), "Attempt to close the session failed", failure);
        }
        ShowBurnStatus(QStringLiteral("Ejecting the disc... "));
        EjectDisc();
    });
    // The file tree, bar and status are reset after every run, whether it burned or failed.
    burner_->DestroyTree();
    ShowBurnProgress(0);
    ShowBurnStatus(QString());
    return burned;
}
