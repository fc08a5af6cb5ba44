#pragma once

#include <cstddef>
#include <cstdint>

namespace ember {

// Load status of a TGA file.
enum class TGAStatus : int {
    OK = 0,
    READ_ERROR = 2,   // pixel data missing or cut short
    INDEXED = 3,      // colour-mapped images are not supported
    MEMORY_ERROR = 4, // header too short, bad size, or no memory
    UNSUPPORTED = 5,  // any image type other than 2, 3 and 10
};

// A decoded TGA: pixels top row first, red first for 24 and 32 bits, 16-bit
// pixels repacked to R5G5B5A1 words, 8-bit grey as it is.
struct TGAImage {
    TGAStatus status = TGAStatus::MEMORY_ERROR;
    int type = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint8_t* pixels = nullptr; // malloc'd; owned by whoever takes it
    size_t pixelsLength = 0;
};

// Loads types 2 (true colour), 3 (grey) and 10 (run-length true colour).
// On any status but OK, pixels is null.
TGAImage loadTGA(const uint8_t* buffer, size_t length);

} // namespace ember
