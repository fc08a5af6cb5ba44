#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <cstddef>
#include <map>

namespace ember {

// A GL array buffer of vertexCount vertices of bytesPerVertex bytes.
class VertexBuffer : public Ref {
public:
    // Autoreleased; null when GL gives no buffer or a size is not positive.
    static VertexBuffer* create(int bytesPerVertex, int vertexCount);
    ~VertexBuffer() override;
    // Copies count vertices to the buffer from vertex `begin`; false for a
    // range outside the buffer.
    bool updateVertices(const void* vertices, int count, int begin);
    uint32_t getVBO() const { return vbo_; }
    int getSizePerVertex() const { return bytesPerVertex_; }
    int getVertexNumber() const { return vertexCount_; }

private:
    VertexBuffer() = default;
    uint32_t vbo_ = 0;
    int bytesPerVertex_ = 0;
    int vertexCount_ = 0;
};

// A GL element buffer of 16-bit or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType : int32_t { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };
    // Autoreleased; null when GL gives no buffer or the count is not positive.
    static IndexBuffer* create(IndexType type, int indexCount);
    ~IndexBuffer() override;
    // False for a range outside the buffer.
    bool updateIndices(const void* indices, int count, int begin);
    uint32_t getVBO() const { return vbo_; }
    IndexType getType() const { return type_; }
    // 2 or 4 bytes.
    int getSizePerIndex() const { return type_ == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return indexCount_; }

private:
    IndexBuffer() = default;
    uint32_t vbo_ = 0;
    IndexType type_ = IndexType::INDEX_TYPE_SHORT_16;
    int indexCount_ = 0;
};

// Where one attribute comes from: a vertex buffer (retained), the byte
// offset in each vertex, the attribute index, the GL component type and
// count, and whether integers are normalised.
struct VertexStreamAttribute {
    int offset = 0;
    uint32_t attributeIndex = 0;
    uint32_t type = 0;
    int size = 0;
    bool normalize = false;
};

// The attributes of a primitive, by attribute index.
class VertexData : public Ref {
public:
    static VertexData* create();
    ~VertexData() override;
    // Replaces the stream of that attribute index; false for a null buffer
    // or an index the GL state cache cannot mask (16 or more).
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& attribute);
    size_t getVertexStreamCount() const { return streams_.size(); }
    // The vertices every stream has: the fewest of any buffer, 0 without
    // streams.
    int getVertexNumber() const;
    // Enables exactly the attributes present and points each at its buffer.
    void use() const;

private:
    VertexData() = default;
    struct Stream {
        VertexBuffer* buffer; // retained
        VertexStreamAttribute attribute;
    };
    std::map<uint32_t, Stream> streams_;
};

// Vertex data drawn as one GL primitive, with or without indices.
class Primitive : public Ref {
public:
    // Autoreleased; null without vertex data. indices may be null.
    static Primitive* create(VertexData* vertexData, IndexBuffer* indices, uint32_t glPrimitiveType);
    ~Primitive() override;
    // Draws count vertices (or indices) from start. False, with nothing
    // drawn, without vertex data or for a range past the vertices (or
    // indices) the buffers hold.
    bool draw() const;
    void setStart(int start) { start_ = start; }
    void setCount(int count) { count_ = count; }
    int getStart() const { return start_; }
    int getCount() const { return count_; }
    VertexData* getVertexData() const { return vertexData_; }
    IndexBuffer* getIndexBuffer() const { return indices_; }
    uint32_t getType() const { return type_; }

private:
    Primitive() = default;
    VertexData* vertexData_ = nullptr; // retained
    IndexBuffer* indices_ = nullptr;   // retained
    int start_ = 0;
    int count_ = 0;
    uint32_t type_ = 0;
};

} // namespace ember
