/*
 * Caches GPU textures by key, normally a file's full path, holding one reference to each. addImage
 * decodes and uploads on the calling thread; addImageAsync queues a request for a single loader
 * thread, which decodes it and moves it to resultQueue_, and a scheduled step then makes the
 * texture from each result and calls its callback. requestMutex_ guards the request queue and
 * quit_, resultMutex_ the result queue. pendingAsyncCount_ counts requests not yet finished and
 * keeps the step scheduled only while it is above zero.
 */
#include "ember/graphics/textures/TextureCache.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace ember {

TextureCache::TextureCache() = default;

// The loader is joined first: it drains the request queue into resultQueue_ before exiting, so
// afterwards every unfinished request sits there and no thread touches it. Their callbacks are not
// called.
TextureCache::~TextureCache() {
    waitForQuit();
    if (scheduler_) {
        scheduler_->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack), this);
        safeRelease(scheduler_);
    }
    for (const ImageInfo& info : resultQueue_)
        freeRequest(info.request);
    resultQueue_.clear();
    for (auto& entry : textures_)
        entry.second->release();
}

std::string TextureCache::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>",
                  static_cast<int>(textures_.size()));
    return text;
}

std::string TextureCache::fullPathForKey(const std::string& key) {
    // One texture per file, whichever name reached it.
    return FileUtils::getInstance()->fullPathForFilename(key);
}

// Retains before inserting, so storing the texture already under the key releases a reference
// without dropping its count to 0. A different texture under the same key replaces the old one,
// which loses the cache's reference.
void TextureCache::storeTexture(const std::string& key, Texture2D* texture) {
    texture->retain();
    auto [it, inserted] = textures_.emplace(key, texture);
    if (!inserted) {
        it->second->release();
        it->second = texture;
    }
}

// Returns a cached texture without retaining it; a new texture's only remaining reference is the
// cache's, so it lives until removed from the cache.
Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = fullPathForKey(path);
    if (fullPath.empty()) {
        log("TextureCache: cannot load %s: not found", path.c_str());
        return nullptr;
    }
    auto it = textures_.find(fullPath);
    if (it != textures_.end()) return it->second;

    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    // The image reports its own failures; the cache adds only the GPU's limit.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    const bool decoded = image->initWithImageFile(fullPath);
    // With a limit of 4096, an 8192 × 100 image is refused; a failed decode skips both branches
    // and returns null.
    if (decoded && (image->getWidth() > maxSize || image->getHeight() > maxSize)) {
        log("TextureCache: cannot load %s: %d x %d pixels is larger than the GPU's largest texture (%d)",
            path.c_str(), image->getWidth(), image->getHeight(), maxSize);
    } else if (decoded) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(image)) {
            storeTexture(fullPath, texture);
            texture->release(); // the cache's reference is the lasting one
        } else {
            safeRelease(texture);
        }
    }
    image->release();
    return texture;
}

// The key is used exactly as given, not resolved to a path. Unlike the path version, the creating
// reference of a new texture is autoreleased, so the caller still gets it while the cache holds
// its own.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    storeTexture(key, texture);
    texture->autorelease();
    return texture;
}

// The key as given is tried first, so keys stored by addImage with an Image are found; a miss
// retries with the key resolved to a full path.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(fullPathForKey(key));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(fullPathForKey(key));
    if (it == textures_.end()) return;
    it->second->release();
    textures_.erase(it);
}

void TextureCache::removeAllTextures() {
    for (auto& entry : textures_)
        entry.second->release();
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means the cache's reference is the only one left.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            // erase returns the next iterator, so the loop never advances past a removed one.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

std::string TextureCache::getCachedTextureInfo() const {
    // Sorted by key so the report reads the same every time.
    std::vector<const std::pair<const std::string, Texture2D*>*> entries;
    entries.reserve(textures_.size());
    for (const auto& entry : textures_)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });

    std::string info;
    char line[4096];
    unsigned long totalBytes = 0;
    for (const auto* entry : entries) {
        const Texture2D* texture = entry->second;
        const unsigned long wide = static_cast<unsigned long>(texture->getPixelsWide());
        const unsigned long high = static_cast<unsigned long>(texture->getPixelsHigh());
        const unsigned long bpp = texture->getBitsPerPixelForFormat();
        // 256 × 256 at 32 bpp gives 262,144 bytes, shown as 256 KB; formats without a
        // bits-per-pixel entry count 0.
        const unsigned long bytes = wide * high * bpp / 8;
        totalBytes += bytes;
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry->first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), wide, high, static_cast<long>(bpp),
                      bytes / 1024);
        info += line;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(textures_.size()), totalBytes / 1024,
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

// A cached texture, or a failed allocation, calls the callback before this returns; otherwise it
// is called later from addImageAsyncCallBack.
void TextureCache::addImageAsync(const std::string& path, const AsyncCallback& callback) {
    const std::string fullPath = fullPathForKey(path);
    auto it = textures_.find(fullPath);
    if (it != textures_.end()) {
        if (callback) callback(it->second);
        return;
    }
    Image* image = new (std::nothrow) Image();
    auto* request = image ? new (std::nothrow)
                                AsyncStruct{fullPath, callback, image, FileUtils::holdInstance()}
                          : nullptr;
    if (!request) {
        if (image) image->release();
        if (callback) callback(nullptr);
        return;
    }
    startLoaderIfNeeded();
    // The first pending request schedules the result step on the current frame context's
    // scheduler, retained so it can be unscheduled later; further requests reuse that schedule.
    if (pendingAsyncCount_ == 0) {
        Scheduler* scheduler = FrameContext::current()->getScheduler();
        safeAssign(scheduler_, scheduler);
        if (scheduler_) {
            scheduler_->schedule(schedule_selector(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
        }
    }
    // No lock guards pendingAsyncCount_: it changes only here and in addImageAsyncCallBack.
    ++pendingAsyncCount_;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        requestQueue_.push_back(request);
    }
    // Notified after the lock is released, so the woken loader can take the mutex at once.
    requestCondition_.notify_one();
}

// Releases the decode target whether or not decoding succeeded, then deletes the request.
void TextureCache::freeRequest(AsyncStruct* request) {
    request->image->release();
    FileUtils::releaseInstance(request->files);
    delete request;
}

void TextureCache::startLoaderIfNeeded() {
    // While a loader is joinable it serves every request; once waitForQuit has joined it, a new
    // one can start.
    if (loader_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        // Reset before the thread exists: left true, a new loader would exit as soon as the queue
        // empties.
        quit_ = false;
    }
    loader_ = std::thread(&TextureCache::loadImages, this);
}

void TextureCache::loadImages() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(requestMutex_);
            // Requests already queued are still decoded after a quit.
            requestCondition_.wait(lock, [this] { return quit_ || !requestQueue_.empty(); });
            // The queue can be empty here only once quit_ is set, since the wait otherwise holds
            // until a request arrives.
            if (requestQueue_.empty()) break;
            request = requestQueue_.front();
            requestQueue_.pop_front();
        }
        bool alreadyDecoded;
        {
            std::lock_guard<std::mutex> lock(resultMutex_);
            // A duplicate request whose path already has a decoded result waiting is not decoded
            // again; its null image makes the step look the texture up, and results are handled in
            // order, so the earlier one has stored it by then unless making that texture failed.
            alreadyDecoded =
                std::any_of(resultQueue_.begin(), resultQueue_.end(), [request](const ImageInfo& info) {
                    return info.image && info.request->filename == request->filename;
                });
        }
        // Decoded outside the lock, so the main thread's step never waits on it.
        Image* image = nullptr;
        if (!alreadyDecoded &&
            request->image->initWithImageFileThreadSafe(request->filename, request->files)) {
            image = request->image;
        }
        std::lock_guard<std::mutex> lock(resultMutex_);
        // image stays null when decoding failed or was skipped.
        resultQueue_.push_back({request, image});
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    // One result per call, so at most one texture is made per scheduled step.
    ImageInfo info{};
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        // The lock covers only the pop; texture creation and the callback run without it.
        if (resultQueue_.empty()) return;
        info = resultQueue_.front();
        resultQueue_.pop_front();
    }
    AsyncStruct* request = info.request;

    // A texture made meanwhile (by addImage or an earlier request) is kept.
    Texture2D* texture = getTextureForKey(request->filename);
    if (!texture && info.image) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(info.image)) {
            storeTexture(request->filename, texture);
            texture->release();
        } else {
            safeRelease(texture);
        }
    }

    // Taken out before freeRequest deletes the request that holds it.
    AsyncCallback callback = std::move(request->callback);
    freeRequest(request);
    // The last pending request unschedules the step and drops the scheduler reference.
    if (--pendingAsyncCount_ == 0 && scheduler_) {
        scheduler_->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack), this);
        safeRelease(scheduler_);
    }
    // Last: the callback may release this cache.
    if (callback) callback(texture);
}

// Only a result already decoded and waiting is affected, and only the first one for that path; a
// request still in requestQueue_ keeps its callback. The texture is still made and cached.
void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string fullPath = fullPathForKey(path);
    std::lock_guard<std::mutex> lock(resultMutex_);
    for (ImageInfo& info : resultQueue_) {
        if (info.request->filename == fullPath) {
            info.request->callback = nullptr;
            return;
        }
    }
}

// Requests still waiting to be decoded keep their callbacks.
void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(resultMutex_);
    for (ImageInfo& info : resultQueue_)
        info.request->callback = nullptr;
}

// quit_ is set under requestMutex_ so the loader cannot miss it between testing the predicate and
// waiting. The join returns only after every queued request has been decoded.
void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        quit_ = true;
    }
    requestCondition_.notify_all();
    if (loader_.joinable()) loader_.join();
}

} // namespace ember
