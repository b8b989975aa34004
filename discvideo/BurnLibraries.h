#pragma once

// libburn and libisofs as the disc burner's units use them: both headers, the libraries'
// process-wide start, and the problems they queue turned into failures.
//
// libisofs needs the fixed-width types first. libburn declares itself inside namespace burn in
// C++, so its burn_source is burn::burn_source; libisofs defines the same record globally. The two
// are one layout by design (libisofs makes sources for libburn), so one is cast to the other.
//
// Private to discvideo/: the burner, its read-ahead stream and its image-file writer.

#include "discvideo/DiscBurner.h"

#include <QString>

#include <cstdint>
#include <mutex>

#include <libisofs/libisofs.h>

#include <libburn/libburn.h>

namespace lvburn {

// Both libraries keep process-wide state. They are started by the first burner and stay started
// until the process ends: libburn's write thread goes on tidying up for a moment after the drive
// reports idle, and a library shut down and started again under it crashes that thread.
class TLibraries {
public:
    static TLibraries& instance() {
        static TLibraries libraries;
        return libraries;
    }

    // Starts both libraries once for the process; later calls only say they run. False with
    // error set when they do not start.
    bool start(QString& error);

    // libburn scans for drives once at a time for the whole process, on a thread of its own that
    // writes its results where the scan's starter asked. They are kept here, in memory that
    // outlives any burner, so that a scan given up on may still end safely; the next scan takes
    // them.
    struct TScan {
        std::mutex Mutex;
        burn::burn_drive_info* Infos = nullptr; // guarded by Mutex, like the rest
        unsigned int Count = 0;
        bool Running = false; // started and not yet seen to end
    };
    TScan& scan() { return scan_; }

private:
    TLibraries() = default;
    ~TLibraries();

    std::mutex mutex_;
    bool started_ = false; // guarded by mutex_
    TScan scan_;
};

// The most recent queued problem of libburn (the most recent one with the system's reason when
// there is one), as a failure; fallback when none is queued.
// libraryCode, when given, receives libburn's own number of that problem (0 when none).
TBurnFailure burnFailure(const QString& fallback, TBurnCode code = TBurnCode::NotPerformed,
                         int* libraryCode = nullptr);

// libburn's number of "A drive operation is still going on": a write or erase asked for while the
// library's thread of the one before has not let go of the drive yet.
constexpr int kLibburnDriveBusy = 0x00020102;

// A libisofs result as a failure, with the queued message when there is one.
TBurnFailure isoFailure(int result, const QString& path = QString());

// Drops every problem the two libraries have queued.
void drainMessages();

} // namespace lvburn
