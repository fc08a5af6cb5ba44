#pragma once

namespace host {

// The platform's assertion failure: writes the description to standard error
// and stops the program. Only for the few checks that stay live in release
// (a GL buffer that cannot be made, a second instance of a singleton).
[[noreturn]] void assertionFailure(const char* description);

} // namespace host
