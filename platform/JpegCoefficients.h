#pragma once

// The whole-image coefficient arrays of a JPEG decode. While it reads a progressive file (or
// another file of several scans), libjpeg keeps every coefficient of the picture, two bytes each:
// 36 MB for 12 megapixels, which its memory manager makes fresh for each picture and clears, a
// page fault for every page. Those arrays come here from one large block instead (LargeBuffer.h),
// which the next picture of the same size gets back without faults and without the kernel's
// clearing; under a memory budget (JpegMemoryBudget.h) they come straight from the system and go
// straight back, counted by the budget. The memory manager's array methods for the picture's own
// pool are replaced by these; everything else stays with the library's. The arrays hold zeros
// until a scan writes them, as libjpeg's own do.
//
// Private to platform/: the JPEG decoder and re-encoder. One CoefficientMemory serves one
// decompressor, on its thread.

#include "platform/JpegMemoryBudget.h"
#include "platform/LargeBuffer.h"

#include <array>
#include <cstddef>
#include <cstdio> // before jpeglib.h, which needs FILE

#include <jpeglib.h>

namespace lvjpeg {

struct CoefficientArray {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    JBLOCKARRAY rowPointers = nullptr; // set once the arrays are realized
};

// Memory straight from the system that goes straight back when freed, for a decode under a
// budget: what it holds is then counted once, by the budget, and not kept for the next picture
// where no budget sees it. Fresh pages read as zeros, as the arrays must start.
class FreshBlock {
public:
    FreshBlock() = default;
    FreshBlock(const FreshBlock&) = delete;
    FreshBlock& operator=(const FreshBlock&) = delete;
    ~FreshBlock() { reset(); }

    // False when the memory cannot be had.
    bool make(std::size_t size);
    void reset();
    char* data() const { return data_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

struct CoefficientMemory {
    jpeg_memory_mgr library{}; // the library's own methods
    std::array<CoefficientArray, MAX_COMPONENTS> arrays{};
    int count = 0;
    TLargeBuffer block;
    // Under a budget: the arrays' memory and the share of the budget it holds.
    TJpegMemoryBudget* budget = nullptr;
    FreshBlock fresh;
    std::size_t held = 0;

    bool realized() const { return !block.isNull() || fresh.data(); }
};

// Right after jpeg_create_decompress; memory must outlive the decompressor.
void useCoefficientMemory(jpeg_decompress_struct& cinfo, CoefficientMemory& memory);

} // namespace lvjpeg
