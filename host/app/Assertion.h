#pragma once

namespace host {

// The platform's assertion failure: writes the description to standard error
// and stops the program. Only for the few checks that stay live in release
// (a GL buffer that cannot be made, a second instance of a singleton).
[[noreturn]] void assertionFailure(const char* description);
// The same, saying where: the method ("+[Class alloc]"), the object it was
// called on, the source file and the line.
[[noreturn]] void assertionFailure(const char* method, const char* object, const char* file, int line,
                                   const char* description);

} // namespace host
