/*
 * Keeps one lazily made map from names to animations for the whole process. The instance is
 * registered with host::ProcessState under a key when it is made, and destroyInstance removes that
 * registration before releasing it.
 */
#include "ember/graphics/sprites/AnimationCache.h"

#include "ember/graphics/sprites/Animation.h"
#include "host/app/ProcessState.h"

#include <new>

namespace ember {

namespace {
AnimationCache* sharedCache = nullptr;
}

AnimationCache* AnimationCache::getInstance() {
    // Made only on first call; a failed allocation leaves the pointer null, and the next call
    // tries again.
    if (!sharedCache) {
        sharedCache = new (std::nothrow) AnimationCache();
        // Registered only when the allocation succeeded, so destroyInstance is never listed for a
        // null cache.
        if (sharedCache) host::ProcessState::add("ember.AnimationCache", &AnimationCache::destroyInstance);
    }
    return sharedCache;
}

void AnimationCache::destroyInstance() {
    host::ProcessState::remove("ember.AnimationCache");
    safeRelease(sharedCache);
}

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    animations_.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    animations_.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    // A missing name comes back as null from Map::at.
    return animations_.at(name);
}

} // namespace ember
