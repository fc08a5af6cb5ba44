#pragma once

#include <string>
#include <vector>

namespace ember {

class Ref;

// A named list of objects whose creator's reference is dropped when the pool is
// cleared. The director clears the current pool after every drawn frame.
class AutoreleasePool {
public:
    // Pushes the new pool onto the pool manager's stack: it becomes current.
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // No retain and no duplicate check: an object added twice is released twice.
    void addObject(Ref* object);
    // Releases every pending object, first added first. Objects autoreleased
    // while this runs land in the emptied list and wait for the next clear.
    void clear();

    bool contains(const Ref* object) const;
    size_t size() const { return pendingObjects_.size(); }
    const std::string& getName() const { return name_; }

private:
    std::vector<Ref*> pendingObjects_;
    std::string name_;
};

// The process-wide stack of autorelease pools; the top one is current.
class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(const Ref* object) const;

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();
    // The process state's entry: drains and forgets the pools.
    static void restoreFirstState();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> poolStack_;
};

} // namespace ember
