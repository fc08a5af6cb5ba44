#include "ember/foundation/debug/Log.h"

#include <cstdarg>
#include <cstdio>

namespace ember {

void log(const char* format, ...) {
    char buffer[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, 16381, format, args);
    va_end(args);
    std::fputs(buffer, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace ember
