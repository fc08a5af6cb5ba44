#pragma once

#include <string>
#include <vector>

namespace host {

// The user's language settings, as the key-value defaults hold them.
class Locale {
public:
    // Locale identifiers, most preferred first ("zh-Hans-CN", "en-GB"); never empty.
    static std::vector<std::string> preferredLanguages();
    // The first of them, or "" when there is none.
    static std::string firstPreferredLanguage();
};

} // namespace host
