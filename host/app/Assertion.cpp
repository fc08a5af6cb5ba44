/*
 * Reports an assertion failure on standard error and aborts the process; null strings print as
 * empty.
 */
#include "host/app/Assertion.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void assertionFailure(const char* description) {
    std::fprintf(stderr, "*** Assertion failure: %s\n", description ? description : "");
    // Flushed by hand, because abort ends the process without normal stream cleanup, which could
    // lose the message.
    std::fflush(stderr);
    std::abort();
}

void assertionFailure(const char* method, const char* object, const char* file, int line,
                      const char* description) {
    std::fprintf(stderr, "*** Assertion failure in %s, object %s, file %s, line %d: %s\n",
                 method ? method : "", object ? object : "", file ? file : "", line,
                 description ? description : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace host
