/*
 * Replaces every global operator new and delete of the executable so that each C++ heap block is
 * counted by its usable size in one shared live total and a shared peak. Allocation goes through
 * malloc or aligned_alloc and then Count, which adds the block's size and raises the peak; every
 * delete variant goes through Uncount, which subtracts the size before freeing. CPeakWatch stores
 * the current live total as the new peak when built, so PeakAboveStart reports the highest total
 * reached since then minus that starting total.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void* Count(void* block) {
    // A null block becomes bad_alloc, as a throwing new requires; the nothrow forms below catch it
    // and return null.
    if (block == nullptr) throw std::bad_alloc();
    // fetch_add returns the total before the addition, so the size is added again to get the new
    // total; the usable size can exceed the requested size.
    int64_t live = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                   static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_peak.load();
    // On failure compare_exchange_weak reloads `peak`, so the loop ends once the stored peak is at
    // least `live` or the exchange succeeds.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return block;
}

// Deleting null counts nothing and frees nothing.
void Uncount(void* block) {
    if (block == nullptr) return;
    g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}

// A zero-byte request is made a one-byte one so that each new still returns its own block.
void* Allocate(std::size_t size) { return Count(std::malloc(size == 0 ? 1 : size)); }

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes a size that is a multiple of the alignment: size 40 at alignment 32
    // gives (40 + 31) / 32 * 32 = 64; size 0 gives one alignment unit.
    std::size_t rounded = (size + align - 1) / align * align;
    return Count(std::aligned_alloc(align, rounded == 0 ? align : rounded));
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }

// Sized and aligned deletes ignore those arguments: free releases blocks from both malloc and
// aligned_alloc, and the usable size is read from the block itself.
void operator delete(void* block) noexcept { Uncount(block); }
void operator delete[](void* block) noexcept { Uncount(block); }
void operator delete(void* block, std::size_t) noexcept { Uncount(block); }
void operator delete[](void* block, std::size_t) noexcept { Uncount(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Uncount(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Uncount(block); }
void operator delete(void* block, std::align_val_t) noexcept { Uncount(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Uncount(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Uncount(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Uncount(block); }

namespace allocation_counter {

int64_t LiveBytes() { return g_live.load(); }

// Storing the start as the peak resets the shared peak, so a second watch also resets the first
// one's measurement.
CPeakWatch::CPeakWatch() : m_start(g_live.load()) { g_peak.store(m_start); }

int64_t CPeakWatch::PeakAboveStart() const { return g_peak.load() - m_start; }

}  // namespace allocation_counter
