#pragma once

#include <cstddef>
#include <sys/types.h>

namespace ember {

// Decodes standard base64 (A-Z, a-z, 0-9, '+', '/') into a new block from
// malloc that the caller frees. Returns the decoded length; on a decoding error
// prints "Base64Utils: error decoding" to standard output and returns 0 with
// *out null.
ssize_t base64Decode(const unsigned char* in, size_t inLength, unsigned char** out);

// Decodes into `out`, which must hold inLength / 4 * 3 + 3 bytes. Bytes outside
// the alphabet are skipped and the first '=' ends the input; a partial group
// with no '=' after it is dropped. Returns the number of errors (0 or 1): a
// lone digit before '=' is one.
int base64DecodeInto(const unsigned char* in, size_t inLength, unsigned char* out, size_t* outLength);

} // namespace ember
