// Scanning for drives, taking one and asking it about itself and its disc, over libburn.

#include "discvideo/DiscDrives.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

using namespace burn;

namespace lvburn {
namespace {

enum class TScanEnd { Done, Failed, Running };

// Waits for the process's drive scan (started now when none runs) to end, at most until
// deadline. A scan that runs on keeps its results in the process's scan record, where the
// library writes them whenever it ends; the next scan takes them.
TScanEnd waitForScan(TLibraries::TScan& scan, TClock::time_point deadline) {
    // Polls the library's scan every 10 ms: burn_drive_scan gives 0 while the scan still runs, a
    // positive number once it has ended with its results in scan.Infos and scan.Count, and a
    // negative one when it failed. Given a deadline of now, as takeEndedScan passes, it looks
    // exactly once and never sleeps.
    for (;;) {
        const int scanned = burn_drive_scan(&scan.Infos, &scan.Count);
        // Kept on each pass so that a scan left running past its deadline is known to later
        // callers, which must wait for it or take its results before grabbing.
        scan.Running = scanned == 0;
        if (scanned < 0)
            return TScanEnd::Failed;
        if (scanned > 0)
            return TScanEnd::Done;
        if (TClock::now() >= deadline)
            return TScanEnd::Running;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Drives are grabbed one at a time later; the scan must not keep the others locked.
void forgetScan(TLibraries::TScan& scan) {
    // Each drive is forgotten rather than released, then the array freed; clearing Infos and Count
    // makes a second call do nothing.
    for (unsigned int i = 0; i < scan.Count; ++i)
        burn_drive_info_forget(&scan.Infos[i], 0);
    if (scan.Infos)
        burn_drive_info_free(scan.Infos);
    scan.Infos = nullptr;
    scan.Count = 0;
}

// Copies what the scan tells into our own strings, trimmed of surrounding blanks. An image file
// reports every read and write ability, whatever the library says of it.
TDiscDriveInfo infoOf(const burn_drive_info& info, const QString& address) {
    TDiscDriveInfo drive;
    drive.Address = address;
    drive.Vendor = QString::fromLatin1(info.vendor).trimmed();
    drive.Product = QString::fromLatin1(info.product).trimmed();
    drive.Revision = QString::fromLatin1(info.revision).trimmed();
    drive.BufferBytes = info.buffer_size;
    drive.IsFile = isFileAddress(address);
    if (drive.IsFile) {
        // An image file takes whatever a disc would, and can pretend to write.
        drive.ReadsCdR = drive.ReadsCdRw = drive.ReadsDvdRom = drive.ReadsDvdR = drive.ReadsDvdRam = true;
        drive.WritesTestMode = drive.WritesCdR = drive.WritesCdRw = drive.WritesDvdR = drive.WritesDvdRam =
            true;
        return drive;
    }
    drive.ReadsCdR = info.read_cdr;
    drive.ReadsCdRw = info.read_cdrw;
    drive.ReadsDvdRom = info.read_dvdrom;
    drive.ReadsDvdR = info.read_dvdr;
    drive.ReadsDvdRam = info.read_dvdram;
    drive.WritesTestMode = info.write_simulate;
    drive.WritesCdR = info.write_cdr;
    drive.WritesCdRw = info.write_cdrw;
    drive.WritesDvdR = info.write_dvdr;
    drive.WritesDvdRam = info.write_dvdram;
    return drive;
}

} // namespace

bool isFileAddress(const QString& address) {
    return address.startsWith(QLatin1String("stdio:"));
}

QString filePathOf(const QString& address) {
    // Only for a file address: "stdio:" is six characters, so "stdio:/tmp/a.iso" gives
    // "/tmp/a.iso".
    return address.mid(6);
}

QString secondsText(std::chrono::milliseconds duration) {
    // Three significant digits: 30000 ms gives "30", 1500 ms "1.5".
    return QString::number(double(duration.count()) / 1000.0, 'g', 3);
}

// The deadline is now, so this only checks whether the scan has ended; its results are dropped,
// not reported, which frees the library for a write or erase.
void takeEndedScan() {
    TLibraries::TScan& scan = TLibraries::instance().scan();
    const std::lock_guard lock(scan.Mutex);
    if (scan.Running && waitForScan(scan, TClock::now()) == TScanEnd::Done)
        forgetScan(scan);
}

// With an address set there is no scan: that one drive is grabbed and reported, and it stays
// grabbed afterwards.
std::vector<TDiscDriveInfo> TDiscDrives::Scan(TBurnFailure& failure) {
    std::vector<TDiscDriveInfo> drives;
    if (!address_.isEmpty()) {
        if (Grab(address_, failure))
            drives.push_back(infoOf(infos_[0], address_));
        return drives;
    }
    TLibraries::TScan& scan = TLibraries::instance().scan();
    const std::lock_guard lock(scan.Mutex);
    // The scan mutex is held for the whole wait, so a Grab on another burner waits behind it.
    switch (waitForScan(scan, TClock::now() + scanDeadline_)) {
    case TScanEnd::Failed:
        failure = burnFailure(QStringLiteral("The drive scan failed"));
        return drives;
    case TScanEnd::Running:
        failure = scanTimeout();
        return drives;
    case TScanEnd::Done:
        break;
    }
    for (unsigned int i = 0; i < scan.Count; ++i) {
        // A drive whose address cannot be read is left out of the list instead of failing the
        // scan.
        char address[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_d_get_adr(scan.Infos[i].drive, address) > 0)
            drives.push_back(infoOf(scan.Infos[i], QString::fromLocal8Bit(address)));
    }
    // Forgotten only after every entry has been copied by infoOf, which reads scan.Infos.
    forgetScan(scan);
    return drives;
}

bool TDiscDrives::Grab(const QString& address, TBurnFailure& failure) {
    // libburn's scan thread fills the library's list of drives, where a drive taken
    // meanwhile would go as well, unguarded: a scan given up on is waited for first.
    TLibraries::TScan& scan = TLibraries::instance().scan();
    const std::lock_guard lock(scan.Mutex);
    // A failed scan left pending does not stop the grab; only one still running past the deadline
    // does.
    if (scan.Running) {
        switch (waitForScan(scan, TClock::now() + scanDeadline_)) {
        case TScanEnd::Running:
            failure = scanTimeout();
            return false;
        case TScanEnd::Done:
            forgetScan(scan);
            break;
        case TScanEnd::Failed:
            break;
        }
    }
    QByteArray raw = address.toLocal8Bit();
    if (!isFileAddress(address)) {
        // A link such as /dev/cdrom leads to the device the library knows.
        char converted[BURN_DRIVE_ADR_LEN] = {};
        // When the conversion fails, the address is tried as given.
        if (burn_drive_convert_fs_adr(raw.data(), converted) > 0)
            raw = QByteArray(converted);
    }
    burn_drive_info* infos = nullptr;
    // The library may hand back an info array even when the grab fails, so it is freed here too.
    if (burn_drive_scan_and_grab(&infos, raw.data(), 1) <= 0) {
        failure = burnFailure(QStringLiteral("The drive %1 could not be opened").arg(address));
        if (infos)
            burn_drive_info_free(infos);
        return false;
    }
    // Held from here until Release or Abandon; Grabbed, Drive and every drive query read
    // infos_[0].
    infos_ = infos;
    grabbed_ = address;
    return true;
}

// grabbed_ survives Release, so after an eject the same drive is taken again without a new choice.
bool TDiscDrives::EnsureGrabbed(TBurnFailure& failure) {
    if (infos_)
        return true;
    if (grabbed_.isEmpty()) {
        failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No drive has been chosen")};
        return false;
    }
    return Grab(grabbed_, failure);
}

void TDiscDrives::Release(bool eject) {
    if (!infos_)
        return;
    // An image file is never ejected, whatever the caller asks.
    burn_drive_release(infos_[0].drive, eject && !isFileAddress(grabbed_) ? 1 : 0);
    // Forgotten as well: libburn scans for drives only while it knows of none.
    burn_drive_info_forget(&infos_[0], 0);
    burn_drive_info_free(infos_);
    infos_ = nullptr;
}

bool TDiscDrives::TestUnitReady(TBurnFailure& failure) {
    if (!EnsureGrabbed(failure))
        return false;
    const burn_disc_status status = burn_disc_get_status(Drive());
    // Only an empty or not yet ready drive fails; a blank, full or unsuitable disc counts as
    // loaded.
    if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) {
        failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), TBurnCode::InvalidState);
        return false;
    }
    return true;
}

bool TDiscDrives::ReadDisc(TDiscInformation& info, TBurnFailure& failure) {
    // Reset first, so any failure leaves Status at Missing and every number at 0.
    info = TDiscInformation();
    if (!EnsureGrabbed(failure))
        return false;
    switch (burn_disc_get_status(Drive())) {
    case BURN_DISC_BLANK:
        info.Status = TDiscStatus::Blank;
        break;
    case BURN_DISC_APPENDABLE:
        info.Status = TDiscStatus::Appendable;
        break;
    case BURN_DISC_FULL:
        info.Status = TDiscStatus::Full;
        break;
    case BURN_DISC_UNSUITABLE:
        info.Status = TDiscStatus::Unsuitable;
        break;
    // Empty, unready and any status not listed above all count as no disc.
    default:
        info.Status = TDiscStatus::Missing;
        failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), TBurnCode::InvalidState);
        return false;
    }
    info.Erasable = burn_disc_erasable(Drive()) != 0;
    int profile = 0;
    char name[80] = {};
    // When the library cannot name the profile, ProfileNumber stays 0 and ProfileName empty.
    if (burn_disc_get_profile(Drive(), &profile, name) > 0) {
        info.ProfileNumber = profile;
        info.ProfileName = QString::fromLatin1(name);
    }
    int sessions = 0;
    // Sessions stays 0 when the drive gives no disc object.
    if (burn_disc* disc = burn_drive_get_disc(Drive())) {
        burn_disc_get_sessions(disc, &sessions);
        burn_disc_free(disc);
    }
    info.Sessions = sessions;
    // The next writable block and the free space are asked only of a disc that can still take
    // data; a full or unsuitable disc keeps 0 for both.
    if (info.Status == TDiscStatus::Blank || info.Status == TDiscStatus::Appendable) {
        burn_write_opts* options = burn_write_opts_new(Drive());
        int lba = 0;
        int nwa = 0;
        if (options && burn_disc_track_lba_nwa(Drive(), options, 0, &lba, &nwa) > 0)
            info.NextWritable = nwa;
        if (options)
            info.FreeBytes = burn_disc_available_space(Drive(), options);
        burn_write_opts_free(options);
    }
    return true;
}

unsigned TDiscDrives::WriteModes() const {
    if (!infos_)
        return 0;
    unsigned modes = 0;
    // Track at once needs mode 1 data blocks; the session at once block type offers both session
    // and disc at once.
    if (infos_[0].tao_block_types & BURN_BLOCK_MODE1)
        modes |= wmTrackAtOnce;
    // libburn writes a session or a whole disc in one go the same way.
    if (infos_[0].sao_block_types & BURN_BLOCK_SAO)
        modes |= wmSessionAtOnce | wmDiscAtOnce;
    return modes;
}

bool TDiscDrives::UnderrunProtection() const {
    // True only when the drive's role is 1, which libburn gives a real optical drive, so an image
    // file or a drive not grabbed reports none.
    return infos_ && burn_drive_get_drive_role(Drive()) == 1;
}

void TDiscDrives::Speeds(int& currentWrite, int& maximumWrite) const {
    currentWrite = 0;
    maximumWrite = 0;
    if (!infos_)
        return;
    // The library gives one speed here, so it is reported as both the current and the highest.
    maximumWrite = burn_drive_get_write_speed(Drive());
    currentWrite = maximumWrite;
}

void TDiscDrives::SetMaximumSpeeds() {
    // Zero for both read and write speed asks libburn for the drive's highest.
    if (infos_)
        burn_drive_set_speed(Drive(), 0, 0);
}

// Reported as a busy device with ETIMEDOUT; a 60000 ms deadline reads "within 60 seconds".
TBurnFailure TDiscDrives::scanTimeout() const {
    return TBurnFailure{
        TBurnCode::ScsiDeviceBusy, ETIMEDOUT,
        QStringLiteral("The drive scan did not end within %1 seconds: a drive does not answer")
            .arg(secondsText(scanDeadline_))};
}

} // namespace lvburn
