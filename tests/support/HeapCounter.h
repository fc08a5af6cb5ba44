#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made by this program's own code (the engine is linked in
// statically) since the process started: every global operator new, and every
// malloc, calloc or growing realloc called from the executable's text. The
// drivers' own allocations (Mesa, EGL, the C++ library's internals) are not
// counted, so the figure is the engine's.
//
// Sanitizer builds keep the sanitizer's allocator: there only operator new is
// counted.
uint64_t heapAllocations();

// While on, every counted allocation prints its size to stderr, to find the
// caller with a breakpoint on the print or by elimination.
void setTraceAllocations(bool trace);

} // namespace bench
