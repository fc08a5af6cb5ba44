/*
 * Keeps one mutex-guarded list, oldest first, holding named process entries that carry a reset
 * function and unnamed run teardowns. add, remove, has and names look only at the named entries.
 * reset, endRun and resetAll take entries out of the list under the lock and run them after
 * releasing it, so a reset or teardown may register again without waiting on the same mutex.
 * endRun runs only teardowns, newest first. resetAll alternates between the newest named entry
 * and, once only teardowns remain, endRun, until the list is empty or a step cap is hit.
 */
#include "host/app/ProcessState.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace host {

namespace {

// One of the two kinds: a named process entry (reset set) or a run teardown.
struct Entry {
    // Null for a teardown entry; a process entry's name is stored by pointer, not copied.
    const char* name = nullptr;
    ProcessState::Reset reset = nullptr;
    std::function<void()> teardown;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries; // oldest first
};

// Never destroyed: singletons may leave at exit in any order and still ask.
Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

// Matches identical pointers (two nulls included) or equal text, so the same name from two
// different literals counts as one.
bool sameName(const char* a, const char* b) {
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

// A reset that registers its own state again every time would never end.
constexpr int kMaxResetSteps = 10000;

} // namespace

void ProcessState::add(const char* name, Reset reset) {
    // A null name or reset is ignored, which keeps every process entry's reset non-null and so
    // tells it apart from a teardown.
    if (!name || !reset) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const Entry& entry : r.entries) {
        if (entry.reset && sameName(entry.name, name)) return;
    }
    r.entries.push_back(Entry{name, reset, {}});
}

void ProcessState::remove(const char* name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
        // Only the first match goes; add keeps names unique, so there is at most one.
        if (it->reset && sameName(it->name, name)) {
            r.entries.erase(it);
            return;
        }
    }
}

bool ProcessState::has(const char* name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const Entry& entry : r.entries) {
        if (entry.reset && sameName(entry.name, name)) return true;
    }
    return false;
}

bool ProcessState::reset(const char* name) {
    Reset reset = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
            if (it->reset && sameName(it->name, name)) {
                reset = it->reset;
                // Erased under the lock but run after it is released: the reset may call add
                // again, as ProcessEntry::join does, and add takes the same mutex.
                r.entries.erase(it);
                break;
            }
        }
    }
    if (!reset) return false;
    reset();
    return true;
}

void ProcessState::addRunTeardown(std::function<void()> teardown) {
    if (!teardown) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries.push_back(Entry{nullptr, nullptr, std::move(teardown)});
}

void ProcessState::endRun() {
    std::vector<std::function<void()>> pending;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Rebuilt rather than erased in place: process entries keep their relative order, and
        // teardowns move out in registration order.
        std::vector<Entry> kept;
        for (Entry& entry : r.entries) {
            if (entry.reset) {
                kept.push_back(std::move(entry));
            } else {
                pending.push_back(std::move(entry.teardown));
            }
        }
        r.entries.swap(kept);
    }
    // Reverse order runs the newest teardown first; any registered by these calls land in the list
    // and wait for the next endRun.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        (*it)();
}

void ProcessState::resetAll() {
    Registry& r = registry();
    // Trace with entries A, B, then teardown T: step 1 skips T and resets B; step 2 resets A; step
    // 3 finds only T and calls endRun; step 4 finds nothing and returns.
    for (int step = 0; step < kMaxResetSteps; ++step) {
        Reset reset = nullptr;
        bool runLeft = false;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
                if (!it->reset) {
                    runLeft = true;
                    continue;
                }
                reset = it->reset;
                // std::next(it).base() is the forward iterator to the element that it points at.
                r.entries.erase(std::next(it).base());
                break;
            }
        }
        if (reset) {
            reset();
        } else if (runLeft) {
            endRun();
        } else {
            return;
        }
    }
    std::fprintf(stderr, "process state: still registering after %d resets; left as it is\n", kMaxResetSteps);
}

std::vector<std::string> ProcessState::names() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> list;
    for (const Entry& entry : r.entries) {
        // Teardowns carry no name and are left out.
        if (entry.reset) list.emplace_back(entry.name);
    }
    return list;
}

} // namespace host
