#pragma once

namespace host {

// Allocations up to 4 MB come from the heap, up to 32 MB of freed heap is
// kept rather than handed back to the system, and the heap starts with
// 23.6 MB already faulted in. Pictures pass through buffers of a few MB one
// after another, and the GL driver allocates and frees its copy of the
// vertices (and, for large batches, more than 16 MB of its own) every frame:
// kept, the next buffer reuses pages already faulted in instead of mapping
// fresh ones. In a virtual machine a fresh page costs about 12 µs when a
// write faults it in, against about 1.2 µs (plus about 5 µs at the first
// write) when the kernel populates many at once. Called once, at launch,
// before the first picture or frame.
void prepareHeap();

} // namespace host
