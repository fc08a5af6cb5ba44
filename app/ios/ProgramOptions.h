#pragma once

#include "host/text/PrintableLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of an input script. Coordinates are window points, origin top-left.
struct ScriptCommand {
    enum class Kind { Wait, Tap, Down, Move, Up, Shot, Quit };
    Kind kind = Kind::Wait;
    int64_t frames = 0; // Wait
    float x = 0.0f;
    float y = 0.0f;
    std::string name; // Shot: a plain file name
    int line = 0;
};

struct ProgramOptions {
    bool headless = false;
    bool help = false;
    bool stats = false;   // the director's statistics on screen
    bool verbose = false; // the service stand-ins' records on standard error
    int64_t frames = 0;   // 0: until closed or quit
    std::string scriptPath;
    std::vector<ScriptCommand> script;
    std::string shotsDir;
    std::string dataDir;
    std::string resourcesDir;
};

// The largest script accepted, in bytes.
constexpr size_t kMaxScriptBytes = 1 << 20;

// Parses the command line (argv[0] is the program). False with a message
// naming the culprit in *error; the script file is read and parsed too.
bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions& options, std::string& error);

// Parses a script text. Blank lines and lines starting with '#' are skipped.
bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands, std::string& error);

const char* programUsage();

// Messages quote lines as the host layer shows them.
using host::printableLine;
