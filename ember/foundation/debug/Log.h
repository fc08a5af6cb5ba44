#pragma once

#include <cstddef>

namespace ember {

// printf-style diagnostics: at most 16380 characters (longer text is cut), a
// newline appended, written to standard output and flushed, then offered to
// the installed forwarder. Safe on any thread; never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every finished line (newline included) after it is written. The
// console installs its own from the layer above; null forwards nowhere. The
// forwarder must be safe on any thread.
using LogForwarder = void (*)(const char* text, size_t length);
void setLogForwarder(LogForwarder forwarder);

} // namespace ember
