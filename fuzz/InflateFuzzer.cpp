// libFuzzer entry: zlib and gzip inflation (both forms of
// inflateMemoryWithHint) and the engine's compressed container ("EMZ!" and
// scrambled "EMZp"), on the same bytes.
#include "ember/foundation/utils/ZipUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using ember::ZipUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both take mutable buffers (the container is descrambled in place).
    std::vector<unsigned char> copy(data, data + size);
    const auto length = static_cast<ssize_t>(size);

    unsigned char* out = nullptr;
    // A stream may inflate to nothing: length 0 with a block. Small hints
    // (inflateMemory's own is 256 KB) keep the sanitizer's large-block
    // mapping out of every run and make the block grow.
    const ssize_t inflated = ZipUtils::inflateMemoryWithHint(copy.data(), length, &out, 4096);
    if (inflated < 0 || (inflated > 0 && !out)) __builtin_trap();
    if (inflated > 0) {
        volatile unsigned char last = out[inflated - 1];
        static_cast<void>(last);
    }
    std::free(out);

    out = nullptr;
    ssize_t hinted = 0;
    ZipUtils::inflateMemoryWithHint(copy.data(), length, &out, &hinted, 1);
    if (hinted != inflated) __builtin_trap();
    std::free(out);

    out = nullptr;
    static_cast<void>(ZipUtils::isGZipBuffer(copy.data(), length));
    if (ZipUtils::isEMZBuffer(copy.data(), length)) {
        const int unpacked = ZipUtils::inflateEMZBuffer(copy.data(), length, &out);
        if ((unpacked < 0 && out) || (unpacked > 0 && !out)) __builtin_trap();
        if (out && unpacked > 0) {
            volatile unsigned char last = out[unpacked - 1];
            static_cast<void>(last);
        }
        std::free(out);
    }
    return 0;
}
