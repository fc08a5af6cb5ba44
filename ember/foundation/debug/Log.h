#pragma once

namespace ember {

// printf-style diagnostics: at most 16380 characters, a newline appended,
// written to standard output and flushed. Safe on any thread; never creates
// the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ember
