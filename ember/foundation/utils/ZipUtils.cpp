#include "ember/foundation/utils/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ember {

namespace {

constexpr ssize_t kDefaultHint = 256 * 1024;
// Used in place of a hint that could never grow by doubling.
constexpr ssize_t kMinimumHint = 1024;
constexpr ssize_t kEMZHeaderSize = 16;

constexpr size_t kKeyStreamWords = 1024;
// Words XORed in full before only every 64th one is.
constexpr size_t kFullyScrambledWords = 512;
constexpr size_t kSparseStride = 64;

uint32_t readBigEndian16(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t readLittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeLittleEndian32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Corrected block TEA (XXTEA), encrypting in place.
void xxteaEncrypt(uint32_t* v, size_t n, const uint32_t key[4]) {
    if (n < 2) {
        return;
    }
    constexpr uint32_t kDelta = 0x9E3779B9u;
    size_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y = 0;
    auto mix = [&](size_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    while (rounds-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mix(p, e);
        }
        y = v[0];
        z = v[n - 1] += mix(p, e);
    }
}

const std::array<uint32_t, kKeyStreamWords>& keyStream() {
    // Made once; a function-local static is also safe should a loader thread
    // ever get here first.
    static const std::array<uint32_t, kKeyStreamWords> stream = [] {
        static const uint32_t key[4] = {0x6D6F7276u, 0x616E6521u, 0x656D6265u, 0x72C0FFEEu};
        std::array<uint32_t, kKeyStreamWords> block{};
        for (size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<uint32_t>(i) * 0x01000193u + 0x811C9DC5u;
        }
        xxteaEncrypt(block.data(), block.size(), key);
        return block;
    }();
    return stream;
}

void fail(z_stream& stream, unsigned char*& block) {
    inflateEnd(&stream);
    std::free(block);
    block = nullptr;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint) {
    if (outLength) {
        *outLength = 0;
    }
    if (!out) {
        return Z_STREAM_ERROR;
    }
    *out = nullptr;
    if (!outLength || inLength < 0 || (!in && inLength > 0)) {
        return Z_STREAM_ERROR;
    }

    size_t capacity = static_cast<size_t>(outLengthHint > 0 ? outLengthHint : kMinimumHint);
    unsigned char* block = static_cast<unsigned char*>(std::malloc(capacity));
    if (!block) {
        return Z_MEM_ERROR;
    }

    z_stream stream{};
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        std::free(block);
        return err;
    }

    // zlib counts in uInt, so longer inputs and outputs go through in slices.
    const unsigned char* nextIn = in;
    size_t inLeft = static_cast<size_t>(inLength);
    size_t produced = 0;
    for (;;) {
        if (produced == capacity) {
            if (capacity >= ZipUtils::MAX_INFLATED_SIZE) {
                fail(stream, block);
                return Z_MEM_ERROR;
            }
            const size_t grownCapacity = std::min(capacity * 2, ZipUtils::MAX_INFLATED_SIZE);
            auto* grown = static_cast<unsigned char*>(std::realloc(block, grownCapacity));
            if (!grown) {
                fail(stream, block);
                return Z_MEM_ERROR;
            }
            block = grown;
            capacity = grownCapacity;
        }
        if (stream.avail_in == 0 && inLeft > 0) {
            const size_t slice = inLeft < UINT_MAX ? inLeft : UINT_MAX;
            stream.next_in = const_cast<Bytef*>(nextIn);
            stream.avail_in = static_cast<uInt>(slice);
            nextIn += slice;
            inLeft -= slice;
        }
        const size_t room = capacity - produced;
        stream.next_out = block + produced;
        stream.avail_out = static_cast<uInt>(room < UINT_MAX ? room : UINT_MAX);
        const uInt outBefore = stream.avail_out;
        const uInt inBefore = stream.avail_in;

        err = inflate(&stream, Z_NO_FLUSH);
        produced += outBefore - stream.avail_out;

        if (err == Z_STREAM_END) {
            break;
        }
        if (err == Z_NEED_DICT) {
            err = Z_DATA_ERROR;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) {
            fail(stream, block);
            return err;
        }
        // Stopping with output room left means inflate wants more input; with
        // none to give, or with nothing consumed or produced, the stream is
        // truncated or stuck.
        const bool stalled = stream.avail_in == inBefore && stream.avail_out == outBefore;
        const bool starved = stream.avail_out > 0 && stream.avail_in == 0 && inLeft == 0;
        if (stalled || starved) {
            fail(stream, block);
            return Z_DATA_ERROR;
        }
    }

    err = inflateEnd(&stream);
    if (err != Z_OK) {
        std::free(block);
        return err;
    }
    *out = block;
    *outLength = static_cast<ssize_t>(produced);
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    ssize_t length = 0;
    const int err = inflateMemoryWithHint(in, inLength, out, &length, outLengthHint);
    return err == Z_OK ? length : 0;
}

ssize_t ZipUtils::inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isEMZBuffer(const unsigned char* buffer, ssize_t length) {
    if (!buffer || length < kEMZHeaderSize) {
        return false;
    }
    return std::memcmp(buffer, "EMZ!", 4) == 0 || std::memcmp(buffer, "EMZp", 4) == 0;
}

void ZipUtils::applyEMZKeyStream(unsigned char* buffer, ssize_t length) {
    if (!buffer || length < kEMZHeaderSize) {
        return;
    }
    const auto& stream = keyStream();
    unsigned char* words = buffer + 12;
    const size_t wordCount = static_cast<size_t>(length - 12) / 4;
    size_t next = 0;
    auto scramble = [&](size_t index) {
        unsigned char* p = words + index * 4;
        writeLittleEndian32(p, readLittleEndian32(p) ^ stream[next]);
        next = (next + 1) % kKeyStreamWords;
    };
    const size_t fully = wordCount < kFullyScrambledWords ? wordCount : kFullyScrambledWords;
    for (size_t i = 0; i < fully; ++i) {
        scramble(i);
    }
    for (size_t i = kFullyScrambledWords; i < wordCount; i += kSparseStride) {
        scramble(i);
    }
}

int ZipUtils::inflateEMZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
    if (!out) {
        return -1;
    }
    *out = nullptr;
    if (!buffer || length < kEMZHeaderSize || std::memcmp(buffer, "EMZ", 3) != 0) {
        return -1;
    }
    const uint32_t compression = readBigEndian16(buffer + 4);
    const uint32_t version = readBigEndian16(buffer + 6);
    if (buffer[3] == '!') {
        if (version > 2 || compression != 0) {
            return -1;
        }
    } else if (buffer[3] == 'p') {
        if (version != 0 || compression != 0) {
            return -1;
        }
        applyEMZKeyStream(buffer, length);
    } else {
        return -1;
    }

    // The length is returned as an int, so anything wider is refused rather
    // than turned negative; past the inflation limit it is refused too.
    const uint32_t expected = readBigEndian32(buffer + 12);
    if (expected > static_cast<uint32_t>(INT_MAX) || expected > ZipUtils::MAX_INFLATED_SIZE) {
        return -1;
    }
    // Deflate turns each byte into at most 1032 (258-byte matches coded in two
    // bits): a claim the stream cannot reach is refused before its block is
    // allocated, so a few bytes cannot ask for hundreds of megabytes.
    constexpr uint64_t kMaxDeflateRatio = 1032;
    if (expected > static_cast<uint64_t>(length - kEMZHeaderSize) * kMaxDeflateRatio) {
        return -1;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
    if (!block) {
        return -1;
    }
    uLongf produced = expected;
    const int err =
        uncompress(block, &produced, buffer + kEMZHeaderSize, static_cast<uLong>(length - kEMZHeaderSize));
    // A stream shorter than its header claims would leave the tail of the block
    // uninitialised, so it fails like any other corrupt container.
    if (err != Z_OK || produced != expected) {
        std::free(block);
        return -1;
    }
    *out = block;
    return static_cast<int>(expected);
}

} // namespace ember
