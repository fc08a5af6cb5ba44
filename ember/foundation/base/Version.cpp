/*
 * Returns the engine's version text and a fixed byte length.
 */
#include "ember/foundation/base/Version.h"

namespace ember {

const char* engineVersion() {
    return "ember 3.5";
}

size_t statsDigitImageLength() {
    return 28127;
}

} // namespace ember
