// libFuzzer entry: base64 decoding, allocating and into a caller's block.
#include "ember/foundation/utils/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    const ssize_t decoded = ember::base64Decode(data, size, &out);
    if (decoded < 0 || (decoded > 0 && !out)) __builtin_trap();
    if (decoded > 0) {
        volatile unsigned char last = out[decoded - 1];
        static_cast<void>(last);
    }

    // Exactly the promised room, so a write past it shows.
    std::vector<unsigned char> block(size / 4 * 3 + 3);
    size_t written = 0;
    const int errors = ember::base64DecodeInto(data, size, block.data(), &written);
    if (written > block.size()) __builtin_trap();
    // Both decoders read the same text the same way.
    if (errors == 0 && decoded > 0 &&
        (static_cast<size_t>(decoded) != written || std::memcmp(out, block.data(), written) != 0)) {
        __builtin_trap();
    }
    std::free(out);
    return 0;
}
