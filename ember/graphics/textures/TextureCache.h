#pragma once

#include "ember/foundation/base/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace ember {

class FileUtils;
class Image;
class Scheduler;
class Texture2D;

// Maps full file paths (or caller keys) to textures, so every image file
// becomes at most one texture. The map holds one reference to each texture.
// Owned by the director, which calls waitForQuit before releasing it.
//
// Main thread only, except the loader thread of the asynchronous API: it
// only decodes files, never touches the map or GL; textures are made on the
// main thread, one per scheduler tick.
class TextureCache : public Ref {
public:
    using AsyncCallback = std::function<void(Texture2D*)>;

    TextureCache();
    ~TextureCache() override;

    // "<TextureCache | Number of textures = %d>"
    virtual std::string getDescription() const;

    // The texture of the file at path, decoding it on first use. Null when
    // the path cannot be resolved, the file cannot be decoded or the texture
    // cannot be made. The cache keeps the texture; the caller does not own it.
    Texture2D* addImage(const std::string& path);
    // The texture stored under key, else a new one made from image and stored
    // under key. Null when the texture cannot be made.
    Texture2D* addImage(Image* image, const std::string& key);

    // Decodes the file on the loader thread and calls callback on the main
    // thread with the texture (null when the file cannot be decoded). A
    // texture already cached is handed over at once.
    virtual void addImageAsync(const std::string& path, const AsyncCallback& callback);
    // Drops the callback of the first decoded, not yet delivered request for
    // path; requests still queued keep theirs.
    virtual void unbindImageAsync(const std::string& path);
    // Drops the callbacks of every decoded, not yet delivered request.
    virtual void unbindAllImageAsync();

    // By the key itself, else by the key's full path; null when absent.
    Texture2D* getTextureForKey(const std::string& key) const;
    // Releases the texture found as getTextureForKey finds it.
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Releases every texture that only the cache still holds.
    void removeUnusedTextures();
    size_t getTextureCount() const { return textures_.size(); }

    // One line per texture (key, reference count, GL name, size, bits per
    // pixel, kilobytes), then a total line.
    std::string getCachedTextureInfo() const;

    // Stops the loader thread and waits for it. Requests already queued are
    // decoded first; all of them are still delivered by the main-thread step.
    void waitForQuit();

    int getPendingAsyncCount() const { return pendingAsyncCount_; }

protected:
    // Stores texture under key, taking one reference, and releases a
    // different texture stored there before.
    void storeTexture(const std::string& key, Texture2D* texture);

private:
    // The image is made and released on the main thread (Ref counts are not
    // atomic); the loader thread only decodes into it. The file service is
    // held the same way, so a caller destroying it meanwhile cannot pull it
    // from under the loader, nor make the loader create another.
    struct AsyncStruct {
        std::string filename;
        AsyncCallback callback;
        Image* image;
        FileUtils* files;
    };
    // image is null when the file was not decoded (it failed, or the same
    // path was already decoded and waits ahead in the queue).
    struct ImageInfo {
        AsyncStruct* request;
        Image* image;
    };

    static std::string fullPathForKey(const std::string& key);
    // Main thread: lets go of what the request holds, then of the request.
    static void freeRequest(AsyncStruct* request);
    void startLoaderIfNeeded();
    void loadImages();
    void addImageAsyncCallBack(float dt);

    std::thread loader_;
    std::deque<AsyncStruct*> requestQueue_;
    std::deque<ImageInfo> resultQueue_;
    std::mutex requestMutex_;
    std::mutex resultMutex_;
    std::condition_variable requestCondition_; // paired with requestMutex_
    bool quit_ = false;                        // guarded by requestMutex_
    int pendingAsyncCount_ = 0;                // main thread
    Scheduler* scheduler_ = nullptr;           // retained while the step is scheduled
    std::unordered_map<std::string, Texture2D*> textures_;
};

} // namespace ember
