#include "host/app/HeapSettings.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and nothing is prefaulted
#endif

namespace host {

namespace {

constexpr size_t kLargestHeapAllocation = 4 << 20;
constexpr size_t kFreedHeapKept = 32 << 20;
// About what the title's first frame grows the heap by (the driver's start,
// the title's pictures and their textures).
constexpr size_t kChunk = kLargestHeapAllocation - (64 << 10);
constexpr int kPrefaultedChunks = 6;

// Grows the heap by a few chunks, has the kernel fault them in with one
// call, and frees them: the top of the heap stays (it is under the trim
// threshold), and the next allocations are carved from it.
void prefaultHeap() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return;
    const uintptr_t pageMask = static_cast<uintptr_t>(pageSize) - 1;
    void* chunks[kPrefaultedChunks] = {};
    for (void*& chunk : chunks) {
        chunk = std::malloc(kChunk);
        if (!chunk) break;
        const uintptr_t start = (reinterpret_cast<uintptr_t>(chunk) + pageMask) & ~pageMask;
        const uintptr_t end = (reinterpret_cast<uintptr_t>(chunk) + kChunk) & ~pageMask;
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    for (void* chunk : chunks)
        std::free(chunk);
}

} // namespace

void prepareHeap() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapAllocation));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kFreedHeapKept));
    prefaultHeap();
}

} // namespace host
