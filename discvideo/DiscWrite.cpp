// Writing an image onto the drive, erasing a disc, and waiting until libburn is done with either.

#include "discvideo/DiscWrite.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <sys/stat.h>

using namespace burn;

namespace lvburn {
namespace {

constexpr auto kDrivePoll = std::chrono::milliseconds(20);

} // namespace

bool TDiscWrite::StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure) {
    burn_write_opts* options = burn_write_opts_new(drive());
    if (!options) {
        failure = burnFailure(QStringLiteral("The write options could not be made"), TBurnCode::OutOfMemory);
        return false;
    }
    options_ = options;
    burn_write_opts_set_write_type(options, mode == TWriteMode::TrackAtOnce ? BURN_WRITE_TAO : BURN_WRITE_SAO,
                                   BURN_BLOCK_MODE1);
    burn_write_opts_set_simulate(options, simulate ? 1 : 0);
    burn_write_opts_set_underrun_proof(options, 1);
    burn_write_opts_set_perform_opc(options, 1);
    burn_write_opts_set_multi(options, 0);
    // A random-access file drive would otherwise pad the image to 300 kB.
    burn_write_opts_set_fillup(options, 0);

    disc_ = burn_disc_create();
    session_ = burn_session_create();
    track_ = burn_track_create();
    burn_disc_add_session(disc_, session_, BURN_POS_END);
    burn_track_define_data(track_, 0, 0, 1, BURN_MODE1);
    if (burn_track_set_source(track_, tree_.LibraryStream()) != BURN_SOURCE_OK) {
        failure = burnFailure(QStringLiteral("The image could not be handed to the drive"));
        FreeObjects();
        return false;
    }
    burn_session_add_track(session_, track_, BURN_POS_END);

    char reasons[BURN_REASONS_LEN] = {};
    if (burn_precheck_write(options, disc_, reasons, 0) <= 0) {
        failure = burnFailure(QString::fromLocal8Bit(reasons).trimmed(), TBurnCode::InvalidState);
        FreeObjects();
        return false;
    }
    startFailure_ = TBurnFailure();
    if (writesPlainFile()) {
        // A plain file (or none yet) is written around libburn, test burns included: a test
        // burn then leaves no file at all where libburn's own would leave an empty one.
        fileWriter_ = TImageFileWriter::Start(filePathOf(drives_.Address()), tree_.Stream(),
                                              tree_.HasTree() ? TImageFileWriter::TSource::IsoImage
                                                              : TImageFileWriter::TSource::PreparedFile,
                                              tree_.ImageBytes(), simulate, failure);
        if (!fileWriter_) {
            FreeObjects();
            return false;
        }
    } else if (!startOnDrive(
                   TOperation::Write, [this] { burn_disc_write(options_, disc_); }, failure)) {
        FreeObjects();
        return false;
    }
    // The library keeps a reference to the options of its own for the write, which its thread
    // drops as it ends: ours goes now, as libburn's own example does it, never at the same
    // moment as the thread's.
    burn_write_opts_free(options_);
    options_ = nullptr;
    running_ = true;
    settled_ = false;
    erasing_ = false;
    return true;
}

bool TDiscWrite::StartErase(TBurnFailure& failure) {
    if (!burn_disc_erasable(drive())) {
        failure = burnFailure(QStringLiteral("The disc cannot be erased"), TBurnCode::InvalidState);
        return false;
    }
    startFailure_ = TBurnFailure();
    if (!startOnDrive(
            TOperation::Erase, [this] { burn_disc_erase(drive(), 1); }, failure))
        return false;
    running_ = true;
    settled_ = false;
    erasing_ = true;
    return true;
}

TBurnProgress TDiscWrite::Poll() {
    TBurnProgress progress;
    if (!drives_.Grabbed() || !running_)
        return progress;
    if (fileWriter_)
        return fileProgress();
    burn_progress p{};
    const burn_drive_status status = burn_drive_get_status(drive(), &p);
    progress.Busy = !libraryDone();
    progress.Erasing = erasing_;
    progress.Writing = status == BURN_DRIVE_WRITING || status == BURN_DRIVE_WRITING_SYNC;
    progress.Track = p.track + 1;
    progress.Tracks = p.tracks;
    progress.BufferSize = p.buffer_capacity;
    progress.BufferFree = p.buffer_available;
    if (erasing_) {
        progress.TotalBytes = 0x10000;
        progress.DoneBytes = p.sector;
    } else {
        const std::int64_t imageBytes = tree_.ImageBytes();
        progress.TotalBytes = imageBytes;
        const std::int64_t done =
            p.sectors > 0 ? std::int64_t(p.sector) * 2048 : std::int64_t(p.buffered_bytes);
        progress.DoneBytes = std::clamp<std::int64_t>(done, 0, imageBytes);
    }
    return progress;
}

bool TDiscWrite::End(TBurnFailure& failure) {
    if (!drives_.Grabbed() || !running_) {
        failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No write or erase was started")};
        return false;
    }
    if (!WaitIdle(TWait::End, &failure)) {
        // Still running: the operation stays ours to wait for, its objects stay alive.
        return false;
    }
    bool good = false;
    if (fileWriter_) {
        good = fileWriter_->Finish(failure);
        fileWriter_.reset();
    } else {
        good = burn_drive_wrote_well(drive()) != 0;
        if (!good) {
            int libraryCode = 0;
            failure = burnFailure(erasing_ ? QStringLiteral("The disc could not be erased")
                                           : QStringLiteral("The write did not end well"),
                                  TBurnCode::NotPerformed, &libraryCode);
            // An operation that failed as it started told why then.
            if (libraryCode == 0 && !startFailure_.Text.isEmpty())
                failure = startFailure_;
        }
    }
    running_ = false;
    FreeObjects();
    return good;
}

void TDiscWrite::Cancel() {
    if (fileWriter_)
        fileWriter_->Cancel();
    else if (drives_.Grabbed() && running_ && !erasing_)
        burn_drive_cancel(drive());
}

bool TDiscWrite::WaitIdle(TWait how, TBurnFailure* failure) {
    if (!drives_.Grabbed() || !running_ || settled_)
        return true;
    if (fileWriter_) {
        if (how == TWait::Stop)
            fileWriter_->Cancel();
        TBurnFailure ignored;
        fileWriter_->Finish(ignored);
        settled_ = true;
        return true;
    }
    const auto doneBy = [this](TClock::time_point deadline) {
        while (!libraryDone()) {
            if (TClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kDrivePoll);
        }
        return true;
    };
    if (how == TWait::Stop && !erasing_)
        burn_drive_cancel(drive());
    if (!doneBy(TClock::now() + idleDeadline_)) {
        if (!erasing_)
            burn_drive_cancel(drive());
        if (!doneBy(TClock::now() + idleDeadline_)) {
            if (failure)
                *failure = TBurnFailure{
                    TBurnCode::ScsiDeviceBusy, ETIMEDOUT,
                    QStringLiteral("The drive %1 did not finish within %2 seconds, nor when asked to stop")
                        .arg(drives_.Address(), secondsText(2 * idleDeadline_))};
            return false;
        }
    }
    settled_ = true;
    return true;
}

void TDiscWrite::FreeObjects() {
    if (options_)
        burn_write_opts_free(options_);
    if (disc_)
        burn_disc_free(disc_);
    if (session_)
        burn_session_free(session_);
    if (track_)
        burn_track_free(track_);
    options_ = nullptr;
    disc_ = nullptr;
    session_ = nullptr;
    track_ = nullptr;
}

void TDiscWrite::Free() {
    fileWriter_.reset(); // it reads the tree's stream
    FreeObjects();
}

void TDiscWrite::Drop() {
    running_ = false;
    Free();
}

void TDiscWrite::Forget() {
    options_ = nullptr;
    disc_ = nullptr;
    session_ = nullptr;
    track_ = nullptr;
    running_ = false;
    settled_ = true;
}

// Starts a write or erase on libburn's thread. libburn refuses silently while another
// operation still holds the drive (or a drive scan runs): the drive then stays idle and
// nothing tells the failure, so the refusal is looked for in its queued messages and the
// start tried again until the idle deadline. An operation that ended at once (a quick
// failure) is the drive's to tell through End. A write starts only once every write
// of libburn's before it in this process has ended (TLibraries::writesEnded).
bool TDiscWrite::startOnDrive(TOperation operation, const std::function<void()>& start,
                              TBurnFailure& failure) {
    const TClock::time_point deadline = TClock::now() + idleDeadline_;
    TLibraries& libraries = TLibraries::instance();
    for (;;) {
        drainMessages();
        if (operation == TOperation::Write && !libraries.writesEnded()) {
            failure = TBurnFailure{TBurnCode::ScsiDeviceBusy, 0,
                                   QStringLiteral("Another disc write of this program has not ended")};
            if (TClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kDrivePoll);
            continue;
        }
        if (operation == TOperation::Write)
            libraries.writeStarting();
        start();
        // A drive that is no longer idle has a thread for the operation (libburn's own
        // example waits on the same state).
        if (burn_drive_get_status(drive(), nullptr) != BURN_DRIVE_IDLE)
            return true;
        // An idle one was refused on this thread, and no thread came; or its thread failed at
        // once and set the drive idle before its end. A busy drive is a refusal; for anything
        // else a write thread's end report settles which (it comes half a second after the
        // failure); its problems stay for End to tell.
        const bool busy = libraries.hasProblem(kLibburnDriveBusy);
        if (!busy && operation == TOperation::Write && writeThreadEnds())
            return true;
        if (operation == TOperation::Write)
            libraries.writeRefused();
        int libraryCode = 0;
        const TBurnFailure refused =
            burnFailure(QStringLiteral("The drive did not start"), TBurnCode::InvalidState, &libraryCode);
        if (!busy) {
            if (libraryCode != 0)
                startFailure_ = refused;
            return true;
        }
        failure = refused;
        failure.Code = TBurnCode::ScsiDeviceBusy;
        // A scan of ours that ran on past its deadline ends here, if it has meanwhile.
        takeEndedScan();
        if (TClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kDrivePoll);
    }
}

// Whether the write thread started last reports its end within a few seconds. A refusal waits
// them out; a thread that failed at once reports within about half a second.
bool TDiscWrite::writeThreadEnds() const {
    const TClock::time_point until = TClock::now() + std::chrono::seconds(5);
    TLibraries& libraries = TLibraries::instance();
    while (!libraries.writesEnded()) {
        if (TClock::now() >= until)
            return false;
        std::this_thread::sleep_for(kDrivePoll);
    }
    return true;
}

// A write into a file drive naming a plain file (or none yet) goes around libburn. Other
// file drives (a device, a pipe) and optical drives stay with libburn.
bool TDiscWrite::writesPlainFile() const {
    const QString& address = drives_.Address();
    if (!isFileAddress(address))
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(filePathOf(address)).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

TBurnProgress TDiscWrite::fileProgress() const {
    TBurnProgress progress;
    const TImageFileWriter::TPhase phase = fileWriter_->Phase();
    progress.Busy = phase != TImageFileWriter::TPhase::Ended;
    progress.Writing = phase == TImageFileWriter::TPhase::Writing;
    progress.Track = 1;
    progress.Tracks = 1;
    progress.TotalBytes = tree_.ImageBytes();
    progress.DoneBytes = fileWriter_->DoneBytes();
    fileWriter_->Buffer(progress.BufferSize, progress.BufferFree);
    return progress;
}

// Whether libburn is done with the operation started last: the drive is idle and, for a
// write, its thread has reported its end (TLibraries::writesEnded). Then the write's objects
// and the drive are ours again.
bool TDiscWrite::libraryDone() const {
    if (burn_drive_get_status(drive(), nullptr) != BURN_DRIVE_IDLE)
        return false;
    return erasing_ || TLibraries::instance().writesEnded();
}

} // namespace lvburn
