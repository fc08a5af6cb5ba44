/*
 * Resolves a sound path. An absolute path passes through unchanged. Otherwise the path is split at
 * the last slash, so "sfx/hit.wav" becomes folder "sfx" and file "hit.wav", and that pair is
 * looked up in the main bundle.
 */
#include "ember/audio/ios/AEUtilities.h"

#include "host/files/Bundle.h"

std::string AEUtilities::fullPathFromRelativePath(const std::string& relativePath) {
    if (!relativePath.empty() && relativePath[0] == '/') return relativePath;
    const size_t slash = relativePath.rfind('/');
    const std::string file = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
    const std::string found = host::Bundle::main().pathForResource(file, folder);
    return found.empty() ? relativePath : found;
}
