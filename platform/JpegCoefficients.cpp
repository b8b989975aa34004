// The coefficient arrays of JPEG decodes, in memory of our own.

#include "platform/JpegCoefficients.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include <jerror.h>

#include <sys/mman.h>

namespace lvjpeg {

// Any earlier mapping is unmapped first, so one FreshBlock holds at most one. An anonymous private
// mapping reads as zeros, which is why the budgeted path in realizeArrays needs no memset.
bool FreshBlock::make(std::size_t size) {
    reset();
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return false;
    // A hint: huge pages take a few dozen faults for what small ones take thousands.
    ::madvise(data, size, MADV_HUGEPAGE);
    // The fields are set only on success, so after a failed make data() stays null and realized()
    // stays false.
    data_ = static_cast<char*>(data);
    size_ = size;
    return true;
}

// A second call finds data_ null and does nothing; the destructor and releaseCoefficients both
// rely on this.
void FreshBlock::reset() {
    if (data_)
        ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

namespace {

// SIMD routines read coefficient blocks; rows start on this boundary.
constexpr std::size_t kCoefficientAlignment = 64;

CoefficientMemory& coefficientMemory(j_common_ptr cinfo) {
    return *static_cast<CoefficientMemory*>(cinfo->client_data);
}

// Only picture-pool requests made before realization are taken, up to MAX_COMPONENTS; the rest go
// to the library. The handle is the slot's own address, which accessCoefficients matches by
// comparison. No memory is given until realizeArrays.
jvirt_barray_ptr requestCoefficients(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                     JDIMENSION rows, JDIMENSION maxAccess) {
    CoefficientMemory& m = coefficientMemory(cinfo);
    if (pool != JPOOL_IMAGE || m.count == MAX_COMPONENTS || m.realized())
        return m.library.request_virt_barray(cinfo, pool, preZero, blocksPerRow, rows, maxAccess);
    CoefficientArray& array = m.arrays[static_cast<std::size_t>(m.count++)];
    array = {blocksPerRow, rows, nullptr};
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// The library realizes its own arrays first, for requests passed through to it. A second call
// returns early. Example: 500 blocks per row by 375 rows at 128 bytes per JBLOCK is 24,000,000
// bytes.
void realizeArrays(j_common_ptr cinfo) {
    CoefficientMemory& m = coefficientMemory(cinfo);
    m.library.realize_virt_arrays(cinfo);
    if (m.count == 0 || m.realized())
        return;
    std::size_t total = 0;
    for (int i = 0; i < m.count; ++i) {
        const CoefficientArray& a = m.arrays[static_cast<std::size_t>(i)];
        std::size_t bytes = 0;
        if (__builtin_mul_overflow(std::size_t{a.blocksPerRow} * sizeof(JBLOCK), std::size_t{a.rows},
                                   &bytes) ||
            __builtin_add_overflow(total, bytes, &total))
            ERREXIT(cinfo, JERR_NO_BACKING_STORE);
    }
    // Held to the decoder's budget, as the library's arrays are: beyond it, it has no backing
    // store to fall back on.
    if (total > static_cast<std::size_t>(cinfo->mem->max_memory_to_use))
        ERREXIT(cinfo, JERR_NO_BACKING_STORE);
    unsigned char* base = nullptr;
    // held is set before make, so if make fails and ERREXIT jumps out, self_destruct still hands
    // the share back to the budget.
    if (m.budget) {
        m.budget->Acquire(total);
        m.held = total;
        if (!m.fresh.make(total))
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 4);
        base = reinterpret_cast<unsigned char*>(m.fresh.data()); // page-aligned, and zeros
    } else {
        // The 64 extra bytes let base be rounded up: an address 40 past a boundary moves on 24.
        // The memset is needed because a reused block still holds the last picture's coefficients.
        m.block = TLargeBuffer(total + kCoefficientAlignment);
        if (m.block.isNull())
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 4);
        base = reinterpret_cast<unsigned char*>(m.block.data());
        base += (kCoefficientAlignment - reinterpret_cast<std::uintptr_t>(base) % kCoefficientAlignment) %
                kCoefficientAlignment;
        std::memset(base, 0, total);
    }
    // Arrays are laid out back to back. A JBLOCK is 128 bytes, so every row stays 64-byte aligned
    // when base is. The row-pointer tables come from the library's picture pool and go with it.
    auto* next = reinterpret_cast<JBLOCKROW>(base);
    for (int i = 0; i < m.count; ++i) {
        CoefficientArray& a = m.arrays[static_cast<std::size_t>(i)];
        a.rowPointers = static_cast<JBLOCKARRAY>(
            cinfo->mem->alloc_small(cinfo, JPOOL_IMAGE, std::size_t{a.rows} * sizeof(JBLOCKROW)));
        for (JDIMENSION row = 0; row < a.rows; ++row, next += a.blocksPerRow)
            a.rowPointers[row] = next;
    }
}

// Bounds are checked as start > rows - count so the sum cannot overflow. writable is not used for
// these arrays, which are all in memory; unknown handles go to the library.
JBLOCKARRAY accessCoefficients(j_common_ptr cinfo, jvirt_barray_ptr pointer, JDIMENSION start,
                               JDIMENSION rows, boolean writable) {
    CoefficientMemory& m = coefficientMemory(cinfo);
    for (int i = 0; i < m.count; ++i) {
        const CoefficientArray& a = m.arrays[static_cast<std::size_t>(i)];
        if (pointer != reinterpret_cast<jvirt_barray_ptr>(const_cast<CoefficientArray*>(&a)))
            continue;
        if (!a.rowPointers || rows > a.rows || start > a.rows - rows)
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        return a.rowPointers + start;
    }
    return m.library.access_virt_barray(cinfo, pointer, start, rows, writable);
}

// The picture's pool goes: its arrays too, and the block back for the next picture.
void releaseCoefficients(CoefficientMemory& m) {
    // Clearing the slots makes realized() false again, so the next picture's requests come here.
    // held is zeroed so a later call from selfDestruct releases nothing twice.
    m.count = 0;
    m.arrays = {};
    m.block = TLargeBuffer();
    m.fresh.reset();
    if (m.held > 0)
        m.budget->Release(std::exchange(m.held, std::size_t{0}));
}

void freePool(j_common_ptr cinfo, int pool) {
    CoefficientMemory& m = coefficientMemory(cinfo);
    if (pool == JPOOL_IMAGE)
        releaseCoefficients(m);
    m.library.free_pool(cinfo, pool);
}

void selfDestruct(j_common_ptr cinfo) {
    CoefficientMemory& m = coefficientMemory(cinfo);
    releaseCoefficients(m);
    m.library.self_destruct(cinfo);
}

} // namespace

// The library's table is copied before it is overwritten, so the replacements can pass calls on to
// it.
void useCoefficientMemory(jpeg_decompress_struct& cinfo, CoefficientMemory& memory) {
    memory.library = *cinfo.mem;
    cinfo.client_data = &memory;
    cinfo.mem->request_virt_barray = requestCoefficients;
    cinfo.mem->realize_virt_arrays = realizeArrays;
    cinfo.mem->access_virt_barray = accessCoefficients;
    cinfo.mem->free_pool = freePool;
    cinfo.mem->self_destruct = selfDestruct;
}

} // namespace lvjpeg
