#pragma once

#include <string>
#include <vector>

namespace host {

// Opening a URL. Nothing is handed to a shell or another program: a valid
// URL is recorded, which is all a desktop stand-in needs. The platform layer
// logs it, through the HTTP client's reading of URLs, which this layer does
// not load.
class UrlOpener {
public:
    // An absolute URL: a scheme of letters, digits, '+', '-' or '.' starting
    // with a letter, then ':' and at least one more character, with no
    // spaces, control characters or bytes outside ASCII.
    static bool isValid(const std::string& url);
    // False (and nothing recorded) for an invalid URL.
    static bool open(const std::string& url);
    static const std::vector<std::string>& opened();
};

} // namespace host
