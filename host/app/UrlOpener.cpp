#include "host/app/UrlOpener.h"

#include "host/app/ProcessState.h"

namespace host {

namespace {
std::vector<std::string>& records() {
    static std::vector<std::string>* list = new std::vector<std::string>();
    return *list;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool UrlOpener::isValid(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!isAsciiLetter(url[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

bool UrlOpener::open(const std::string& url) {
    if (!isValid(url)) return false;
    ProcessState::add("host.UrlOpener", [] { records().clear(); });
    records().push_back(url);
    return true;
}

const std::vector<std::string>& UrlOpener::opened() {
    return records();
}

} // namespace host
