#pragma once

// Writing an image file directly.
//
// libburn hands a file drive's data over in 32 KB pieces taken from libisofs's buffer, which
// wakes the writing thread for every 2 KB the image grows, and it waits for the disk every
// 16 MB. A file drive naming a plain file is written here instead: one thread takes the image
// from libisofs's buffer 1 MB at a time, once that much is ready, and writes it in 64 KB calls.
// (The system keeps a written piece in memory of the piece's size; 1 MB pieces made a burn take
// three times as long whenever memory first had to be gathered for them, 64 KB pieces never.)
// The bytes are the same; only the way to the file differs.
//
// A disk too full for the image must fail the burn. The image's room is reserved before the
// first byte is written, so that it fails at once and no later write can run out of room; where
// the file system cannot reserve room, a sync at the end tells instead (waiting for the disk
// costs as long as making the image).
//
// Private to discvideo/: the burner writes with it. Threads: one TImageFileWriter is used from
// the burner's thread; it copies the image on a thread of its own, joined by Finish or by the
// destructor.

#include "discvideo/BurnLibraries.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace lvburn {

class TImageFileWriter {
public:
    // Opens path (made when missing, with the mode the umask leaves) and starts writing the
    // bytes of source, an image of total bytes, into it. Null with failure set (in libburn's
    // words) when the file cannot be opened; nothing is written then.
    static std::unique_ptr<TImageFileWriter> Start(const QString& path, ::burn_source* source,
                                                   std::int64_t total, TBurnFailure& failure);

    ~TImageFileWriter();

    TImageFileWriter(const TImageFileWriter&) = delete;
    TImageFileWriter& operator=(const TImageFileWriter&) = delete;

    enum class TPhase { Writing, Syncing, Ended };

    TPhase Phase() const { return phase_.load(); }
    std::int64_t DoneBytes() const { return done_.load(); }

    // The buffer between libisofs and the file.
    void Buffer(unsigned& size, unsigned& free) const;

    void Cancel() { cancelled_.store(true); }

    // Waits for the end; whether the whole image reached the file.
    bool Finish(TBurnFailure& failure);

private:
    TImageFileWriter(int descriptor, ::burn_source* source, std::int64_t total);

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

    // A longer file written over ends where the image ends. Without reserved room, everything
    // goes to the disk first, so that a disk that fills up only now is still told.
    bool finishFile();

    int descriptor_;
    ::burn_source* source_;
    const std::int64_t total_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<TPhase> phase_{TPhase::Writing};
    std::atomic<bool> cancelled_{false};
    bool reserved_ = false; // the thread's own
    bool good_ = false;     // written by the thread, read after it ended
    TBurnFailure failure_;  // likewise
    std::thread thread_;
};

} // namespace lvburn
