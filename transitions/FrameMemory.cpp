#include "transitions/FrameMemory.h"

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

class Store {
public:
    void* take(std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            // The most recent block of the size: the likeliest to be in the caches still.
            for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
                if (it->bytes == bytes) {
                    void* memory = it->memory;
                    keptBytes_ -= bytes;
                    kept_.erase(std::next(it).base());
                    return memory;
                }
        }
        return systemBlock(bytes);
    }

    void giveBack(void* memory, std::size_t bytes) noexcept {
        std::deque<Block> leaving;
        {
            std::lock_guard lock(mutex_);
            if (bytes > kKeptBytes) {
                leaving.push_back({memory, bytes});
            } else {
                while (!kept_.empty() && (kept_.size() >= kKeptBlocks || keptBytes_ + bytes > kKeptBytes)) {
                    keptBytes_ -= kept_.front().bytes;
                    leaving.push_back(kept_.front());
                    kept_.pop_front();
                }
                kept_.push_back({memory, bytes});
                keptBytes_ += bytes;
            }
        }
        for (const Block& b : leaving)
            std::free(b.memory);
    }

    std::size_t bytes() {
        std::lock_guard lock(mutex_);
        return keptBytes_;
    }

    std::size_t blocks() {
        std::lock_guard lock(mutex_);
        return kept_.size();
    }

    void release() {
        std::deque<Block> leaving;
        {
            std::lock_guard lock(mutex_);
            leaving.swap(kept_);
            keptBytes_ = 0;
        }
        for (const Block& b : leaving)
            std::free(b.memory);
    }

private:
    std::mutex mutex_;
    std::deque<Block> kept_;    // oldest first; guarded by mutex_
    std::size_t keptBytes_ = 0; // guarded by mutex_
};

// Never destroyed: pictures may go during the process's exit, after every static object.
Store& store() {
    static Store* const instance = new Store;
    return *instance;
}

void giveBackPicture(void* info) {
    auto* block = static_cast<Block*>(info);
    giveBackBlock(block->memory, block->bytes);
    delete block;
}

} // namespace

void* takeBlock(std::size_t bytes) {
    if (bytes < kSmallestKept)
        return systemBlock(bytes);
    return store().take(bytes);
}

void giveBackBlock(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes < kSmallestKept)
        std::free(block);
    else
        store().giveBack(block, bytes);
}

std::size_t keptBytes() {
    return store().bytes();
}

std::size_t keptBlocks() {
    return store().blocks();
}

void releaseKeptMemory() {
    store().release();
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

} // namespace lvraster
