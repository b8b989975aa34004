#include "platform/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and fault the pages in as touched
#endif

std::size_t roundUp(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

// The last large blocks freed, kept for the next ones of the same length: pictures of one
// camera come one after another, and a kept block costs neither faults nor the kernel's
// clearing of fresh memory. Two for each core, so that workers decoding pictures on every core
// each find theirs again (a block made anew takes the process's memory lock, which stalls every
// other thread's faults, and its unmapping interrupts every core), up to kMaxKeptTotalBytes in
// all. The kernel may still take a kept block's pages back whenever it needs memory
// (MADV_FREE); a block it took from is filled in afresh when next touched.
class KeptBlocks {
public:
    // Never destroyed: an image may be freed while the program exits.
    static KeptBlocks& instance() {
        static KeptBlocks* const kept = new KeptBlocks;
        return *kept;
    }

    // The newest kept block of exactly length bytes (the likeliest still to be in memory), or
    // null.
    char* take(std::size_t length) {
        const std::lock_guard lock(mutex_);
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
            if (it->length == length) {
                char* data = it->data;
                keptBytes_ -= it->length;
                blocks_.erase(std::next(it).base());
                return data;
            }
        return nullptr;
    }

    // Keeps the block as the newest one; the oldest ones go back to the system when there are
    // too many or they hold too much.
    void keep(char* data, std::size_t length) {
        if (length > kMaxKeptBytes) {
            ::munmap(data, length);
            return;
        }
        ::madvise(data, length, MADV_FREE);
        std::vector<Block> old;
        {
            const std::lock_guard lock(mutex_);
            blocks_.push_back({data, length});
            keptBytes_ += length;
            while (blocks_.size() > maxBlocks_ || keptBytes_ > kMaxKeptTotalBytes) {
                old.push_back(blocks_.front());
                keptBytes_ -= blocks_.front().length;
                blocks_.erase(blocks_.begin());
            }
        }
        for (const Block& b : old)
            ::munmap(b.data, b.length);
    }

    // Gives every kept block back to the system.
    void releaseAll() {
        std::vector<Block> old;
        {
            const std::lock_guard lock(mutex_);
            old.swap(blocks_);
            keptBytes_ = 0;
        }
        for (const Block& b : old)
            ::munmap(b.data, b.length);
    }

private:
    KeptBlocks() : maxBlocks_(2 * std::max(1U, std::thread::hardware_concurrency())) {}

    static constexpr std::size_t kMaxKeptBytes = std::size_t{256} << 20;
    static constexpr std::size_t kMaxKeptTotalBytes = std::size_t{512} << 20;
    struct Block {
        char* data = nullptr;
        std::size_t length = 0;
    };
    const std::size_t maxBlocks_;
    std::mutex mutex_;
    std::vector<Block> blocks_; // oldest first
    std::size_t keptBytes_ = 0;
};

// A mapping of at least size bytes starting on a huge page boundary, or null. length is the
// mapping's length, for munmap.
char* mapAligned(std::size_t size, std::size_t& length) {
    length = roundUp(size, kHugePageBytes);
    if (char* kept = KeptBlocks::instance().take(length))
        return kept;
    const std::size_t slack = length + kHugePageBytes;
    void* raw = ::mmap(nullptr, slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kHugePageBytes);
    // Give back the parts before and after the aligned block.
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + slack;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    auto* block = reinterpret_cast<char*>(aligned);
    // Both are hints: without huge pages the block still works, a page at a time.
    ::madvise(block, length, MADV_HUGEPAGE);
    ::madvise(block, length, MADV_POPULATE_WRITE);
    return block;
}

struct ImageBlock {
    TLargeBuffer buffer;
};

void freeImageBlock(void* info) {
    delete static_cast<ImageBlock*>(info);
}

} // namespace

TLargeBuffer::TLargeBuffer(std::size_t size) {
    if (size == 0)
        return;
    if (size >= kLargeBlockBytes) {
        data_ = mapAligned(size, mapped_);
        if (!data_)
            mapped_ = 0;
    } else {
        data_ = static_cast<char*>(std::malloc(size));
    }
    if (data_)
        size_ = size;
}

TLargeBuffer::~TLargeBuffer() {
    release();
}

TLargeBuffer::TLargeBuffer(TLargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

TLargeBuffer& TLargeBuffer::operator=(TLargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void TLargeBuffer::release() {
    if (!data_)
        return;
    if (mapped_)
        KeptBlocks::instance().keep(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void TLargeBuffer::truncate(std::size_t size) {
    if (size < size_)
        size_ = size;
}

QByteArray TLargeBuffer::view() const {
    return data_ ? QByteArray::fromRawData(data_, static_cast<qsizetype>(size_)) : QByteArray();
}

void reserveLargeBytes(QByteArray& bytes, qsizetype size) {
    bytes.reserve(size);
    if (static_cast<std::size_t>(bytes.capacity()) < kLargeBlockBytes)
        return;
    // The heap takes blocks this large straight from the system, but not on a huge page
    // boundary: only the aligned part between the boundaries can have huge pages.
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size());
    const auto end = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.capacity());
    const std::uintptr_t first = roundUp(start, kHugePageBytes);
    const std::uintptr_t last = end / kHugePageBytes * kHugePageBytes;
    if (last <= first)
        return;
    // Hints: without huge pages the room still works, a page at a time.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

QImage newLargeImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t bytesPerLine = (std::int64_t{width} * depth + 31) / 32 * 4;
    const std::int64_t bytes = bytesPerLine * height;
    if (bytesPerLine > std::numeric_limits<int>::max() || bytes / height != bytesPerLine)
        return {};
    if (static_cast<std::size_t>(bytes) < kLargeBlockBytes)
        return QImage(width, height, format);
    auto block = std::make_unique<ImageBlock>();
    block->buffer = TLargeBuffer(static_cast<std::size_t>(bytes));
    if (block->buffer.isNull())
        return {};
    auto* pixels = reinterpret_cast<uchar*>(block->buffer.data());
    QImage image(pixels, width, height, static_cast<qsizetype>(bytesPerLine), format, freeImageBlock,
                 block.get());
    if (image.isNull())
        return {};   // block frees its memory
    block.release(); // the image owns it now
    return image;
}

void releaseKeptLargeBlocks() {
    KeptBlocks::instance().releaseAll();
}
