#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class AESoundEngine;

// Sound files to buffer ids: one id per path (the path exactly as given),
// ids of unloaded files reused last-in first-out.
class AEBufferManager {
public:
    explicit AEBufferManager(AESoundEngine* engine);

    // The file's id; when it has none and `create` is set, it is loaded now.
    // -1 when it has none or cannot be loaded.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    int takeBufferId();

    std::unordered_map<std::string, int> loadedBuffers_;
    std::vector<int> freedBuffers_;
    AESoundEngine* soundEngine_; // not owned
    int nextBufferId_ = 0;
};
