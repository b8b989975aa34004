#pragma once

// Memory for large pictures and whole files. A fresh block from the system is filled in a page
// at a time as it is first touched, and each 4 KiB page costs a fault: a 6000 x 4000 picture
// takes 23,000 of them, which on a virtual machine can cost more than decoding the picture.
// Blocks from kLargeBlockBytes up are therefore taken straight from the system, aligned to
// 2 MiB, marked for the kernel's transparent huge pages and filled in at once, so the same
// picture takes a few dozen faults. Smaller blocks come from the ordinary heap. The last large
// blocks freed (two for each core, up to 256 MiB each and 512 MiB in all) are kept for the next
// blocks of the same length, which then cost no faults and no clearing at all; the kernel may
// take their memory back whenever it needs it.
//
// Any thread; a block may be freed in another thread than the one that made it.

#include <QByteArray>
#include <QImage>

#include <cstddef>

inline constexpr std::size_t kLargeBlockBytes = std::size_t{8} << 20;

// A block of bytes of a size fixed when it is made, not initialised. Moves, never copies.
class TLargeBuffer {
public:
    TLargeBuffer() = default;
    // A block of size bytes; null (and size 0) when the memory cannot be had.
    explicit TLargeBuffer(std::size_t size);
    ~TLargeBuffer();
    TLargeBuffer(TLargeBuffer&& other) noexcept;
    TLargeBuffer& operator=(TLargeBuffer&& other) noexcept;
    TLargeBuffer(const TLargeBuffer&) = delete;
    TLargeBuffer& operator=(const TLargeBuffer&) = delete;

    bool isNull() const { return data_ == nullptr; }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Counts only the first size bytes from now on (the memory stays until the block is freed).
    void truncate(std::size_t size);
    // The bytes without a copy: valid while this block lives and is not moved from.
    QByteArray view() const;

private:
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // the length of the system mapping, 0 for heap memory
};

// Makes room for size bytes in bytes (which then holds its own copy of its data). Room from
// kLargeBlockBytes up is marked for the kernel's transparent huge pages and filled in at once,
// as a large block is, so that writing it takes a few dozen faults instead of one for each
// 4 KiB page; smaller room is an ordinary reserve.
void reserveLargeBytes(QByteArray& bytes, qsizetype size);

// Gives back to the system every large block kept for reuse (a job that read large pictures or
// files has ended). Any thread.
void releaseKeptLargeBlocks();

// A width x height image of format (not initialised) in such memory; a null image when the
// memory cannot be had or the size is not positive. Behaves as any QImage: copies share it
// until one is written to, and the memory goes back when the last copy is gone.
QImage newLargeImage(int width, int height, QImage::Format format);
