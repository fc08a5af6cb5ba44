#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

// RGBA8 pixels, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    // The pixel at (x, y), top-left origin, as 0xRRGGBB.
    uint32_t rgb(int x, int y) const;
};

// Empty picture when the file cannot be read as a PNG.
Picture readPng(const std::string& path);

// Whether every channel of a and b differs by at most tolerance.
bool near(uint32_t a, uint32_t b, int tolerance = 3);

} // namespace apptest
