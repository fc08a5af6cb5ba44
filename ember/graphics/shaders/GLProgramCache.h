#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>
#include <cstddef>
#include <unordered_map>

namespace ember {

class GLProgram;

// The built-in programs under their fixed keys (GLProgram::SHADER_NAME_...).
// Each is compiled the first time its key is asked for with a current GL
// context (compiling all 24 at start-up would spend most of that time on
// programs nothing draws with); asked without a context a built-in key
// answers null and is built at a later request. Holds one reference to each
// program.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    // Releases every program; later requests compile them again.
    static void destroyInstance();

    GLProgramCache() = default;
    ~GLProgramCache() override;

    // Compiles and links every built-in program not yet held. A program that
    // fails is logged and stored all the same, so its key keeps answering;
    // it draws nothing. An existing key keeps its program. Needs a current
    // GL context.
    void loadDefaultGLPrograms();

    // The program under key; a built-in not yet compiled is compiled now
    // when a GL context is current. Null when no program has that key.
    GLProgram* getGLProgram(const std::string& key);
    // Stores and retains program under key, replacing (and releasing) any
    // program stored there. A null program does nothing.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The programs held now: built-ins compiled so far and added ones.
    size_t size() const { return programs_.size(); }

private:
    std::unordered_map<std::string, GLProgram*> programs_; // retained
    // The light-count defines of the lit programs, taken when the first
    // built-in is compiled, so every program of this cache sees one set.
    std::string lightDefines_;
};

} // namespace ember
