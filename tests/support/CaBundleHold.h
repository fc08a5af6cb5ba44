#pragma once

#include <chrono>
#include <string>

namespace net_testing {

// Holds libcurl's reads of the system's certificate authorities: while one
// is alive, every thread that opens the bundle file (fopen or fopen64) waits
// there, inside libcurl's work on a TLS connection, until release() or for
// `bound` at most, then opens it as usual. The test binary that links this
// replaces the C library's fopen and fopen64 with wrappers that pass every
// other call through. One hold at a time.
class CaBundleHold {
public:
    explicit CaBundleHold(std::chrono::milliseconds bound);
    ~CaBundleHold();
    CaBundleHold(const CaBundleHold&) = delete;
    CaBundleHold& operator=(const CaBundleHold&) = delete;

    // libcurl's bundle file; empty when it has none (nothing is held then).
    const std::string& path() const { return path_; }
    // Waits at most `patience` until `count` opens have been held (they may
    // have gone on since).
    bool waitForHeld(int count, std::chrono::milliseconds patience) const;
    // Threads waiting in an open now.
    int held() const;
    void release();

private:
    std::string path_;
};

} // namespace net_testing
