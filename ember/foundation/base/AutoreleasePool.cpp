#include "ember/foundation/base/AutoreleasePool.h"

#include "ember/foundation/base/Ref.h"
#include "host/app/ProcessState.h"

#include <new>

namespace ember {

namespace {
const char* const firstPoolName = "ember autorelease pool";
PoolManager* poolManager = nullptr;
} // namespace

AutoreleasePool::AutoreleasePool(const std::string& name) : name_(name) {
    pendingObjects_.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by a clear may autorelease more objects; drain them too so
    // nothing is left behind when the pool goes away.
    while (!pendingObjects_.empty())
        clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) {
    pendingObjects_.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> releasing;
    releasing.swap(pendingObjects_);
    for (Ref* object : releasing)
        object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    for (const Ref* pending : pendingObjects_) {
        if (pending == object) return true;
    }
    return false;
}

PoolManager* PoolManager::getInstance() {
    if (!poolManager) {
        poolManager = new (std::nothrow) PoolManager();
        // Stored before the first pool is made: its constructor looks the
        // manager up again to push itself.
        new AutoreleasePool(firstPoolName);
        host::ProcessState::add("ember.PoolManager", &PoolManager::restoreFirstState);
    }
    return poolManager;
}

void PoolManager::restoreFirstState() {
    if (!poolManager) return;
    // A pool pushed by a caller belongs to that caller: only the current one
    // is drained then.
    if (poolManager->poolStack_.size() > 1) {
        poolManager->getCurrentPool()->clear();
        return;
    }
    destroyInstance();
}

void PoolManager::destroyInstance() {
    host::ProcessState::remove("ember.PoolManager");
    delete poolManager;
    poolManager = nullptr;
}

PoolManager::PoolManager() {
    poolStack_.reserve(10);
}

PoolManager::~PoolManager() {
    while (!poolStack_.empty())
        delete poolStack_.back();
}

AutoreleasePool* PoolManager::getCurrentPool() const {
    return poolStack_.back();
}

bool PoolManager::isObjectInPools(const Ref* object) const {
    for (const AutoreleasePool* pool : poolStack_) {
        if (pool->contains(object)) return true;
    }
    return false;
}

void PoolManager::push(AutoreleasePool* pool) {
    poolStack_.push_back(pool);
}

void PoolManager::pop() {
    poolStack_.pop_back();
}

} // namespace ember
