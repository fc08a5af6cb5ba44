#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AESoundEngine;

struct AEBufferLoadRequest {
    std::string filePath;
    int soundId = -1;
};

// The engine's loader thread: decodes and loads batches of sound files in the
// order they came, so decoding never holds up a frame. Started with the first
// batch; joined when the engine goes (a batch in progress finishes first).
class AEAsynchBufferLoader {
public:
    explicit AEAsynchBufferLoader(AESoundEngine* engine) : soundEngine_(engine) {}
    ~AEAsynchBufferLoader();
    AEAsynchBufferLoader(const AEAsynchBufferLoader&) = delete;
    AEAsynchBufferLoader& operator=(const AEAsynchBufferLoader&) = delete;

    void enqueue(const std::vector<AEBufferLoadRequest>& requests);
    // Returns once no queued or running request loads `soundId`.
    void waitFor(int soundId);

private:
    void main();
    bool pending(int soundId) const;

    AESoundEngine* soundEngine_; // owner
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<AEBufferLoadRequest>> loadRequests_;
    std::vector<AEBufferLoadRequest> running_;
    bool quit_ = false;
    std::thread thread_;
};
