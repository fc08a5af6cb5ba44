#pragma once

// What a benchmark child reports when its first frame is finished: the
// process's CPU time since it started (every thread, the driver's included)
// and its peak resident memory. One line on standard output, read by the
// start-up harness.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace firstframe {

inline long long processCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A field of /proc/self/status in KiB ("VmHWM": peak resident set).
inline long statusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::atol(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

inline void report() {
    std::printf("first-frame cpu_us=%lld peak_rss_kib=%ld\n", processCpuMicroseconds(), statusKiB("VmHWM"));
    std::fflush(stdout);
}

} // namespace firstframe
