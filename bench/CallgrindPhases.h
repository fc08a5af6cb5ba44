#pragma once

namespace bench {

// Phase marks for counting instructions under callgrind (run with
// --instr-atstart=no). Between startPhaseCounts and stopPhaseCounts each mark
// dumps the counts gathered since the previous one, labelled with the phase
// that just ended; bench/bunnymark-callgrind adds the dumps up per phase.
// Outside valgrind, or outside the counted frames, a mark does nothing.
//
// Linking this file also wraps glBufferData and glBufferSubData (the engine
// is linked statically, so its calls bind here and are forwarded to the
// driver): each upload into the vertex buffer ends a "batch" phase and is
// counted as "upload"; the renderer uploads a window of vertices at a time,
// so its batching and its uploads alternate.
void startPhaseCounts();
void stopPhaseCounts();
void markPhase(const char* phaseThatEnded);

} // namespace bench
