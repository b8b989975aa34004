#pragma once

// Deflating the entries of an archive ahead of the thread that writes it, on every core.
//
// Each file is read and deflated by one worker into memory of its own, the way libzip deflates
// an entry it writes itself (zlib's raw DEFLATE at the same level, window and memory level, and
// the CRC-32 of the file's bytes), so that the archive's bytes do not depend on who deflated an
// entry. The writer takes the entries in the archive's order; the workers take them in that
// order too, and stay at most a window of bytes ahead of the writer, so the memory held stays
// bounded whatever the size of the show. The memory is reused from entry to entry.
//
// A file is checked as it is opened (a regular file only: a named pipe would block the worker,
// a device would never end) and must keep the size it had when the archive's list was made: a
// file that is shorter or longer when it is opened, ends early or grows while it is read fails
// its entry with a sentence naming it, instead of being archived as it happens to be.
//
// Threads: Take and Release are called by the one thread that writes the archive. The workers
// are the deflater's own; they never call back. The destructor stops them after the block they
// are on and waits for them.

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TDeflateJob {
    QString Path;
    std::int64_t Size = 0; // the size the file had when the archive's list was made
};

// An entry deflated: its DEFLATE stream in blocks, in order.
struct TDeflatedEntry {
    std::vector<unsigned char*> Blocks; // each kDeflateBlockBytes long but the last
    std::size_t Size = 0;               // the stream's length
    std::uint32_t Crc = 0;              // CRC-32 of the file's bytes
    QString Error;                      // set when the entry failed; the sentence names the file
};

inline constexpr std::size_t kDeflateBlockBytes = std::size_t{1} << 20;

class TZipDeflater {
public:
    // level: zlib's 1..9. threads: the workers, at least 1. windowBytes: how many bytes of files
    // (their listed sizes) may be taken ahead of the writer; the entry the writer waits for is
    // always taken.
    TZipDeflater(std::vector<TDeflateJob> jobs, int level, int threads, std::int64_t windowBytes);
    ~TZipDeflater();
    TZipDeflater(const TZipDeflater&) = delete;
    TZipDeflater& operator=(const TZipDeflater&) = delete;

    // The entry of job index once it is deflated (or failed). While it waits, stop (may be
    // empty) is asked every 50 ms on the calling thread; null when it said to stop. The entry
    // stays valid until Release(index).
    const TDeflatedEntry* Take(int index, const std::function<bool()>& stop);

    // The writer is done with entry index: its memory goes back for the entries after it.
    void Release(int index);

    int Threads() const { return static_cast<int>(workers_.size()); }

private:
    struct TSlot {
        TDeflateJob Job;
        TDeflatedEntry Entry;
        bool Done = false;
    };
    void work(std::stop_token stop);
    bool mayTake() const;
    unsigned char* newBlock();

    const int level_;
    const std::int64_t window_;

    std::mutex mutex_;
    std::condition_variable_any changed_; // an entry done, one released, the writer waits, or stop
    // Guarded by mutex_:
    std::vector<TSlot> slots_;
    std::size_t next_ = 0;            // the first job no worker has taken
    std::size_t writerAt_ = 0;        // the job the writer needs next
    std::size_t failedAt_ = SIZE_MAX; // the first job that failed: none after it is started
    std::int64_t inFlight_ = 0;       // listed bytes of the jobs taken and not released
    std::vector<std::unique_ptr<unsigned char[]>> blocks_; // every block, freed last
    std::vector<unsigned char*> freeBlocks_;

    std::vector<std::jthread> workers_; // last: started once everything above is set
};
