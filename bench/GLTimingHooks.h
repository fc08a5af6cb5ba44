#pragma once

#include <cstdint>

namespace bench {

// Time spent in the renderer's GL phases, gathered by wrapping a few GL entry
// points inside the benchmark binary (the engine is linked statically, so its
// calls bind to the wrappers, which forward to the driver).
//
// upload: inside the vertex buffer's glBufferData and glBufferSubData calls
// (the driver's storage and its copy of the vertices); uploads counts them.
// draw: inside glDrawElements (the driver's vertex work and binning on this
// thread; llvmpipe rasterises later, on its own threads, at the flush).
// clear: inside glClear.
struct GLPhaseTimes {
    uint64_t uploadNanos = 0;
    uint64_t drawNanos = 0;
    uint64_t clearNanos = 0;
    uint64_t uploads = 0;
    uint64_t drawCalls = 0;
};

// Accumulated since the last reset.
const GLPhaseTimes& glPhaseTimes();
void resetGLPhaseTimes();

} // namespace bench
