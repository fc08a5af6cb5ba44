/*
 * Checks the texture cache's bookkeeping: which keys hold which textures, and how references are
 * taken and given back when a texture is stored, replaced or removed. It also checks how
 * asynchronous requests come back through the director's scheduler, in request order and one per
 * frame. With no GL here, real images never become textures. A subclass files bare textures to
 * exercise the map, and async requests for files that don't exist come back as null.
 */
#include "ember/graphics/textures/TextureCache.h"

#include "ember/graphics/director/Director.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ember {
namespace {

// Textures cannot be made from images without GL; this cache files bare
// textures directly so the map's ownership rules can be checked.
class FilingCache : public TextureCache {
public:
    // Stores a fresh texture under key, then drops the creation reference, so the cache's
    // reference is the only one and a count of 1 means only the cache holds it. The returned
    // pointer is borrowed and goes when the cache lets go.
    Texture2D* file(const std::string& key) {
        auto* texture = new Texture2D();
        storeTexture(key, texture);
        texture->release();
        return texture;
    }
};

TEST(TextureCacheTest, ImagesThatCannotBecomeTexturesAreNotStored) {
    auto* cache = new TextureCache();
    auto* image = new Image();
    // An Image never initialised has no pixels, so no texture comes of it. A null image, a missing
    // file and an empty path fail the same way, and the count stays 0.
    EXPECT_EQ(cache->addImage(image, "/key"), nullptr);
    EXPECT_EQ(cache->addImage(nullptr, "/key"), nullptr);
    EXPECT_EQ(cache->addImage("/nonexistent.png"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(cache->getTextureForKey("/key"), nullptr);
    image->release();
    cache->release();
}

TEST(TextureCacheTest, StoredTextureIsFoundAndHeldOnce) {
    auto* cache = new FilingCache();
    Texture2D* texture = cache->file("/a.png");
    EXPECT_EQ(cache->getTextureForKey("/a.png"), texture);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    // A null image is handed the texture already filed under the key, so the lookup comes before
    // the image is used.
    EXPECT_EQ(cache->addImage(nullptr, "/a.png"), texture); // an existing key wins
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    cache->release();
}

TEST(TextureCacheTest, StoringOverAKeyReleasesTheTextureItReplaces) {
    auto* cache = new FilingCache();
    Texture2D* old = cache->file("/a.png");
    // Retained so the replaced texture outlives the cache's release: its count is 2 before the
    // second store and 1 after.
    old->retain();
    cache->file("/a.png");
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    old->release();
    cache->release();
}

TEST(TextureCacheTest, RemoveForKeyReleasesOnlyThatTexture) {
    auto* cache = new FilingCache();
    Texture2D* a = cache->file("/a.png");
    Texture2D* b = cache->file("/b.png");
    a->retain();
    cache->removeTextureForKey("/a.png");
    // Removing an absent key does nothing and leaves /b.png in place.
    cache->removeTextureForKey("/missing.png");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("/a.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("/b.png"), b);
    a->release();
    cache->release();
}

TEST(TextureCacheTest, RemoveUnusedDropsOnlyTexturesNothingElseHolds) {
    auto* cache = new FilingCache();
    Texture2D* used = cache->file("/used.png");
    cache->file("/unused.png");
    used->retain(); // as a sprite would
    // used has count 2 (the cache plus the retain), unused has 1, and only the latter is dropped.
    // After the release below, used is down to 1 and goes too.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("/used.png"), used);

    used->release();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    cache->release();
}

TEST(TextureCacheTest, RemoveAllReleasesEveryTexture) {
    auto* cache = new FilingCache();
    Texture2D* kept = cache->file("/a.png");
    cache->file("/b.png");
    kept->retain();
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    cache->release();
}

TEST(TextureCacheTest, CachedTextureInfoListsEachTextureThenTheTotal) {
    auto* cache = new FilingCache();
    EXPECT_EQ(cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");
    cache->file("/b.png")->retain();
    cache->file("/a.png");
    // Entries come out in key order, /a.png before /b.png though filed after it, and rc=2 for
    // /b.png counts the retain above. Bare textures have no GL name or size, so every figure is 0.
    EXPECT_EQ(cache->getCachedTextureInfo(), "\"/a.png\" rc=1 id=0 0 x 0 @ 0 bpp => 0 KB\n"
                                             "\"/b.png\" rc=2 id=0 0 x 0 @ 0 bpp => 0 KB\n"
                                             "TextureCache dumpDebugInfo: 2 textures, for 0 KB (0.00 MB)\n");
    // Balances the extra retain so that the cache's release frees /b.png.
    cache->getTextureForKey("/b.png")->release();
    cache->release();
}

// Steps the director's scheduler until count callbacks arrived (or a
// generous bound of frames passed), checking that no frame delivers two.
void stepUntil(const std::vector<std::string>& delivered, size_t count) {
    // An ASSERT inside a void helper only leaves the helper, and the caller's own checks then
    // report the shortfall. Sleeping a millisecond on an empty frame gives the loader thread time,
    // and 5000 frames bound the wait.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int frame = 0; frame < 5000 && delivered.size() < count; ++frame) {
        const size_t before = delivered.size();
        scheduler->update(1.0f / 60);
        ASSERT_LE(delivered.size(), before + 1) << "two textures in one frame";
        if (delivered.size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(TextureCacheAsyncTest, FilesThatCannotBeDecodedAreDeliveredAsNullInRequestOrder) {
    auto* cache = new TextureCache();
    std::vector<std::string> delivered;
    for (const char* path : {"/one.png", "/two.png", "/three.png"}) {
        cache->addImageAsync(path, [&delivered, path](Texture2D* texture) {
            EXPECT_EQ(texture, nullptr);
            delivered.push_back(path);
        });
    }
    // All three are pending at once, before any frame runs.
    EXPECT_EQ(cache->getPendingAsyncCount(), 3);
    stepUntil(delivered, 3);
    EXPECT_EQ(delivered, (std::vector<std::string>{"/one.png", "/two.png", "/three.png"}));
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    // Lets the loader finish before the cache is released.
    cache->waitForQuit();
    cache->release();
}

TEST(TextureCacheAsyncTest, CachedTextureIsHandedOverAtOnce) {
    auto* cache = new FilingCache();
    Texture2D* texture = cache->file("/a.png");
    Texture2D* got = nullptr;
    cache->addImageAsync("/a.png", [&got](Texture2D* t) { got = t; });
    // The callback runs inside addImageAsync, before it returns, and nothing is queued.
    EXPECT_EQ(got, texture);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    cache->release();
}

TEST(TextureCacheAsyncTest, TextureStoredMeanwhileIsDeliveredAndKept) {
    auto* cache = new FilingCache();
    std::vector<std::string> delivered;
    Texture2D* got = nullptr;
    cache->addImageAsync("/a.png", [&](Texture2D* t) {
        got = t;
        delivered.push_back("/a.png");
    });
    // Filed after the request but before any frame, so the delivery hands over this texture and
    // the stored entry survives the loader's result.
    Texture2D* stored = cache->file("/a.png");
    stepUntil(delivered, 1);
    EXPECT_EQ(got, stored);
    EXPECT_EQ(cache->getTextureForKey("/a.png"), stored);
    cache->release();
}

TEST(TextureCacheAsyncTest, UnboundRequestIsDeliveredSilently) {
    auto* cache = new TextureCache();
    std::vector<std::string> delivered;
    for (const char* path : {"/one.png", "/two.png"}) {
        cache->addImageAsync(path, [&delivered, path](Texture2D*) { delivered.push_back(path); });
    }
    // After this the loader has decoded both requests and stopped, so unbinding /one.png can only
    // act on a result waiting for delivery, not on a queued read.
    cache->waitForQuit(); // every queued request is decoded before the loader stops
    cache->unbindImageAsync("/one.png");
    stepUntil(delivered, 1);
    // Extra frames give a late /one.png delivery the chance to show up.
    for (int frame = 0; frame < 5; ++frame)
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(delivered, (std::vector<std::string>{"/two.png"}));
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    cache->release();
}

TEST(TextureCacheAsyncTest, WaitForQuitReturnsWhenTheLoaderIsIdle) {
    auto* cache = new TextureCache();
    // On a cache whose loader never started, this returns at once.
    cache->waitForQuit(); // never started
    std::vector<std::string> delivered;
    cache->addImageAsync("/one.png", [&delivered](Texture2D*) { delivered.push_back("one"); });
    stepUntil(delivered, 1);
    ASSERT_EQ(delivered.size(), 1u);
    cache->waitForQuit(); // the loader sleeps waiting for work
    cache->release();
}

TEST(TextureCacheAsyncTest, ReleasingWithUndeliveredRequestsStopsTheLoaderAndFreesThem) {
    auto* cache = new TextureCache();
    for (const char* path : {"/one.png", "/two.png"}) {
        // Any call after release fails the test, and the frames below give a stale delivery the
        // chance to run.
        cache->addImageAsync(path, [](Texture2D*) { ADD_FAILURE() << "delivered after release"; });
    }
    cache->release();
    for (int frame = 0; frame < 3; ++frame)
        Director::getInstance()->getScheduler()->update(1.0f / 60);
}

} // namespace
} // namespace ember
