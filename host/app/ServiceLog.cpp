/*
 * A process-wide switch, off at start, decides whether serviceDetail's printf-style messages reach
 * stderr.
 */
#include "host/app/ServiceLog.h"

#include <cstdarg>
#include <cstdio>

namespace host {

namespace {
bool shown = false;
} // namespace

void setServiceDetailsShown(bool show) {
    shown = show;
}

bool serviceDetailsShown() {
    return shown;
}

void serviceDetail(const char* format, ...) {
    if (!shown) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

} // namespace host
