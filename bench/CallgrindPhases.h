#pragma once

namespace bench {

// Phase marks for counting instructions under callgrind (run with
// --instr-atstart=no). Between startPhaseCounts and stopPhaseCounts each mark
// dumps the counts gathered since the previous one, labelled with the phase
// that just ended; bench/bunnymark-callgrind adds the dumps up per phase.
// Outside valgrind, or outside the counted frames, a mark does nothing.
//
// Linking this file also wraps glBufferData and glBindBuffer (the engine is
// linked statically, so its calls bind here and are forwarded to the driver):
// the renderer's vertex upload, from the glBufferData of the vertex buffer to
// the binding of the index buffer that follows it, ends a "batch" phase and
// is counted as "upload".
void startPhaseCounts();
void stopPhaseCounts();
void markPhase(const char* phaseThatEnded);

} // namespace bench
