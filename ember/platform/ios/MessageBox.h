#pragma once

namespace ember {

// Shows a platform alert with one "OK" button and returns at once; the
// frame loop never waits for it. Null texts show as empty.
void MessageBox(const char* message, const char* title);

} // namespace ember
