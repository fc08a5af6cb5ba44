#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace host {

// The process-wide state of every layer in one list: each singleton, cache or
// record of the host, the engine and the game adds an entry when it is made
// (or first leaves its state at process start), and the entries are undone
// newest first, so what was made later, and may lean on what came before, goes
// first. Two kinds:
// - process entries live until resetAll: named, one per piece of state;
// - run entries live for one run of the engine, from the making of its
//   director to the director's reset, which calls endRun; they cannot be named
//   from the layer that ends the run, so each registers its own teardown.
// The host never includes the engine: the engine and the game register here.
// Any thread; the entries run on the calling thread, outside the lock.
class ProcessState {
public:
    using Reset = void (*)();

    // Registers the process entry `name` (a literal, kept by pointer). A name
    // already registered keeps its entry and its place.
    static void add(const char* name, Reset reset);
    // Forgets the entry without running it: the state went back by itself
    // (a destroyInstance).
    static void remove(const char* name);
    static bool has(const char* name);
    // Runs the entry now and forgets it: one piece of state as a new process
    // finds it (the key store as a restart reads it, while the rest lives on).
    // False when the name is not registered.
    static bool reset(const char* name);

    // Registers a teardown for the engine's current run.
    static void addRunTeardown(std::function<void()> teardown);
    // Runs the run teardowns newest first, once, and forgets them. One that a
    // teardown registers waits for the next end.
    static void endRun();

    // Back to the state of a process that has just started: runs every
    // process entry newest first, the run's teardowns (those the director's
    // reset did not run) after the last, again until none is left (a reset may
    // make state anew), and forgets them. For tests between cases and for a
    // restart simulated in one process; nothing is saved on the way.
    static void resetAll();

    // The process entries, oldest first.
    static std::vector<std::string> names();
};

// A process entry that an accessor called every frame (the run loop's) joins
// without taking the registry's lock each time: only the first call after
// the start or a reset adds it. The entry's reset calls left() first.
class ProcessEntry {
public:
    constexpr ProcessEntry(const char* name, ProcessState::Reset reset) : name_(name), reset_(reset) {}

    void join() {
        if (joined_.load(std::memory_order_acquire)) return;
        ProcessState::add(name_, reset_);
        joined_.store(true, std::memory_order_release);
    }
    void left() { joined_.store(false, std::memory_order_release); }

private:
    const char* name_;
    ProcessState::Reset reset_;
    std::atomic<bool> joined_{false};
};

} // namespace host
