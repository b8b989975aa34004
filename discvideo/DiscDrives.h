#pragma once

// The drives of the libburn burner: the scan for optical drives (or the one drive a setting
// names), taking a drive and letting it go, and what the taken drive tells of itself and of the
// disc in it.
//
// libburn scans for drives once at a time for the whole process, on a thread of its own, into the
// process's scan record (TLibraries::TScan). A scan that does not end by the deadline fails; it
// runs on, and the next scan or grab takes its results.
//
// Private to discvideo/: the libburn burner holds one, and its write (DiscWrite.h) runs on the
// drive taken. Threads: the burner's thread. The burner lets a drive go only once the library is
// done with it; a drive the library's thread still holds is forgotten instead (Abandon).

#include "discvideo/BurnLibraries.h"

#include <QString>

#include <chrono>
#include <utility>
#include <vector>

namespace lvburn {

using TClock = std::chrono::steady_clock;

// Whether address names a disc image file ("stdio:PATH") rather than a device.
bool isFileAddress(const QString& address);
// The path of a file address.
QString filePathOf(const QString& address);
// A deadline as the failures tell it, in seconds.
QString secondsText(std::chrono::milliseconds duration);

// Takes the results of a scan of ours that ran on past its deadline, when it has ended meanwhile:
// libburn starts no write or erase while a scan runs.
void takeEndedScan();

class TDiscDrives {
public:
    // address: the setting naming the drive, empty to scan for optical drives. scanDeadline: how
    // long a scan, or a grab waiting for a scan, may take.
    TDiscDrives(QString address, std::chrono::milliseconds scanDeadline)
        : address_(std::move(address)), scanDeadline_(scanDeadline) {}

    // The drive of the address set, taken now, when there is one; else every optical drive the
    // scan finds. None may be taken before (Release first).
    std::vector<TDiscDriveInfo> Scan(TBurnFailure& failure);
    // Takes the drive of that address. None may be taken before (Release first).
    bool Grab(const QString& address, TBurnFailure& failure);
    // Takes the drive of the address taken last again when it was let go of (an eject); fails
    // when none was ever taken.
    bool EnsureGrabbed(TBurnFailure& failure);
    // Lets the drive taken go, ejecting its disc when asked (never for an image file). The
    // library must be done with it. Nothing when none is taken.
    void Release(bool eject);
    // Forgets the drive taken without letting it go: the library's thread still holds it. A
    // later grab starts afresh.
    void Abandon() { infos_ = nullptr; }

    bool Grabbed() const { return infos_ != nullptr; }
    // The drive taken; only while Grabbed.
    burn::burn_drive* Drive() const { return infos_[0].drive; }
    // The address of the drive taken last (kept after Release for taking it again).
    const QString& Address() const { return grabbed_; }

    // Calls on the drive taken; each fails with a failure (or tells nothing) when there is none.
    bool TestUnitReady(TBurnFailure& failure);
    bool ReadDisc(TDiscInformation& info, TBurnFailure& failure);
    unsigned WriteModes() const;
    bool UnderrunProtection() const;
    void Speeds(int& currentWrite, int& maximumWrite) const;
    void SetMaximumSpeeds();

private:
    TBurnFailure scanTimeout() const;

    const QString address_;
    const std::chrono::milliseconds scanDeadline_;
    burn::burn_drive_info* infos_ = nullptr; // the grabbed drive (one element), or null
    QString grabbed_;                        // its address, kept for grabbing again after an eject
};

} // namespace lvburn
