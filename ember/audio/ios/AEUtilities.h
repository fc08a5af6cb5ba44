#pragma once

#include <string>

class AEUtilities {
public:
    // An absolute path as it is; otherwise the file looked up in the resource
    // bundle (folder part and last component), or the path unchanged when the
    // bundle has no such file.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};
