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

private:
    TLibraries() = default;
    ~TLibraries();

    std::mutex mutex_;
    bool started_ = false; // guarded by mutex_
};

// The most recent queued problem of libburn, as a failure; fallback when none is queued.
TBurnFailure burnFailure(const QString& fallback, int code = 17);

// A libisofs result as a failure, with the queued message when there is one.
TBurnFailure isoFailure(int result, const QString& path = QString());

// Drops every problem the two libraries have queued.
void drainMessages();

} // namespace lvburn
