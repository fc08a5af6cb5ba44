#pragma once

namespace host {

// Allocations up to 4 MB come from the heap, and up to 16 MB of freed heap
// is kept rather than handed back to the system. Pictures pass through
// buffers of a few MB one after another, and the GL driver allocates and
// frees its copy of the vertices every frame: kept, the next buffer reuses
// pages already faulted in instead of mapping fresh ones, which in a virtual
// machine costs more than the copying. Called once, at launch, before the
// first picture or frame.
void keepFreedHeapForReuse();

} // namespace host
