#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ember {

// GPU vertex formats. The GL attribute pointers are set up from these sizes
// and offsets, so the layouts are fixed.

// u runs left to right, v top to bottom (v = 0 is the image's top row).
struct TexCoord {
    float u;
    float v;

    constexpr TexCoord() : u(0.0f), v(0.0f) {}
    constexpr TexCoord(float uu, float vv) : u(uu), v(vv) {}
    constexpr bool operator==(const TexCoord& t) const { return u == t.u && v == t.v; }
    constexpr bool operator!=(const TexCoord& t) const { return !(*this == t); }
};

// Attribute 0: position, 3 floats; 1: colour, 4 normalised unsigned bytes;
// 2: texture coordinate, 2 floats; stride 24.
struct ColorTexVertex {
    Vec3 position;
    Color4B color;
    TexCoord texCoord;
};

// Drawn as the triangles (0, 1, 2) and (3, 2, 1) of its own vertices.
struct ColorTexQuad {
    ColorTexVertex topLeft;
    ColorTexVertex bottomLeft;
    ColorTexVertex topRight;
    ColorTexVertex bottomRight;
};

// The draw node's vertex: position 2 floats, colour 4 normalised bytes,
// texture coordinate 2 floats; stride 20.
struct ColorTexVertex2D {
    Vec2 position;
    Color4B color;
    TexCoord texCoord;
};

static_assert(sizeof(TexCoord) == 8, "TexCoord is two floats");
static_assert(std::is_standard_layout<ColorTexVertex>::value, "vertex offsets must be well defined");
static_assert(sizeof(ColorTexVertex) == 24, "ColorTexVertex stride");
static_assert(offsetof(ColorTexVertex, position) == 0, "ColorTexVertex position offset");
static_assert(offsetof(ColorTexVertex, color) == 12, "ColorTexVertex colour offset");
static_assert(offsetof(ColorTexVertex, texCoord) == 16, "ColorTexVertex texCoord offset");
static_assert(sizeof(ColorTexQuad) == 96, "ColorTexQuad is four packed vertices");
static_assert(offsetof(ColorTexQuad, bottomLeft) == 24, "ColorTexQuad vertex order");
static_assert(offsetof(ColorTexQuad, topRight) == 48, "ColorTexQuad vertex order");
static_assert(offsetof(ColorTexQuad, bottomRight) == 72, "ColorTexQuad vertex order");
static_assert(std::is_standard_layout<ColorTexVertex2D>::value, "vertex offsets must be well defined");
static_assert(sizeof(ColorTexVertex2D) == 20, "ColorTexVertex2D stride");
static_assert(offsetof(ColorTexVertex2D, position) == 0, "ColorTexVertex2D position offset");
static_assert(offsetof(ColorTexVertex2D, color) == 8, "ColorTexVertex2D colour offset");
static_assert(offsetof(ColorTexVertex2D, texCoord) == 12, "ColorTexVertex2D texCoord offset");

// The index pattern that draws quads of this vertex order: the triangles
// (0, 1, 2) and (3, 2, 1) of each quad, 4 further for every next quad.
inline void fillQuadIndices(uint16_t* indices, size_t quadCount) {
    for (size_t q = 0; q < quadCount; ++q) {
        const auto base = static_cast<uint16_t>(q * 4);
        uint16_t* index = indices + q * 6;
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = static_cast<uint16_t>(base + 3);
        index[4] = static_cast<uint16_t>(base + 2);
        index[5] = static_cast<uint16_t>(base + 1);
    }
}

} // namespace ember
