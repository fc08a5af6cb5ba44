/*
 * Converts bytes to and from standard base64. encodeBase64 packs each three bytes into a 24-bit
 * group and splits it into four 6-bit indexes into kAlphabet. decodeBase64 reverses this through
 * sextetOf, skips XML white space and checks the padding once the text ends.
 */
#include "host/plist/Base64.h"

namespace host {
namespace {

// Index i holds the character for the 6-bit value i; sextetOf is its inverse.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Four characters for each started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three characters and "=".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (rest == 2) group |= uint32_t(bytes[i + 1]) << 8;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

bool decodeBase64(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint32_t group = 0;
    int sextets = 0;
    int padding = 0;
    for (char c : text) {
        if (isXmlSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int value = sextetOf(c);
        // Any character after an '=' fails, so padding can only end the text.
        if (value < 0 || padding > 0) return false; // data after padding
        group = (group << 6) | uint32_t(value);
        if (++sextets == 4) {
            bytes.push_back(uint8_t(group >> 16));
            bytes.push_back(uint8_t(group >> 8));
            bytes.push_back(uint8_t(group));
            group = 0;
            sextets = 0;
        }
    }
    // A lone sextet carries 6 bits, less than one byte.
    if (sextets == 1 || padding > 2) return false;
    // Padding, when present, must complete the group: "QQ==" passes (2 + 2) and "QQ=" fails.
    if (padding > 0 && sextets + padding != 4) return false;
    // The leftover bits are dropped. For "QQ", Q is 16, so group is 16 << 6 | 16 = 1040, and 1040
    // >> 4 gives the one byte 65.
    if (sextets == 2) {
        bytes.push_back(uint8_t(group >> 4));
    } else if (sextets == 3) {
        bytes.push_back(uint8_t(group >> 10));
        bytes.push_back(uint8_t(group >> 2));
    }
    return true;
}

} // namespace host
