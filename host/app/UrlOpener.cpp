/*
 * Checks, records and cleans URLs without handing them to anything else. open keeps each valid URL
 * in a process-wide list and registers a ProcessState reset that clears that list.
 * withoutCredentials only rewrites the authority part of a URL, and only for schemes that have
 * one.
 */
#include "host/app/UrlOpener.h"

#include "host/app/ProcessState.h"

#include <algorithm>

namespace host {

namespace {
std::vector<std::string>& records() {
    // Allocated and never deleted, so the list is not destroyed when the process exits.
    static std::vector<std::string>* list = new std::vector<std::string>();
    return *list;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Schemes a browser reads an authority after, slashes or not
// ("https:user@host/" has one). file is such a scheme too, but it never
// takes a user; with "//" the general rule covers it.
bool authorityNeedsNoSlashes(const std::string& url, size_t colon) {
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
        scheme += lowerAscii(url[i]);
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}
} // namespace

bool UrlOpener::isValid(const std::string& url) {
    const size_t colon = url.find(':');
    // Rejects an empty scheme (":x") and a URL that ends at its colon ("mailto:").
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!isAsciiLetter(url[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // Covers the scheme too. Reading as unsigned char makes bytes of 0x80 and above fail the upper
    // bound.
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

std::string UrlOpener::withoutCredentials(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return url;
    size_t start = colon + 1;
    const char* authorityEnds = "/?#";
    if (authorityNeedsNoSlashes(url, colon)) {
        // Backslashes are slashes to a browser in these schemes.
        while (start < url.size() && (url[start] == '/' || url[start] == '\\'))
            ++start;
        authorityEnds = "/\\?#";
    } else if (url.compare(start, 2, "//") == 0) {
        start += 2;
    } else {
        // A scheme with no "//" (mailto:, tel:) has no authority to clean.
        return url;
    }
    const size_t end = std::min(url.find_first_of(authorityEnds, start), url.size());
    // rfind: in "x@y@z" only "z" is kept as the host.
    const size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string::npos) return url;
    return url.substr(0, start) + url.substr(start + at + 1);
}

} // namespace host
