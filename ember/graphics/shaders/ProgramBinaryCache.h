#pragma once

#include <string>

namespace ember {

class GLProgram;

// Linked programs kept as driver binaries in a folder, so that a later start
// loads them instead of compiling GLSL: Mesa's first compile in a process
// costs about 30 ms of start-up. Each file records the text its program was
// built from (the sources as compiled, attribute bindings, the driver's
// strings); a file whose text differs, that is damaged or too large, or that
// GL refuses is ignored, and the program built from source replaces it. Off
// until a folder is set, and wherever the driver offers no binary format.
// Main thread, with a current context.
class ProgramBinaryCache {
public:
    // Where binaries are read and written; empty turns the cache off. Sweeps
    // the temporary files that killed saves left there.
    static void setFolder(const std::string& folder);
    static const std::string& getFolder();

    // Loads the binary stored under key into program (as
    // GLProgram::initWithProgramBinary) when it was made from `identity`.
    static bool load(GLProgram* program, const std::string& key, const std::string& identity);
    // Stores the linked program's binary under key with identity, replacing
    // any file there atomically. False when nothing was stored.
    static bool save(const GLProgram* program, const std::string& key, const std::string& identity);

    // The file a key is stored in; empty while the cache is off.
    static std::string pathFor(const std::string& key);
};

} // namespace ember
