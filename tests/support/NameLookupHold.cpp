/*
 * Intercepts getaddrinfo for names under kHeldDomain and parks those calls on one file-wide
 * CallHold. Each NameLookupHold arms that hold when it is built and disarms it when it is
 * destroyed; its other methods only forward to the hold. Other names go to the next getaddrinfo
 * that dlsym finds.
 */
#include "tests/support/NameLookupHold.h"

#include "tests/support/CallHold.h"

#include <dlfcn.h>
#include <netdb.h>

#include <cstring>

namespace net_testing {
namespace {

CallHold lookUps;

// Matches the domain itself, or the domain after a dot: "a.held.invalid" matches, but
// "xheld.invalid" fails because the character before the suffix is 'x'.
bool isHeldName(const char* name) {
    if (name == nullptr) return false;
    const size_t length = std::strlen(name);
    const size_t domain = std::strlen(kHeldDomain);
    if (length < domain || std::strcmp(name + length - domain, kHeldDomain) != 0) return false;
    return length == domain || name[length - domain - 1] == '.';
}

} // namespace

NameLookupHold::NameLookupHold(std::chrono::milliseconds bound) {
    lookUps.arm(bound);
}

NameLookupHold::~NameLookupHold() {
    lookUps.disarm();
}

bool NameLookupHold::waitForHeld(int count, std::chrono::milliseconds patience) const {
    return lookUps.waitForHeld(count, patience);
}

int NameLookupHold::held() const {
    return lookUps.held();
}

void NameLookupHold::release() {
    lookUps.release();
}

} // namespace net_testing

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** result) {
    using LookUp = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // Looked up once, on the first call. If it is not found, every name that is not held fails
    // with EAI_SYSTEM.
    static LookUp real = reinterpret_cast<LookUp>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (net_testing::isHeldName(name)) {
        // Whether release() or the bound ends the wait, the look-up reports no such name.
        net_testing::lookUps.wait();
        return EAI_NONAME;
    }
    return real ? real(name, service, hints, result) : EAI_SYSTEM;
}
