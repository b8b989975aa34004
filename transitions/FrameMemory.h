#pragma once

#include <QImage>

#include <cstddef>
#include <new>

// Memory for the large pictures and masks of transition runs, kept when they go and handed to the
// next run on the same thread. A run makes its canvas, work picture, old and new looks and masks
// afresh, and the player makes a new effect for every slide change; fresh memory costs the system
// a page fault per 4 KiB on first touch, which on some machines takes longer than a hundred copies
// of a full-HD frame. Memory from here is already touched.
//
// Each thread keeps its own memory, so runs on different threads share nothing and wait for no
// lock. A picture may go on another thread than the one that made it: its memory then stays with
// that thread. A thread keeps at most kKeptBlocks blocks and kKeptBytes bytes (a full-HD run
// leaves up to 40 MB, a 4K run four times that), the oldest given back to the system first, and gives it all
// back when it ends. The store holds only memory nobody uses, never a run's state.
namespace lvraster {

inline constexpr std::size_t kKeptBlocks = 16;
inline constexpr std::size_t kKeptBytes = std::size_t{192} << 20;

// A block of exactly `bytes` bytes (aligned to 64), kept memory of that size when there is some;
// null when the system has none. Give it back with giveBackBlock and the same size.
void* takeBlock(std::size_t bytes);
void giveBackBlock(void* block, std::size_t bytes) noexcept;

// The calling thread's kept memory: its size in bytes and blocks; and a way to return it all to
// the system.
std::size_t keptBytes();
std::size_t keptBlocks();
void releaseKeptMemory();

// ---- A job's memory ---------------------------------------------------------------------------
// A job that renders many large pictures (a video, a web page, a show's run, a JPEG quality run)
// leaves memory behind that nobody uses any more: what its threads kept for their runs (freed
// when a worker thread ends, kept by the GUI thread for its next run), the large blocks kept for
// pictures and files (platform/LargeBuffer.h), and the free memory the heap keeps in each of its
// arenas rather than return it to the system. A long-running program (the designer) would keep
// it all for the rest of its session.
//
// Gives all of that back to the system: the calling thread's kept memory, the kept large blocks,
// and every arena's free memory (malloc_trim). Call it on the thread that ran the job's own runs
// (the GUI thread for a show's run) once the job's worker threads have ended. Any thread; cheap
// when there is nothing to give back.
void giveBackJobMemory();

// For the length of a job, on the thread that starts and ends it: from the first job on, the
// heap keeps all threads' memory in two arenas (a long-running program's memory then grows with
// what was in use at once, not with how many threads held large pictures), and the job's end
// gives its memory back (giveBackJobMemory). Jobs may nest and run at once on several threads.
class JobMemory {
public:
    JobMemory();
    ~JobMemory();
    JobMemory(const JobMemory&) = delete;
    JobMemory& operator=(const JobMemory&) = delete;
};

// A picture of `width` x `height` in `format` with the rows QImage itself would have, its
// contents undefined, on kept memory. It behaves as any QImage (shallow copies share it, a write
// to a shared one detaches); the memory goes back to the store when the last copy goes. A null
// picture when the size is empty or no memory is left.
QImage recycledImage(int width, int height, QImage::Format format);

// A standard allocator over the store, for large buffers of a run (1-bit masks).
template <class T> struct RecycledAllocator {
    using value_type = T;
    RecycledAllocator() = default;
    template <class U> RecycledAllocator(const RecycledAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* block = takeBlock(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) noexcept { giveBackBlock(p, n * sizeof(T)); }
    template <class U> bool operator==(const RecycledAllocator<U>&) const noexcept { return true; }
};

} // namespace lvraster
