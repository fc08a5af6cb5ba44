// libFuzzer entry: the brace texts of sprite sheets ("{x,y}", "{{x,y},{w,h}}").
#include "ember/foundation/math/BraceText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string first;
    std::string second;
    // A split that reports success must give two non-empty parts; otherwise the trap makes the
    // fuzzer report the input.
    if (ember::splitWithForm(text, &first, &second) && (first.empty() || second.empty())) __builtin_trap();
    // Results are dropped: these parsers run only so the sanitizers watch them on any text.
    static_cast<void>(ember::pointFromString(text));
    static_cast<void>(ember::sizeFromString(text));
    static_cast<void>(ember::rectFromString(text));
    return 0;
}
