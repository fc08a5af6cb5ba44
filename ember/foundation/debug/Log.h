#pragma once

namespace ember {

// printf-style diagnostics: at most 16380 characters (longer text is cut), a
// newline appended, written to standard output and flushed, then offered to
// the active console. Safe on any thread; never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ember
