/*
 * Counts heap allocations by replacing the global operator new and delete family and, outside
 * address-sanitizer builds, glibc's malloc, calloc, realloc and free. The malloc wrappers count
 * only calls made from the executable's own text and then forward to glibc's internal entry
 * points. Every operator new form counts and allocates outside the wrappers, so each delete form
 * frees through rawFree. One relaxed atomic holds the total, and a trace flag can print each
 * counted size.
 */
#include "tests/support/HeapCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer its allocator owns malloc, so the malloc wrappers are compiled out
// and only operator new counts.
#define BENCH_COUNT_MALLOC 0
#else
#define BENCH_COUNT_MALLOC 1
#endif

#if BENCH_COUNT_MALLOC
// glibc's allocator under its own names, so the wrappers below can forward
// without looking themselves up (dlsym may allocate).
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void __libc_free(void* block);
// Bounds of the executable's code, from the GNU linker.
extern "C" char __executable_start;
extern "C" char etext;
#endif

namespace bench {

namespace {

std::atomic<uint64_t> allocations{0};
std::atomic<bool> tracing{false};

// Relaxed ordering is enough here because the counter orders no other memory.
void count(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // fprintf's own buffers come from libc, not from these wrappers' callers.
    if (tracing.load(std::memory_order_relaxed)) std::fprintf(stderr, "heap: %zu bytes\n", size);
}

#if BENCH_COUNT_MALLOC
// True only when the call site lies between the executable's start and the end of its text, so
// calls from shared libraries are not counted.
bool fromExecutable(const void* caller) {
    const char* address = static_cast<const char*>(caller);
    return address >= &__executable_start && address < &etext;
}
void* rawAllocate(std::size_t size) {
    // A size of zero is raised to one, so a zero-size operator new still gets a block of its own.
    return __libc_malloc(size ? size : 1);
}
void rawFree(void* block) {
    __libc_free(block);
}
#else
void* rawAllocate(std::size_t size) {
    return std::malloc(size ? size : 1);
}
void rawFree(void* block) {
    std::free(block);
}
#endif

void* allocate(std::size_t size) {
    count(size);
    return rawAllocate(size);
}

} // namespace

uint64_t heapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}

void setTraceAllocations(bool trace) {
    tracing.store(trace, std::memory_order_relaxed);
}

} // namespace bench

#if BENCH_COUNT_MALLOC
extern "C" {

void* malloc(std::size_t size) {
    // operator new reaches __libc_malloc directly rather than through this wrapper, so its
    // allocations are not counted a second time here.
    if (bench::fromExecutable(__builtin_return_address(0))) bench::count(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    if (bench::fromExecutable(__builtin_return_address(0))) bench::count(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    // A size of zero is not counted; any nonzero size counts once, whether the block grows or
    // shrinks.
    if (size > 0 && bench::fromExecutable(__builtin_return_address(0))) bench::count(size);
    return __libc_realloc(block, size);
}

void free(void* block) {
    __libc_free(block);
}

} // extern "C"
#endif

void* operator new(std::size_t size) {
    void* block = bench::allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size) {
    void* block = bench::allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return bench::allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return bench::allocate(size);
}

// Each delete form ignores the size and alignment hints and frees through rawFree, the same
// allocator each new form used.
void operator delete(void* block) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block) noexcept {
    bench::rawFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    bench::rawFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    bench::rawFree(block);
}

// Nodes are over-aligned (a cache line): the aligned forms count too.
namespace {

// These are counted like the plain forms. A nonzero posix_memalign result becomes null, which the
// throwing forms turn into bad_alloc.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    bench::count(size);
    void* block = nullptr;
    if (posix_memalign(&block, static_cast<std::size_t>(alignment), size ? size : 1) != 0) return nullptr;
    return block;
}

} // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
    void* block = allocateAligned(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    void* block = allocateAligned(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    bench::rawFree(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    bench::rawFree(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    bench::rawFree(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    bench::rawFree(block);
}
