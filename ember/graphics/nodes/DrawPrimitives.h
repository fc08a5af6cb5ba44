#pragma once

#include "ember/foundation/math/Color.h"

namespace ember {

class GLProgram;

// The shared state of immediate primitive drawing: the current colour and
// one reference to the uniform-colour program, taken on first use. Main
// thread only. The director's reset calls teardown.
namespace DrawPrimitives {

// Opaque white until set.
void setDrawColor4F(float r, float g, float b, float a);
const Color4F& getDrawColor();
// The program ("ShaderPosition_uColor"), retained on first use; null when
// the program cache has none (no GL context yet).
GLProgram* getProgram();
bool isInitialized();
// Releases the program reference and clears the flag.
void teardown();

} // namespace DrawPrimitives
} // namespace ember
