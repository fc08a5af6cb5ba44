#include "host/app/Assertion.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void assertionFailure(const char* description) {
    std::fprintf(stderr, "*** Assertion failure: %s\n", description ? description : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace host
