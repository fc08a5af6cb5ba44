#pragma once

#include <string>

namespace host {
namespace testing {

// A disk that refuses to keep data: while set, fsync fails with `error` for every
// file or folder whose path starts with `prefix` (folders only, when foldersOnly).
// The test binary that links this replaces the C library's fsync with a wrapper
// that passes every other call through. Single-threaded use.
void failSyncsUnder(const std::string& prefix, int error, bool foldersOnly = false);
void clearSyncFaults();

// Clears the fault when the scope ends, so a failed assertion leaves no fault behind.
struct SyncFaultScope {
    SyncFaultScope(const std::string& prefix, int error, bool foldersOnly = false) {
        failSyncsUnder(prefix, error, foldersOnly);
    }
    ~SyncFaultScope() { clearSyncFaults(); }
    SyncFaultScope(const SyncFaultScope&) = delete;
    SyncFaultScope& operator=(const SyncFaultScope&) = delete;
};

} // namespace testing
} // namespace host
