/*
 * Maps each sound file path to an engine buffer id. bufferForFile loads the file through the
 * engine on its first request and caches the id. releaseBufferForFile unloads the buffer and keeps
 * the id for reuse. New ids come from the freed list first, newest first, and otherwise from a
 * counter that only grows.
 */
#include "ember/audio/ios/AEBufferManager.h"

#include "ember/audio/ios/AESoundEngine.h"

AEBufferManager::AEBufferManager(AESoundEngine* engine) : soundEngine_(engine) {
    loadedBuffers_.reserve(64);
}

int AEBufferManager::takeBufferId() {
    if (!freedBuffers_.empty()) {
        const int id = freedBuffers_.back();
        freedBuffers_.pop_back();
        return id;
    }
    return nextBufferId_++;
}

int AEBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = loadedBuffers_.find(filePath);
    if (found != loadedBuffers_.end()) return found->second;
    if (!create) return -1;
    const int id = takeBufferId();
    if (soundEngine_->loadBuffer(id, filePath)) {
        loadedBuffers_[filePath] = id;
        return id;
    }
    // A failed load hands the id back, so the next request reuses it instead of growing the
    // counter.
    freedBuffers_.push_back(id);
    return -1;
}

void AEBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto found = loadedBuffers_.find(filePath);
    if (found == loadedBuffers_.end()) return;
    const int id = found->second;
    soundEngine_->unloadBuffer(id);
    loadedBuffers_.erase(found);
    freedBuffers_.push_back(id);
}
