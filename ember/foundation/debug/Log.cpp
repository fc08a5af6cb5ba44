/*
 * Formats a printf-style line into a stack buffer, writes and flushes it to standard output, then
 * passes it to a forwarder that is read and stored atomically.
 */
#include "ember/foundation/debug/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace ember {

namespace {
constexpr int kBufferSize = 16 * 1024;
constexpr int kMaxLength = 16380;
std::atomic<LogForwarder> forwarder{nullptr};
} // namespace

void setLogForwarder(LogForwarder newForwarder) {
    forwarder.store(newForwarder);
}

void log(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the untruncated length, so a 20000-character message is clamped to 16380;
    // that leaves two bytes in the 16384-byte buffer for the newline and the terminator.
    int length = std::vsnprintf(buffer, kMaxLength + 1, format, args);
    va_end(args);
    if (length < 0) length = 0;
    if (length > kMaxLength) length = kMaxLength;
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    // One write, so lines from several threads do not interleave.
    std::fwrite(buffer, 1, static_cast<size_t>(length) + 1, stdout);
    std::fflush(stdout);

    if (LogForwarder forward = forwarder.load()) forward(buffer, static_cast<size_t>(length) + 1);
}

} // namespace ember
