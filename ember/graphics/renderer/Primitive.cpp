/*
 * Wraps GL buffer objects in reference-counted objects and draws from them. makeBuffer allocates
 * the storage behind VertexBuffer and IndexBuffer, whose update methods copy in ranges checked by
 * inRange. VertexData retains one VertexBuffer per attribute index, and its use enables exactly
 * those attributes and points each at its buffer. Primitive retains a VertexData and an optional
 * IndexBuffer, and draws a start/count range of them after checking it against the vertices or
 * indices they hold. Array and element bindings are left at 0 after creation, each update and each
 * successful draw.
 */
#include "ember/graphics/renderer/Primitive.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace ember {

namespace {

// A buffer of `bytes` bytes bound to target; 0 when GL gives none.
uint32_t makeBuffer(uint32_t target, int64_t bytes) {
    // A non-positive size, or one GLsizeiptr cannot hold, gives 0 rather than a truncated buffer.
    if (bytes <= 0 || bytes > std::numeric_limits<GLsizeiptr>::max()) return 0;
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (!name) return 0;
    glBindBuffer(target, name);
    // The storage is allocated without contents; data arrive only through updateVertices or
    // updateIndices.
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return name;
}

// Compares count with total - begin instead of begin + count with total, so a huge begin + count
// cannot overflow int; with total 5, begin 2 and count 3 pass, count 4 fails, and count 0 always
// passes for a begin in range.
bool inRange(int begin, int count, int total) {
    return begin >= 0 && count >= 0 && count <= total - begin;
}

} // namespace

VertexBuffer* VertexBuffer::create(int bytesPerVertex, int vertexCount) {
    if (bytesPerVertex <= 0 || vertexCount <= 0) return nullptr;
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (!buffer) return nullptr;
    // The product is taken in 64 bits so that two large ints cannot overflow before makeBuffer
    // checks the size.
    buffer->vbo_ = makeBuffer(GL_ARRAY_BUFFER, static_cast<int64_t>(bytesPerVertex) * vertexCount);
    if (!buffer->vbo_) {
        delete buffer;
        return nullptr;
    }
    buffer->bytesPerVertex_ = bytesPerVertex;
    buffer->vertexCount_ = vertexCount;
    // Autoreleased only on success, so the failure path above can delete the object outright.
    buffer->autorelease();
    return buffer;
}

VertexBuffer::~VertexBuffer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
}

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin) {
    if (!vertices || !inRange(begin, count, vertexCount_)) return false;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Offsets and sizes are in bytes: with 32-byte vertices, begin 10 and count 2 write 64 bytes
    // at offset 320.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(begin) * bytesPerVertex_,
                    static_cast<GLsizeiptr>(count) * bytesPerVertex_, vertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int indexCount) {
    if (indexCount <= 0) return nullptr;
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (!buffer) return nullptr;
    buffer->type_ = type;
    buffer->vbo_ =
        makeBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<int64_t>(buffer->getSizePerIndex()) * indexCount);
    if (!buffer->vbo_) {
        delete buffer;
        return nullptr;
    }
    buffer->indexCount_ = indexCount;
    buffer->autorelease();
    return buffer;
}

IndexBuffer::~IndexBuffer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (!indices || !inRange(begin, count, indexCount_)) return false;
    GL::bindVAO(0); // an element binding belongs to the bound VAO
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(begin) * getSizePerIndex(),
                    static_cast<GLsizeiptr>(count) * getSizePerIndex(), indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    if (data) data->autorelease();
    return data;
}

VertexData::~VertexData() {
    for (auto& entry : streams_)
        entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& attribute) {
    if (!buffer || attribute.attributeIndex >= 16) return false;
    // Retaining before releasing the old stream keeps a buffer alive when it is set again for the
    // same attribute index.
    buffer->retain();
    auto found = streams_.find(attribute.attributeIndex);
    if (found != streams_.end()) {
        found->second.buffer->release();
        found->second = {buffer, attribute};
    } else {
        streams_.emplace(attribute.attributeIndex, Stream{buffer, attribute});
    }
    return true;
}

int VertexData::getVertexNumber() const {
    if (streams_.empty()) return 0;
    // Every stream must hold each drawn vertex, so the shortest buffer decides: streams of 100 and
    // 80 vertices give 80.
    int fewest = std::numeric_limits<int>::max();
    for (const auto& entry : streams_)
        fewest = std::min(fewest, entry.second.buffer->getVertexNumber());
    return fewest;
}

void VertexData::use() const {
    uint32_t flags = 0;
    for (const auto& entry : streams_)
        flags |= 1u << entry.first;
    GL::enableVertexAttribs(flags);
    for (const auto& entry : streams_) {
        const Stream& stream = entry.second;
        glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->getVBO());
        glVertexAttribPointer(stream.attribute.attributeIndex, stream.attribute.size, stream.attribute.type,
                              stream.attribute.normalize ? GL_TRUE : GL_FALSE,
                              stream.buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(stream.attribute.offset)));
    }
}

Primitive* Primitive::create(VertexData* vertexData, IndexBuffer* indices, uint32_t glPrimitiveType) {
    if (!vertexData) return nullptr;
    auto* primitive = new (std::nothrow) Primitive();
    if (!primitive) return nullptr;
    primitive->vertexData_ = vertexData;
    // Both are released in the destructor through safeRelease.
    vertexData->retain();
    primitive->indices_ = indices;
    if (indices) indices->retain();
    primitive->type_ = glPrimitiveType;
    primitive->autorelease();
    return primitive;
}

Primitive::~Primitive() {
    safeRelease(vertexData_);
    safeRelease(indices_);
}

bool Primitive::draw() const {
    if (!vertexData_) return false;
    // GL would read past the buffers for a range beyond them.
    const int total = indices_ ? indices_->getIndexNumber() : vertexData_->getVertexNumber();
    if (!inRange(start_, count_, total)) {
        log("Primitive: %d %s from %d do not lie in the %d there are; not drawn", count_,
            indices_ ? "indices" : "vertices", start_, total);
        return false;
    }
    vertexData_->use();
    if (indices_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->getVBO());
        const GLenum type = indices_->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                ? GL_UNSIGNED_INT
                                : GL_UNSIGNED_SHORT;
        glDrawElements(
            type_, count_, type,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(start_) * indices_->getSizePerIndex()));
    } else {
        glDrawArrays(type_, start_, count_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

} // namespace ember
