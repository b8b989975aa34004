#pragma once

// Writing an image file directly.
//
// libburn hands a file drive's data over in 32 KB pieces taken from libisofs's buffer, which
// wakes the writing thread for every 2 KB the image grows, and it waits for the disk every
// 16 MB. A file drive naming a plain file is written here instead: one thread takes the image
// from its source 1 MB at a time (from libisofs's buffer once that much is ready) and writes it
// in 32 KB calls. (The system sizes the memory that caches a file by the write that fills it:
// pieces above 32 KB need runs of memory it keeps apart from the pages just let go, which may
// have to be gathered or, in a virtual machine, handed back by the host first: 64 KB and 1 MB
// pieces made a burn take up to ten times as long as 32 KB ones.) The bytes are the same; only
// the way to the file differs.
//
// The image never appears half written. Its path is resolved as the write gate resolves a
// target (platform/WriteGate.h: every link of the path followed, chains too). It goes into a file
// of no name in the target's folder, which the system removes however the process ends (killed,
// crashed, stopped by a signal); once complete it is synced to the disc, given a temporary name
// of the gate's (".<name>.lv-<pid>-XXXXXX") and renamed over the target, and the folder is
// synced. Until then an image already there keeps every byte; a write that fails or is cancelled
// leaves nothing. Where the file system has no files without a name, the temporary name is taken
// at the start instead, and a write that fails or is cancelled removes its file. Temporary files
// of the target that a killed burn left behind are removed by the next burn of that target;
// nothing else is touched.
//
// One image is written by one burn at a time: while it writes, a burn holds a lock named after
// the target's folder (its device and inode) and file name, and a second burn of the same target
// is refused while the first holds it. The lock is a socket address of the system's abstract
// namespace, which takes no file and which the system lets go when the process ends however it
// ends. (Where no socket can be made, burns go unlocked: each still writes a file of its own and
// puts it in place whole, the last one to end winning.)
//
// A disk too full for the image must fail the burn. The image's room is reserved in the
// temporary file before the first byte is written, so that it fails at once and no later write
// can run out of room; where the file system cannot reserve room, the sync at the end tells. The
// written bytes are handed to the disk as the image grows, so that the sync waits only for the
// last of them.
//
// A test burn reads the whole image, as a real one does, and writes nothing: no file, no lock.
//
// Private to discvideo/: the burner writes with it. Threads: one TImageFileWriter is used from
// the burner's thread; it copies the image on a thread of its own, joined by Finish or by the
// destructor (which cancels first).

#include "discvideo/BurnLibraries.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace lvburn {

class TImageFileWriter {
public:
    // Where the bytes come from: libisofs's image (its buffer is waited for until a whole piece is
    // ready) or a prepared image file read through libburn's file source.
    enum class TSource { IsoImage, PreparedFile };

    // Starts writing the bytes of source, an image of total bytes, into path (test: reading them
    // and writing nothing). Null with failure set when the writing cannot start (another burn
    // holds the target, the folder takes no file); nothing is written then.
    static std::unique_ptr<TImageFileWriter> Start(const QString& path, ::burn_source* source, TSource kind,
                                                   std::int64_t total, bool test, TBurnFailure& failure);

    ~TImageFileWriter();

    TImageFileWriter(const TImageFileWriter&) = delete;
    TImageFileWriter& operator=(const TImageFileWriter&) = delete;

    enum class TPhase { Writing, Syncing, Ended };

    TPhase Phase() const { return phase_.load(); }
    std::int64_t DoneBytes() const { return done_.load(); }

    // The buffer between libisofs and the file (both 0 for a prepared file).
    void Buffer(unsigned& size, unsigned& free) const;

    void Cancel() { cancelled_.store(true); }

    // Waits for the end; whether the whole image reached the target.
    bool Finish(TBurnFailure& failure);

    // Whether name is a temporary file of the image named target (a file name, no folder).
    static bool IsTemporaryName(const QString& target, const QString& name);

private:
    class TTargetLock;

    TImageFileWriter(::burn_source* source, TSource kind, std::int64_t total);

    burn::burn_source* stream() const;

    void run();

    // The image's room on the disk, taken before anything is written, so that a disk too full
    // for the image fails at once. False with failure_ set when it is too full; a file system
    // that cannot reserve room leaves it to the final sync to tell (reserved_ stays false).
    bool reserve();

    // The image into the file; false with failure_ set.
    bool copy();

    // Waits until libisofs has wanted bytes ready, or has ended; false when cancelled meanwhile.
    bool waitForImage(int wanted);

    bool writeAll(const unsigned char* data, int count);

    // Opens the file the image is written into: one of no name in folder, else one of a new
    // temporary name. False with failure set when neither can be made.
    bool openTemporary(const QString& folder, const QString& name, TBurnFailure& failure);

    // The complete temporary file becomes the target. Without reserved room, everything goes to
    // the disk first, so that a disk that fills up only now is still told.
    bool finishFile();

    // Gives the file of no name the temporary name temporary_; false with failure_ set.
    bool nameTemporary();

    // A write that did not end well: its temporary file goes.
    void discardFile();

    ::burn_source* source_;
    const TSource kind_;
    const std::int64_t total_;
    bool test_ = false;
    QString target_;                    // the image's path (a link's own target when the path is a link)
    QString folder_;                    // target_'s folder
    QString temporary_;                 // the file written, renamed to target_ at the end
    bool unnamed_ = false;              // the file has no name yet; temporary_ is the one it gets
    int descriptor_ = -1;               // of the file written; the thread's once it runs
    int mode_ = -1;                     // the target's permission bits to keep, -1 for a new target
    std::unique_ptr<TTargetLock> lock_; // held from Start to the end of the thread's work
    std::atomic<std::int64_t> done_{0};
    std::atomic<TPhase> phase_{TPhase::Writing};
    std::atomic<bool> cancelled_{false};
    bool reserved_ = false;         // the thread's own
    std::int64_t handedToDisc_ = 0; // the bytes given to the disk so far; the thread's own
    bool good_ = false;             // written by the thread, read after it ended
    TBurnFailure failure_;          // likewise
    std::thread thread_;
};

} // namespace lvburn
