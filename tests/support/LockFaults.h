#pragma once

#include <string>

namespace host {
namespace testing {

// A file system without locks: while set, flock fails with `error` (ENOLCK, as
// such a file system says) for every file or folder whose path starts with
// `prefix`. The test binary that links this replaces the C library's flock
// with a wrapper that passes every other call through. Single-threaded use.
void failLocksUnder(const std::string& prefix, int error);
void clearLockFaults();

// Clears the fault when the scope ends, so a failed assertion leaves no fault behind.
struct LockFaultScope {
    LockFaultScope(const std::string& prefix, int error) { failLocksUnder(prefix, error); }
    ~LockFaultScope() { clearLockFaults(); }
    LockFaultScope(const LockFaultScope&) = delete;
    LockFaultScope& operator=(const LockFaultScope&) = delete;
};

} // namespace testing
} // namespace host
