/*
 * Reads the user's language list from the standard key-value defaults; the first entry falls back
 * to an empty string when the list is empty.
 */
#include "host/app/Locale.h"

#include "host/defaults/UserDefaults.h"

namespace host {

std::vector<std::string> Locale::preferredLanguages() {
    return UserDefaults::standard().preferredLanguages();
}

std::string Locale::firstPreferredLanguage() {
    const std::vector<std::string> languages = preferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

} // namespace host
