#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>
#include <cstddef>
#include <unordered_map>

namespace ember {

class GLProgram;

// The built-in programs under their fixed keys (GLProgram::SHADER_NAME_...),
// all compiled when the cache is first asked for with a current GL context;
// asked without one it holds no built-ins yet. Holds one reference to each
// program.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    // Releases every program; the next getInstance compiles them again.
    static void destroyInstance();

    GLProgramCache() = default;
    ~GLProgramCache() override;

    // Compiles and links every built-in program. A program that fails is
    // logged and stored all the same, so its key keeps answering; it draws
    // nothing. An existing key keeps its program.
    void loadDefaultGLPrograms();

    // Null when no program has that key.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores and retains program under key, replacing (and releasing) any
    // program stored there. A null program does nothing.
    void addGLProgram(GLProgram* program, const std::string& key);

    size_t size() const { return programs_.size(); }

private:
    std::unordered_map<std::string, GLProgram*> programs_; // retained
    bool defaultsLoaded_ = false;
};

} // namespace ember
