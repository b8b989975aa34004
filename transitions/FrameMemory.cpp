#include "transitions/FrameMemory.h"

#include "platform/LargeBuffer.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>

namespace lvraster {

namespace {

constexpr std::size_t kAlignment = 64;
// Smaller blocks come from the heap, which keeps them cheaply itself.
constexpr std::size_t kSmallestKept = std::size_t{64} << 10;

std::size_t rounded(std::size_t bytes) {
    return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

void* systemBlock(std::size_t bytes) {
    return std::aligned_alloc(kAlignment, rounded(bytes));
}

struct Block {
    void* memory;
    std::size_t bytes;
};

// Set on a thread once its store has gone (the thread is ending): memory given back after that
// goes straight to the system.
thread_local bool tStoreGone = false;

// One thread's kept memory. Only its own thread touches it.
class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        release();
        tStoreGone = true;
    }

    // The most recent block of the size: the likeliest to be in the caches still.
    void* take(std::size_t bytes) {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (it->bytes == bytes) {
                void* memory = it->memory;
                keptBytes_ -= bytes;
                kept_.erase(std::next(it).base());
                return memory;
            }
        return nullptr;
    }

    void keep(void* memory, std::size_t bytes) noexcept {
        if (bytes > kKeptBytes) {
            std::free(memory);
            return;
        }
        while (!kept_.empty() && (kept_.size() >= kKeptBlocks || keptBytes_ + bytes > kKeptBytes)) {
            keptBytes_ -= kept_.front().bytes;
            std::free(kept_.front().memory);
            kept_.pop_front();
        }
        kept_.push_back({memory, bytes});
        keptBytes_ += bytes;
    }

    std::size_t bytes() const { return keptBytes_; }
    std::size_t blocks() const { return kept_.size(); }

    void release() {
        for (const Block& b : kept_)
            std::free(b.memory);
        kept_.clear();
        keptBytes_ = 0;
    }

private:
    std::deque<Block> kept_; // oldest first
    std::size_t keptBytes_ = 0;
};

// The calling thread's store, made at its first use and gone when the thread ends; null while a
// thread that is ending lets pictures go after its store.
Store* threadStore() {
    if (tStoreGone)
        return nullptr;
    thread_local Store store;
    return &store;
}

void giveBackPicture(void* info) {
    auto* block = static_cast<Block*>(info);
    giveBackBlock(block->memory, block->bytes);
    delete block;
}

} // namespace

void* takeBlock(std::size_t bytes) {
    if (bytes >= kSmallestKept)
        if (Store* store = threadStore())
            if (void* kept = store->take(bytes))
                return kept;
    return systemBlock(bytes);
}

void giveBackBlock(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    Store* store = bytes >= kSmallestKept ? threadStore() : nullptr;
    if (store)
        store->keep(block, bytes);
    else
        std::free(block);
}

std::size_t keptBytes() {
    const Store* store = threadStore();
    return store ? store->bytes() : 0;
}

std::size_t keptBlocks() {
    const Store* store = threadStore();
    return store ? store->blocks() : 0;
}

void releaseKeptMemory() {
    if (Store* store = threadStore())
        store->release();
}

QImage recycledImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own rows: whole 32-bit words.
    const std::int64_t bytesPerLine = (static_cast<std::int64_t>(width) * depth + 31) / 32 * 4;
    const std::int64_t bytes = bytesPerLine * height;
    if (depth <= 0 || bytesPerLine > INT32_MAX || bytes / height != bytesPerLine)
        return QImage();
    const auto size = static_cast<std::size_t>(bytes);
    void* memory = takeBlock(size);
    if (!memory)
        return QImage();
    auto* block = new Block{memory, size};
    QImage image(static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(bytesPerLine), format,
                 giveBackPicture, block);
    if (image.isNull()) {
        giveBackPicture(block);
        return QImage();
    }
    return image;
}

void giveBackJobMemory() {
    releaseKeptMemory();
    releaseKeptLargeBlocks();
    malloc_trim(0);
}

JobMemory::JobMemory() {
    // Each thread that allocates while another holds its arena's lock gets an arena of its own
    // (up to eight a core), and each arena keeps the high-water mark of what its threads held:
    // a video's dozen threads of large pictures held several times what was in use at once. Two
    // arenas hold what is in use; the jobs' threads allocate large blocks a few times a frame,
    // never so often that they wait for each other.
    static std::once_flag limited;
    std::call_once(limited, [] { mallopt(M_ARENA_MAX, 2); });
}

JobMemory::~JobMemory() {
    giveBackJobMemory();
}

} // namespace lvraster
