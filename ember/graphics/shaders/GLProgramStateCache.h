#pragma once

#include <cstddef>
#include <unordered_map>

namespace ember {

class GLProgram;
class GLProgramState;

// One shared program state per program. The cache holds one reference to
// each state (and so, through it, to each program).
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state and forgets the cache.
    static void destroyInstance();

    GLProgramStateCache() = default;
    ~GLProgramStateCache();
    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

    // The program's state, made on first use; null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

    size_t size() const { return states_.size(); }

private:
    std::unordered_map<GLProgram*, GLProgramState*> states_; // retained
};

} // namespace ember
