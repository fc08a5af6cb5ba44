// The --script parser on any text: accepted commands hold sane values, and a
// refusal's message quotes the line without a control character and cut short.
#include "app/ios/ProgramOptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void requirePrintable(const std::string& text, size_t maxSize) {
    if (text.size() > maxSize) std::abort();
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseScript(text, commands, error)) {
        // "script line N: cannot read "<80 characters, each up to 4 bytes>...""
        requirePrintable(error, 64 + 80 * 4 + 8);
        return 0;
    }
    for (const ScriptCommand& command : commands) {
        if (command.line < 1 || command.frames < 0) std::abort();
        if (!std::isfinite(command.x) || !std::isfinite(command.y)) std::abort();
        if (std::fabs(command.x) > 1e6f || std::fabs(command.y) > 1e6f) std::abort();
        if (command.kind == ScriptCommand::Kind::Shot) {
            if (command.name.empty() || command.name.find('/') != std::string::npos) std::abort();
            requirePrintable(command.name, size);
        }
    }
    requirePrintable(printableLine(text), 80 * 4 + 3);
    return 0;
}
