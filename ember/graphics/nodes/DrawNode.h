#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/CustomCommand.h"

#include <cstdint>

namespace ember {

class GLProgram;

// Collects coloured shapes in node space and draws them with custom
// commands: filled triangles (polygons, dots and segments, antialiased
// round shapes through the texture coordinate's length), and in two further
// buffers points and lines. Each kind keeps its vertices in an array that
// grows by doubling and in a GL buffer uploaded only after a change.
class DrawNode : public Node {
public:
    // Autoreleased; null when the GL buffers cannot be made.
    static DrawNode* create();

    ~DrawNode() override;
    bool init() override;

    // A filled polygon (a fan from the first vertex: convex shapes) with an
    // optional border band of 2 x borderWidth centred on the edges, drawn
    // when borderWidth > 0 and the border is not transparent. Fewer than 3
    // vertices or a null array draw nothing.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // A filled disc; nothing for a radius that is not positive.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A band of 2 x radius along from-to with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // One GL point of pointSize pixels.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    // One GL line, 2 pixels wide.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);

    // Forgets every shape; the buffers keep their capacity.
    void clear();

    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

    // Adds one custom command per kind that has vertices.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Vertex counts and capacities (vertices), for inspection.
    int getTriangleVertexCount() const { return triangles_.count; }
    int getTriangleCapacity() const { return triangles_.capacity; }
    const ColorTexVertex2D* getTriangleVertices() const { return triangles_.vertices; }
    int getPointCount() const { return points_.count; }
    int getLineVertexCount() const { return lines_.count; }

protected:
    DrawNode() = default;

    // One kind of primitive: its vertices, GL objects and command.
    struct Buffer {
        uint32_t vao = 0;
        uint32_t vbo = 0;
        int capacity = 0;
        int count = 0;
        ColorTexVertex2D* vertices = nullptr; // owned, malloc'd
        bool dirty = true;
        CustomCommand command;
        Mat4 transform; // of the queued draw
        uint32_t texCoordLocation = 2;
    };

    // Makes room for n more vertices: capacity += max(capacity, n). False
    // when the count would overflow or memory runs out (nothing changes).
    bool ensureCapacity(Buffer& buffer, int n);
    bool setupBuffer(Buffer& buffer, bool useVAO);
    void releaseBuffer(Buffer& buffer);
    static void setAttributePointers(uint32_t texCoordLocation);
    // The drawing pass of one kind, with its program and GL mode.
    void drawBuffer(Buffer& buffer, GLProgram* program, uint32_t mode, bool applyBlend);
    void queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags);

    Buffer triangles_;
    Buffer points_;
    Buffer lines_;
    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    bool usesVAO_ = false;
    GLProgram* pointProgram_ = nullptr; // retained
};

} // namespace ember
