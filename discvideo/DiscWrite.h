#pragma once

// The write of a disc image, or the erase of a disc, on the drive the libburn burner has taken,
// and the wait for its end.
//
// libburn writes and erases on a thread of its own. Its drive reports idle before that thread is
// done when a write fails: the thread goes on for a moment and still uses the write's objects and
// the drive. An operation is therefore over only once the drive is idle and, for a write, the
// library has reported that its write thread ended (TLibraries::writesEnded), one library write
// at a time in the process. Until then nothing of it is freed and the drive is not let go of: a
// wait that runs past its deadline leaves everything to the library (a leak, never a use after
// free). A write into a file drive naming a plain file goes around libburn, through an image-file
// writer of this write's own (ImageFileWriter.h).
//
// Private to discvideo/: the libburn burner holds one beside its drives and its file tree, which
// it reads. Threads: the burner's thread, which polls; nothing here calls back.

#include "discvideo/BurnLibraries.h"
#include "discvideo/DiscDrives.h"
#include "discvideo/DiscFileTree.h"
#include "discvideo/ImageFileWriter.h"

#include <chrono>
#include <functional>
#include <memory>

namespace lvburn {

class TDiscWrite {
public:
    // drives and tree: the burner's, which outlive this write. idleDeadline: how long an
    // operation that should have ended is waited for (TBurnDeadlines::Idle).
    TDiscWrite(const TDiscDrives& drives, const TDiscFileTree& tree, std::chrono::milliseconds idleDeadline)
        : drives_(drives), tree_(tree), idleDeadline_(idleDeadline) {}

    // Starts the write of the tree's stream, or the erase, on the drive taken. The burner has
    // taken the drive, seen that the tree has a stream and waited for the operation before.
    // False, with nothing started, when the operation cannot start.
    bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure);
    bool StartErase(TBurnFailure& failure);
    TBurnProgress Poll();
    // Once Poll reports the drive idle: whether the write or erase ran to its end.
    bool End(TBurnFailure& failure);
    // Asks a running write to stop.
    void Cancel();

    // How a wait for the running operation treats it: End lets it run to its end (End, after Poll
    // has reported it idle); Stop asks a write to stop first (the burner lets go of the drive, is
    // shut down or starts something else).
    enum class TWait { End, Stop };

    // Waits until the library is done with the running write or erase, polling the drive. One
    // that is not done by the idle deadline is asked to stop (a write; an erase cannot be) and
    // given as long again; false, with failure set when given, when it still runs: its objects and
    // the drive are then still the library's, and the caller must not free them. A write into a
    // plain file is this write's own thread: asked to stop first when stopping, then joined.
    bool WaitIdle(TWait how, TBurnFailure* failure = nullptr);

    // Frees the write's own library objects (the stream stays the tree's, for another write).
    void FreeObjects();
    // Frees the image-file writer and the objects: before the tree's stream, which the writer
    // reads, is freed.
    void Free();
    // Free, and no operation runs any more.
    void Drop();
    // Forgets the objects without freeing them, and the operation: the library's thread still
    // uses them.
    void Forget();

private:
    enum class TOperation { Write, Erase };

    bool startOnDrive(TOperation operation, const std::function<void()>& start, TBurnFailure& failure);
    bool writesPlainFile() const;
    TBurnProgress fileProgress() const;
    bool libraryDone() const;
    bool writeThreadEnds() const;
    burn::burn_drive* drive() const { return drives_.Drive(); }

    const TDiscDrives& drives_;
    const TDiscFileTree& tree_;
    const std::chrono::milliseconds idleDeadline_;
    burn::burn_disc* disc_ = nullptr;
    burn::burn_session* session_ = nullptr;
    burn::burn_track* track_ = nullptr;
    burn::burn_write_opts* options_ = nullptr;
    bool running_ = false;
    bool settled_ = true; // the library's thread of the last write or erase has let go
    bool erasing_ = false;
    TBurnFailure startFailure_; // what the library said when an operation ended as it started
    std::unique_ptr<TImageFileWriter> fileWriter_; // the write into a plain file, while it runs
};

} // namespace lvburn
