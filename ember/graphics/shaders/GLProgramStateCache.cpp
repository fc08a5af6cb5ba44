/*
 * Hands out one lazily made GLProgramState per GLProgram from a process-wide map. getInstance
 * builds the cache on first call and registers destroyInstance with the process state under a
 * fixed name. destroyInstance unregisters it and deletes the cache, whose destructor releases each
 * held state.
 */
#include "ember/graphics/shaders/GLProgramStateCache.h"

#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "host/app/ProcessState.h"

#include <new>

namespace ember {

namespace {

GLProgramStateCache* sharedStateCache = nullptr;

} // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!sharedStateCache) {
        // With nothrow, a failed allocation leaves the pointer null, so this call returns null and
        // the next call tries again.
        sharedStateCache = new (std::nothrow) GLProgramStateCache();
        if (sharedStateCache)
            host::ProcessState::add("ember.GLProgramStateCache", &GLProgramStateCache::destroyInstance);
    }
    return sharedStateCache;
}

void GLProgramStateCache::destroyInstance() {
    host::ProcessState::remove("ember.GLProgramStateCache");
    delete sharedStateCache;
    sharedStateCache = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    for (auto& entry : states_)
        entry.second->release();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (!program) return nullptr;
    auto it = states_.find(program);
    if (it != states_.end()) return it->second;
    auto* state = new (std::nothrow) GLProgramState();
    // A state whose init fails is freed at once, so the map never holds an uninitialised state.
    if (!state || !state->init(program)) {
        delete state;
        return nullptr;
    }
    states_.emplace(program, state); // takes the creation reference
    return state;
}

} // namespace ember
