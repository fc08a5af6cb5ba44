#pragma once

#include <string>
#include <vector>

namespace host {

// Opening a URL. Nothing is handed to a shell or another program: a valid
// URL is recorded, which is all a desktop stand-in needs. The platform layer
// logs it as withoutCredentials() shows it.
class UrlOpener {
public:
    // An absolute URL: a scheme of letters, digits, '+', '-' or '.' starting
    // with a letter, then ':' and at least one more character, with no
    // spaces, control characters or bytes outside ASCII.
    static bool isValid(const std::string& url);
    // False (and nothing recorded) for an invalid URL.
    static bool open(const std::string& url);
    static const std::vector<std::string>& opened();

    // A valid URL as it is spelled, less the user name and password of its
    // authority: what follows "//", or for http, https, ftp, ws and wss any
    // run of slashes and backslashes, up to the path, query or fragment,
    // read as a browser reads it (the last '@' ends the user part). A URL
    // with no authority (mailto:, tel:, data:) comes back whole.
    static std::string withoutCredentials(const std::string& url);
};

} // namespace host
