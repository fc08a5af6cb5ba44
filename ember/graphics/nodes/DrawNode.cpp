/*
 * Builds three vertex arrays on the CPU as shapes are added (filled triangles, GL points and GL
 * lines) and draws each through a custom command whose callback runs later in the render pass.
 * Every draw call appends to the tail of its array after ensureCapacity has made room, then marks
 * the array dirty. drawBuffer uploads the whole capacity to the array's GL buffer only when dirty
 * is set. draw stores the transform in each non-empty buffer and queues its command, so the
 * callback renders with the transform of the frame that queued it. init must succeed before any
 * shape is added: it picks the programs, decides whether vertex array objects are used and creates
 * the GL buffers.
 */
#include "ember/graphics/nodes/DrawNode.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace ember {

namespace {

// Initial capacities count vertices, not shapes: 512 triangle vertices hold 170 whole triangles
// before the first growth.
constexpr int kTriangleCapacity = 512;
constexpr int kPointCapacity = 64;
constexpr int kLineCapacity = 256;

Color4B toBytes(const Color4F& c) {
    // Each channel is clamped to 0..1, then scaled to 255 with truncation, so 0.5 becomes 127
    // (127.5 cut down) and 1.2 becomes 255.
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// The unit vector of (-y, x); zero for a zero vector, so a repeated vertex
// adds nothing instead of NaNs.
Vec2 unitPerpendicular(const Vec2& v) {
    // For (3, 4) the length is 5 and the result is (-0.8, 0.6), the edge direction turned a
    // quarter turn anticlockwise.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated comparison also sends a NaN length to the zero vector.
    if (!(length > 0)) return Vec2(0, 0);
    return Vec2(-v.y / length, v.x / length);
}

// The cache keeps the program; nothing is retained here, and init retains the one it keeps in
// pointProgram_.
GLProgram* builtin(const char* key) {
    return GLProgramCache::getInstance()->getGLProgram(key);
}

} // namespace

DrawNode* DrawNode::create() {
    return initAndAutorelease(new (std::nothrow) DrawNode(), &DrawNode::init);
}

DrawNode::~DrawNode() {
    // releaseBuffer skips zero handles and frees a null array harmlessly, so buffers left unset by
    // a failed init need no special case.
    for (Buffer* buffer : {&triangles_, &points_, &lines_})
        releaseBuffer(*buffer);
    safeRelease(pointProgram_);
}

bool DrawNode::init() {
    blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    // Triangles and lines share this length program; points use pointProgram_ below.
    GLProgram* lengthProgram = getGLProgram();
    if (!lengthProgram) return false;
    // The length program names its texture coordinate "a_texcoord", which no
    // fixed location covers: feed whatever location GL gave it.
    if (const VertexAttrib* attrib = lengthProgram->getVertexAttrib("a_texcoord")) {
        triangles_.texCoordLocation = attrib->index;
        lines_.texCoordLocation = attrib->index;
    }
    // Points put their size in the texture coordinate's x (see drawPoint) for this program;
    // points_ keeps the default attribute location 2 for it.
    pointProgram_ = builtin(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!pointProgram_) return false;
    // Retained because the node keeps it beyond this call; the destructor releases it.
    pointProgram_->retain();
    // Set once: a callback capturing more than the node would allocate.
    triangles_.command.setCallback([this] { drawBuffer(triangles_, getGLProgram(), GL_TRIANGLES, true); });
    points_.command.setCallback([this] { drawBuffer(points_, pointProgram_, GL_POINTS, false); });
    lines_.command.setCallback([this] { drawBuffer(lines_, getGLProgram(), GL_LINES, true); });
    // Decided before any buffer is made: setupBuffer records the attribute state in a VAO only on
    // this path, and drawBuffer must later take the same path.
    usesVAO_ = Configuration::getInstance()->supportsShareableVAO() && GL::hasVertexArrayFunctions();
    const int capacities[3] = {kTriangleCapacity, kPointCapacity, kLineCapacity};
    Buffer* buffers[3] = {&triangles_, &points_, &lines_};
    for (int i = 0; i < 3; ++i) {
        // A failure at any buffer stops init; buffers already made stay set up and are left for
        // the destructor to free.
        if (!ensureCapacity(*buffers[i], capacities[i]) || !setupBuffer(*buffers[i], usesVAO_)) return false;
    }
    return true;
}

// Example: capacity 512, count 510 and n 6 need 516, so grown is 512 + max(512, 6) = 1024. With n
// 2000 it is 512 + 2000 = 2512. The result covers count + n because count never exceeds capacity.
bool DrawNode::ensureCapacity(Buffer& buffer, int n) {
    if (n <= 0) return true;
    // Rejects an n that would push count past INT_MAX before count + n is formed.
    if (n > std::numeric_limits<int>::max() - buffer.count) return false;
    if (buffer.count + n <= buffer.capacity) return true;
    // Computed in 64 bits so that growing a large capacity cannot wrap before the check below.
    const int64_t grown = static_cast<int64_t>(buffer.capacity) + std::max(buffer.capacity, n);
    if (grown > std::numeric_limits<int>::max()) return false;
    void* moved = std::realloc(buffer.vertices, static_cast<size_t>(grown) * sizeof(ColorTexVertex2D));
    // A failed realloc leaves the old array in place, so the buffer keeps its vertices and
    // capacity.
    if (!moved) {
        log("DrawNode: no memory for %lld vertices", static_cast<long long>(grown));
        return false;
    }
    buffer.vertices = static_cast<ColorTexVertex2D*>(moved);
    buffer.capacity = static_cast<int>(grown);
    // The GL buffer still has the old size; dirty makes drawBuffer reallocate it at the new
    // capacity on the next draw.
    buffer.dirty = true;
    return true;
}

// Describes the interleaved ColorTexVertex2D layout as offsets into the bound array buffer: two
// floats of position, four bytes of colour and two floats of texture coordinate.
void DrawNode::setAttributePointers(uint32_t texCoordLocation) {
    constexpr GLsizei stride = sizeof(ColorTexVertex2D);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, position)));
    // GL_TRUE normalises the colour bytes, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, color)));
    glVertexAttribPointer(texCoordLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, texCoord)));
}

// With a VAO, the enables and pointers set here are captured once, so drawBuffer only rebinds;
// without one they are set again on every draw. The first upload reserves the whole capacity.
bool DrawNode::setupBuffer(Buffer& buffer, bool useVAO) {
    if (useVAO) {
        GL::genVertexArrays(1, &buffer.vao);
        if (!buffer.vao) return false;
        GL::bindVAO(buffer.vao);
    }
    glGenBuffers(1, &buffer.vbo);
    if (!buffer.vbo) {
        // Unbinds the VAO so later GL calls do not change it; its handle stays in the buffer for
        // releaseBuffer to delete.
        if (useVAO) GL::bindVAO(0);
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexVertex2D) * buffer.capacity),
                 buffer.vertices, GL_STREAM_DRAW);
    if (useVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(buffer.texCoordLocation);
        setAttributePointers(buffer.texCoordLocation);
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffer.dirty = true;
    return true;
}

// Handles are zeroed and the array nulled afterwards, so a second call does nothing more.
void DrawNode::releaseBuffer(Buffer& buffer) {
    if (buffer.vbo) glDeleteBuffers(1, &buffer.vbo);
    if (buffer.vao) {
        GL::bindVAO(0);
        GL::deleteVertexArrays(1, &buffer.vao);
    }
    buffer.vbo = buffer.vao = 0;
    std::free(buffer.vertices);
    buffer.vertices = nullptr;
}

void DrawNode::drawPolygon(const Vec2* v, int n, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!v || n < 3) return;
    const bool outline = borderColor.a > 0 && borderWidth > 0;
    // A fan fills with n - 2 triangles and the border adds two per edge, making 3n - 2. A bordered
    // square needs 10 triangles, which is 30 vertices: 6 for the fill plus 4 edges of 6.
    const int64_t triangleCount = outline ? 3LL * n - 2 : n - 2LL;
    // Counted in 64 bits so a huge n is rejected instead of overflowing the vertex count.
    if (triangleCount * 3 > std::numeric_limits<int>::max()) return;
    const int vertexCount = static_cast<int>(triangleCount * 3);
    if (!ensureCapacity(triangles_, vertexCount)) return;

    // Writes straight into the free tail, where ensureCapacity has reserved vertexCount slots.
    ColorTexVertex2D* out = triangles_.vertices + triangles_.count;
    const Color4B fill = toBytes(fillColor);
    // Triangle i is (v0, v[i+1], v[i+2]). Its texture coordinate has length 0, the interior for
    // the length-based antialiasing.
    for (int i = 0; i < n - 2; ++i) {
        *out++ = {v[0], fill, TexCoord(0, 0)};
        *out++ = {v[i + 1], fill, TexCoord(0, 0)};
        *out++ = {v[i + 2], fill, TexCoord(0, 0)};
    }

    if (outline) {
        const Color4B border = toBytes(borderColor);
        std::vector<Vec2> offsets(static_cast<size_t>(n));
        std::vector<Vec2> normals(static_cast<size_t>(n));
        // For each vertex, p is the unit normal of the incoming edge, q that of the outgoing edge,
        // and (p + q) / (1 + p·q) is the mitre offset. Along a straight run p = q gives 2q / 2 =
        // q. At a right angle p·q = 0 gives p + q, of length √2, which reaches the corner of the
        // offset band.
        for (int i = 0; i < n; ++i) {
            const Vec2& a = v[(i - 1 + n) % n];
            const Vec2& b = v[i];
            const Vec2& c = v[(i + 1) % n];
            const Vec2 p = unitPerpendicular(b - a);
            const Vec2 q = unitPerpendicular(c - b);
            const float divisor = p.x * q.x + p.y * q.y + 1.0f;
            // An edge that doubles back on the previous one has no mitre:
            // keep the band as wide as the edge's own normal says.
            offsets[static_cast<size_t>(i)] = divisor > 1e-4f ? (p + q) / divisor : q;
            normals[static_cast<size_t>(i)] = q;
        }
        // Each edge from i to j becomes a quad between the inner and outer offset lines, split
        // into (inner0, inner1, outer1) and (inner0, outer0, outer1). Texture coordinates of
        // -normal and +normal interpolate to length 0 on the edge and 1 at both sides of the band.
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const Vec2 offsetI = offsets[static_cast<size_t>(i)] * borderWidth;
            const Vec2 offsetJ = offsets[static_cast<size_t>(j)] * borderWidth;
            const Vec2& normal = normals[static_cast<size_t>(i)];
            const TexCoord innerTex(-normal.x, -normal.y);
            const TexCoord outerTex(normal.x, normal.y);
            const ColorTexVertex2D inner0{v[i] - offsetI, border, innerTex};
            const ColorTexVertex2D inner1{v[j] - offsetJ, border, innerTex};
            const ColorTexVertex2D outer0{v[i] + offsetI, border, outerTex};
            const ColorTexVertex2D outer1{v[j] + offsetJ, border, outerTex};
            *out++ = inner0;
            *out++ = inner1;
            *out++ = outer1;
            *out++ = inner0;
            *out++ = outer0;
            *out++ = outer1;
        }
    }
    // count moves only after every vertex is written, so an early return above leaves the buffer
    // as it was.
    triangles_.count += vertexCount;
    triangles_.dirty = true;
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    // The negated test rejects zero, negative and NaN radii.
    if (!(radius > 0) || !ensureCapacity(triangles_, 6)) return;
    const Color4B c = toBytes(color);
    // A square of side 2 x radius with corner texture coordinates (±1, ±1); the disc is where the
    // interpolated coordinate's length stays within 1.
    const ColorTexVertex2D bottomLeft{Vec2(position.x - radius, position.y - radius), c, TexCoord(-1, -1)};
    const ColorTexVertex2D bottomRight{Vec2(position.x + radius, position.y - radius), c, TexCoord(1, -1)};
    const ColorTexVertex2D topLeft{Vec2(position.x - radius, position.y + radius), c, TexCoord(-1, 1)};
    const ColorTexVertex2D topRight{Vec2(position.x + radius, position.y + radius), c, TexCoord(1, 1)};
    ColorTexVertex2D* out = triangles_.vertices + triangles_.count;
    // Two triangles: (bottomLeft, bottomRight, topLeft) and (topRight, topLeft, bottomRight).
    const ColorTexVertex2D quad[6] = {bottomLeft, bottomRight, topLeft, topRight, topLeft, bottomRight};
    std::copy(quad, quad + 6, out);
    triangles_.count += 6;
    triangles_.dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (!(radius > 0)) return;
    const Vec2 along = to - from;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // A zero-length segment has no direction, so it becomes a dot of the same radius.
    if (!(length > 0)) {
        drawDot(from, radius, color);
        return;
    }
    if (!ensureCapacity(triangles_, 18)) return;
    // A body from `from` to `to` and a half disc beyond each end; the
    // texture coordinate is the position in radii across the band (and past
    // the ends), so the fragment program rounds the caps off.
    const Vec2 t = along / length * radius;
    // t runs along the segment with length radius, and n is t turned a quarter turn, so from - n
    // to from + n spans the full width 2 x radius.
    const Vec2 n(-t.y, t.x);
    const Color4B c = toBytes(color);
    auto vertex = [&c](const Vec2& p, float u, float v) { return ColorTexVertex2D{p, c, TexCoord(u, v)}; };
    const ColorTexVertex2D quads[3][4] = {
        {vertex(from - n, 0, -1), vertex(from + n, 0, 1), vertex(to - n, 0, -1), vertex(to + n, 0, 1)},
        {vertex(to - n, 0, -1), vertex(to + n, 0, 1), vertex(to + t - n, 1, -1), vertex(to + t + n, 1, 1)},
        {vertex(from - n, 0, -1), vertex(from + n, 0, 1), vertex(from - t - n, 1, -1),
         vertex(from - t + n, 1, 1)},
    };
    ColorTexVertex2D* out = triangles_.vertices + triangles_.count;
    for (const auto& q : quads) {
        // Each quad (q0, q1, q2, q3) splits into (q0, q1, q2) and (q3, q2, q1), giving 3 quads x 6
        // = 18 vertices, as reserved above.
        const ColorTexVertex2D two[6] = {q[0], q[1], q[2], q[3], q[2], q[1]};
        out = std::copy(two, two + 6, out);
    }
    triangles_.count += 18;
    triangles_.dirty = true;
}

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    if (!ensureCapacity(points_, 1)) return;
    // The size rides in the texture coordinate's x for the point program, in pixels rather than
    // node units.
    points_.vertices[points_.count++] = {position, toBytes(color), TexCoord(pointSize, 0)};
    points_.dirty = true;
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    // Two vertices per line, paired by GL_LINES in call order.
    if (!ensureCapacity(lines_, 2)) return;
    const Color4B c = toBytes(color);
    lines_.vertices[lines_.count++] = {from, c, TexCoord(0, 0)};
    lines_.vertices[lines_.count++] = {to, c, TexCoord(0, 0)};
    lines_.dirty = true;
}

void DrawNode::clear() {
    for (Buffer* buffer : {&triangles_, &points_, &lines_}) {
        // Only the counts reset. dirty forces an upload at the next draw, and an empty buffer is
        // not queued at all.
        buffer->count = 0;
        buffer->dirty = true;
    }
}

void DrawNode::queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Empty buffers and a null renderer add no command.
    if (buffer.count <= 0 || !renderer) return;
    // The callback runs later, during rendering, so the transform is stored where drawBuffer reads
    // it.
    buffer.transform = transform;
    buffer.command.init(globalZOrder_, transform, flags);
    renderer->addCommand(&buffer.command);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    queue(triangles_, renderer, transform, flags);
    queue(points_, renderer, transform, flags);
    queue(lines_, renderer, transform, flags);
}

// Runs from the command's callback with the transform saved by queue.
void DrawNode::drawBuffer(Buffer& buffer, GLProgram* program, uint32_t mode, bool applyBlend) {
    if (!program || buffer.count <= 0) return;
    program->use();
    program->setUniformsForBuiltins(buffer.transform);
    // Blending is set for triangles and lines; points draw with whatever blend state is current.
    if (applyBlend) GL::blendFunc(blendFunc_.src, blendFunc_.dst);
    if (mode == GL_LINES) glLineWidth(2.0f);

    // With a VAO the layout is already recorded, so only the GL buffer is bound for the upload.
    // Without one the attributes are enabled here, the texture coordinate's by its own bit
    // (location 2 sets 1 << 2 = 4).
    if (usesVAO_) {
        GL::bindVAO(buffer.vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                                (1u << buffer.texCoordLocation));
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    }
    if (buffer.dirty) {
        // Uploads the whole capacity, not just count, so a capacity grown since the last upload
        // also resizes the GL buffer.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexVertex2D) * buffer.capacity),
                     buffer.vertices, GL_STREAM_DRAW);
        buffer.dirty = false;
    }
    if (!usesVAO_) setAttributePointers(buffer.texCoordLocation);
    glDrawArrays(mode, 0, buffer.count);
    // Leaves no buffer or VAO bound for the next command.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (usesVAO_) GL::bindVAO(0);

    // Counts one batch and this buffer's vertices in the renderer's statistics.
    if (Renderer* renderer = FrameContext::current()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<uint64_t>(buffer.count));
    }
}

} // namespace ember
