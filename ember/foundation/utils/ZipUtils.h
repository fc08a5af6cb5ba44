#pragma once

#include <sys/types.h>

namespace ember {

// Inflation of zlib and gzip data and unpacking of the engine's compressed
// container: a 16-byte header ("EMZ!" plain or "EMZp" scrambled, big-endian
// compression type, version and uncompressed length) followed by one zlib
// stream. Every block handed out comes from malloc and is the caller's to free.
class ZipUtils {
public:
    // The most a stream or container may inflate to. Resource files are a few
    // megabytes; the limit keeps a tiny hostile file from claiming gigabytes.
    static constexpr size_t MAX_INFLATED_SIZE = size_t(256) << 20;

    // Inflates a zlib or gzip stream (detected from its header) into a new
    // block that starts at outLengthHint bytes and doubles as needed. Returns
    // Z_OK and sets *outLength on success; on failure returns the zlib error,
    // with *out null and *outLength 0. A truncated stream is Z_DATA_ERROR, one
    // inflating past MAX_INFLATED_SIZE Z_MEM_ERROR.
    static int inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint);

    // The same, returning the inflated length, or 0 with *out null on failure.
    static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    // inflateMemoryWithHint with a 256 KB hint.
    static ssize_t inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    static bool isEMZBuffer(const unsigned char* buffer, ssize_t length);

    // Unpacks a container into a new block and returns its length, or -1 with
    // *out null. A scrambled buffer is descrambled in place first, so it is
    // changed even when unpacking then fails.
    static int inflateEMZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);

    // XORs the process's key stream into a "EMZp" container from byte 12 on:
    // this both scrambles and descrambles, so applying it twice restores the
    // buffer. Buffers shorter than the header are left alone.
    static void applyEMZKeyStream(unsigned char* buffer, ssize_t length);
};

} // namespace ember
