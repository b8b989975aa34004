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
#include <vector>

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

    // libburn's messages go into one queue for the whole process; they are taken from it here
    // alone. The problems (SORRY and worse) are kept for burnFailure; the library's reports that
    // a write thread of its has ended are counted (below).
    struct TProblem {
        int Code = 0;
        int SystemError = 0;
        QString Text;
    };
    // Takes every message queued now.
    void collectMessages();
    // The problems kept since the last call, oldest first; they are no longer kept.
    std::vector<TProblem> takeProblems();
    // Whether a problem with libburn's number code is kept (messages collected first); the
    // problems stay kept.
    bool hasProblem(int code);

    // The end of libburn's write threads. The drive reports idle before the write's thread is
    // done when the write fails: the thread goes on for half a second (it waits, reports the
    // failure, sets the drive's state and frees its buffers and its own reference to the write's
    // options), and nothing of the write may be freed, nor the drive let go of, before. The
    // thread's last report, that it has ended, tells its end. That report does not tell which
    // drive's thread ended, so libburn writes one at a time in this process: a write starts only
    // once every write before it has reported its end.
    //
    // Whether every write thread started has reported its end (messages collected first).
    bool writesEnded();
    // A write is being started: its thread's end is to come. Undone when the start was refused
    // (no thread came).
    void writeStarting();
    void writeRefused();

private:
    TLibraries() = default;
    ~TLibraries();

    std::mutex mutex_;
    bool started_ = false; // guarded by mutex_
    TScan scan_;
    std::mutex messagesMutex_;
    std::vector<TProblem> problems_; // guarded by messagesMutex_, like the count
    int writesRunning_ = 0;          // write threads started and not yet reported ended
};

// The most recent queued problem of libburn (the most recent one with the system's reason when
// there is one), as a failure; fallback when none is queued.
// libraryCode, when given, receives libburn's own number of that problem (0 when none).
TBurnFailure burnFailure(const QString& fallback, TBurnCode code = TBurnCode::NotPerformed,
                         int* libraryCode = nullptr);

// libburn's number of "A drive operation is still going on": a write or erase asked for while the
// library's thread of the one before has not let go of the drive yet.
constexpr int kLibburnDriveBusy = 0x00020102;
// libburn's number of "Write thread on drive N ended", its write thread's last report.
constexpr int kLibburnWriteThreadEnded = 0x00020178;

// A libisofs result as a failure, with the queued message when there is one.
TBurnFailure isoFailure(int result, const QString& path = QString());

// Drops every problem the two libraries have queued.
void drainMessages();

} // namespace lvburn
