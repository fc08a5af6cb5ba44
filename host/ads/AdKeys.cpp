/*
 * Checks the format of application keys and shows keys in log lines without printing them whole.
 */
#include "host/ads/AdKeys.h"

namespace host {

namespace {
constexpr size_t kAdKeyLength = 32;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

bool isAdApplicationKey(const std::string& key) {
    // The length is checked first, so an empty key fails at once.
    if (key.size() != kAdKeyLength) return false;
    for (char c : key) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

std::string maskedForLog(const std::string& key) {
    std::string shown = "(" + std::to_string(key.size()) + " characters";
    // Keys shorter than 8 characters show only their length, for example "(5 characters)".
    if (key.size() >= 8) {
        std::string tail = key.substr(key.size() - 4);
        // Only printable ASCII reaches the log.
        for (char& c : tail) {
            // Spaces, control bytes and bytes outside 0x21 to 0x7E become '?', whether char is
            // signed or not.
            if (c < 0x21 || c > 0x7E) c = '?';
        }
        shown += ", ending " + tail;
    }
    return shown + ")";
}

} // namespace host
