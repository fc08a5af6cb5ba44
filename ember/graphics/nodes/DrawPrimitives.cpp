/*
 * Keeps the drawing colour and one retained reference to the uniform-colour program in file-level
 * state shared by every caller.
 */
#include "ember/graphics/nodes/DrawPrimitives.h"

#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"

namespace ember {
namespace DrawPrimitives {

namespace {

Color4F drawColor(1.0f, 1.0f, 1.0f, 1.0f);
GLProgram* program = nullptr; // retained
bool initialized = false;

} // namespace

void setDrawColor4F(float r, float g, float b, float a) {
    drawColor = Color4F(r, g, b, a);
}

const Color4F& getDrawColor() {
    return drawColor;
}

GLProgram* getProgram() {
    // initialized is set only after a successful lookup, so calls made while the cache has no
    // program keep retrying; teardown clears it so the next call fetches and retains again.
    if (!initialized) {
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        if (!program) return nullptr;
        program->retain();
        initialized = true;
    }
    return program;
}

bool isInitialized() {
    return initialized;
}

void teardown() {
    safeRelease(program);
    initialized = false;
}

} // namespace DrawPrimitives
} // namespace ember
