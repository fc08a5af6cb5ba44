/*
 * Decodes standard base64. Digits are packed six bits at a time into a 24-bit group that yields
 * three bytes, and the first '=' ends the input and settles any partial group. base64Decode wraps
 * the caller-buffer form with a malloc'd block sized for the worst case and frees it again on
 * error.
 */
#include "ember/foundation/utils/Base64.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace ember {

namespace {

// The value of a base64 digit, or -1 for any other byte (the zero byte too).
int digitValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

int base64DecodeInto(const unsigned char* in, size_t inLength, unsigned char* out, size_t* outLength) {
    // The length is zeroed before any check, so every early return reports no bytes written. A
    // null input is then treated as empty rather than as an error.
    if (outLength) {
        *outLength = 0;
    }
    if (!out || !outLength) {
        return 1;
    }
    if (!in) {
        inLength = 0;
    }

    uint32_t bits = 0;
    int pending = 0;
    size_t written = 0;
    bool sawPadding = false;
    for (size_t i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            sawPadding = true;
            break;
        }
        const int value = digitValue(in[i]);
        if (value < 0) {
            continue;
        }
        // The shift happens after each add except the fourth, so a full group ends with the first
        // digit in bits 18-23 and the three writes below take bytes from the top down.
        bits += static_cast<uint32_t>(value);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        } else {
            bits <<= 6;
        }
    }

    int errors = 0;
    if (sawPadding) {
        // Example "TWE=": the digits 19, 22 and 4 leave bits = 19<<18 | 22<<12 | 4<<6, and case 3
        // writes bytes 77 and 97. With two digits they sit at bits 12-23, so >>10 yields the
        // single byte.
        switch (pending) {
        case 3:
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            break;
        case 2:
            out[written++] = static_cast<unsigned char>(bits >> 10);
            break;
        case 1:
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
            errors = 1;
            break;
        default:
            break;
        }
    }
    *outLength = written;
    return errors;
}

ssize_t base64Decode(const unsigned char* in, size_t inLength, unsigned char** out) {
    if (!out) {
        return 0;
    }
    // Every four input bytes give at most three; the +3 covers a padded tail.
    auto* block = static_cast<unsigned char*>(std::malloc(inLength / 4 * 3 + 3));
    *out = block;
    if (!block) {
        return 0;
    }
    size_t length = 0;
    if (base64DecodeInto(in, inLength, block, &length) > 0) {
        std::printf("Base64Utils: error decoding");
        std::fflush(stdout);
        std::free(block);
        *out = nullptr;
        return 0;
    }
    return static_cast<ssize_t>(length);
}

} // namespace ember
