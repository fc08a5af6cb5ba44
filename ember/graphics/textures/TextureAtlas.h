#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ember {

class Texture2D;
struct ColorTexQuad;

// A growable array of quads that all use one texture, with GL buffers of
// its own; draws any run of them with one call per 16,384 quads (what 16-bit
// indices reach). Indices out of range are refused (logged), never written.
class TextureAtlas : public Ref {
public:
    // Autoreleased; null on failure.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;

    // "<TextureAtlas | totalQuads = %d>"
    virtual std::string getDescription() const;

    // Retains the texture; allocates capacity quads and their indices and
    // creates the GL buffers. Fails without a current context: an atlas is
    // never left without buffers.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    // Copies the quad to index (below the capacity); the total grows to
    // cover it.
    void updateQuad(const ColorTexQuad* quad, ssize_t index);
    // Moves the quads from index up by one; needs room for one more quad and
    // index at most the total.
    void insertQuad(const ColorTexQuad* quad, ssize_t index);
    // Moves the quads after index down by one.
    void removeQuadAtIndex(ssize_t index);
    // Total 0; the data stays.
    void removeAllQuads();
    // Adds to the total without touching the data, up to the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    // Reallocates both arrays; the total is cut to the new capacity. On an
    // allocation failure both arrays are dropped and total and capacity
    // become 0.
    bool resizeCapacity(ssize_t capacity);

    // Draws quads [start, start + count), clamped to the total, with the
    // texture on unit 0. Uploads the vertex buffer first when dirty.
    void drawNumberOfQuads(ssize_t count, ssize_t start = 0);
    void drawQuads();

    ssize_t getTotalQuads() const { return totalQuads_; }
    ssize_t getCapacity() const { return capacity_; }
    Texture2D* getTexture() const { return texture_; }
    // Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture);
    // For writing: marks the vertex buffer dirty.
    ColorTexQuad* getQuads();
    const ColorTexQuad* getQuads() const { return quads_; }
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

private:
    void fillIndices();
    // False when GL hands out no buffer or vertex array names.
    bool setupBuffers();
    void releaseBuffers();

    uint16_t* indices_ = nullptr; // owned, 6 per quad of capacity
    uint32_t vao_ = 0;
    uint32_t buffers_[2] = {0, 0}; // vertices, indices
    bool dirty_ = false;
    ssize_t totalQuads_ = 0;
    ssize_t capacity_ = 0;
    Texture2D* texture_ = nullptr;  // retained
    ColorTexQuad* quads_ = nullptr; // owned
    bool usesVAO_ = false;
};

} // namespace ember
