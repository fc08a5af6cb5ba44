/*
 * Keeps a CPU array of textured quads and mirrors it into two GL buffers: a vertex buffer the size
 * of the capacity and an index buffer filled once per allocation. Quad edits write the CPU array
 * and mark it dirty; drawNumberOfQuads uploads the array when dirty and then issues one
 * glDrawElements per 16,384-quad block. When shareable vertex arrays are available, a VAO records
 * the attribute pointers of block 0 and the index buffer binding; otherwise both are set on every
 * draw. initWithTexture must succeed, with a current GL context, before anything is drawn.
 */
#include "ember/graphics/textures/TextureAtlas.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace ember {

namespace {

// 16-bit indices reach 65,536 vertices, so the index pattern repeats every
// 16,384 quads: each such block of quads is drawn with the attributes
// pointed at its first vertex.
constexpr ssize_t kQuadsPerBlock = 65536 / 4;

// The attributes of the vertex buffer bound to GL_ARRAY_BUFFER, from the
// first vertex of the given block of quads.
void setAttribPointers(ssize_t block = 0) {
    constexpr GLsizei stride = sizeof(ColorTexVertex);
    // For block 1 the base is 16,384 quads × 4 vertices × sizeof(ColorTexVertex) bytes into the
    // buffer, so index 0 of the shared index pattern then names the first vertex of quad 16,384.
    const uintptr_t base = static_cast<uintptr_t>(block) * kQuadsPerBlock * 4 * sizeof(ColorTexVertex);
    // Locations 0, 1 and 2 take position, normalized byte color and texture coordinate; each
    // pointer is a byte offset into the bound buffer, not an address.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(ColorTexVertex, position)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(ColorTexVertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(ColorTexVertex, texCoord)));
}

} // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return initAndAutorelease(new (std::nothrow) TextureAtlas(), &TextureAtlas::initWithTexture, texture,
                              capacity);
}

TextureAtlas::TextureAtlas() = default;

// Frees the CPU arrays, then the GL names, then drops the reference to the texture.
TextureAtlas::~TextureAtlas() {
    delete[] quads_;
    delete[] indices_;
    releaseBuffers();
    safeRelease(texture_);
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(totalQuads_));
    return text;
}

// Can be called again on a live atlas: old arrays and GL names are freed before new ones are made.
// Every failure path leaves quads_ and indices_ null, capacity_ 0 and no texture, so such an atlas
// draws nothing.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // A negative capacity is refused before any state changes.
    if (capacity < 0) return false;
    totalQuads_ = 0;
    capacity_ = capacity;
    safeAssign(texture_, texture);

    delete[] quads_;
    delete[] indices_;
    // The () zero-fills both arrays. With capacity 0 new[] may still hand back a pointer, so a
    // null result counts as failure only for positive capacities.
    quads_ = new (std::nothrow) ColorTexQuad[static_cast<size_t>(capacity)]();
    indices_ = new (std::nothrow) uint16_t[static_cast<size_t>(capacity) * 6]();
    if (capacity > 0 && (!quads_ || !indices_)) {
        delete[] quads_;
        delete[] indices_;
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = 0;
        safeRelease(texture_);
        return false;
    }
    // Indices depend only on the capacity, so they are written here and again only when
    // resizeCapacity reallocates.
    fillIndices();
    // Drops names from an earlier init so they are not lost when new ones are generated.
    releaseBuffers();
    // Buffer 0 would make GL read the quads from client memory at the
    // buffer offsets: an atlas without buffers is no atlas.
    if (!setupBuffers()) {
        log("TextureAtlas: GL buffers could not be made");
        releaseBuffers();
        delete[] quads_;
        delete[] indices_;
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = 0;
        safeRelease(texture_);
        return false;
    }
    dirty_ = true;
    return true;
}

// Writes six indices for every one of the capacity_ quads, not only the current total.
void TextureAtlas::fillIndices() {
    fillQuadIndices(indices_, static_cast<size_t>(capacity_));
}

bool TextureAtlas::setupBuffers() {
    // Needs both the configuration flag and the loaded functions; usesVAO_ then picks the path
    // drawNumberOfQuads takes until the next init.
    usesVAO_ = Configuration::getInstance()->supportsShareableVAO() && GL::hasVertexArrayFunctions();
    if (usesVAO_) {
        GL::genVertexArrays(1, &vao_);
        if (vao_ == 0) return false;
        // Bound first so the enabled attributes, their pointers and the element buffer binding
        // below are recorded in it.
        GL::bindVAO(vao_);
    }
    glGenBuffers(2, buffers_);
    if (buffers_[0] == 0 || buffers_[1] == 0) {
        if (usesVAO_) GL::bindVAO(0);
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    // Sized for the full capacity and filled from the zeroed quads; drawNumberOfQuads later
    // rewrites only the first totalQuads_ quads.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexQuad) * capacity_), quads_,
                 GL_DYNAMIC_DRAW);
    if (usesVAO_) {
        for (GLuint attribute = 0; attribute < 3; ++attribute)
            glEnableVertexAttribArray(attribute);
        // Pointers for block 0; a draw that reaches later blocks moves them and puts block 0 back
        // afterwards.
        setAttribPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * capacity_ * 6), indices_,
                 GL_STATIC_DRAW);
    // The VAO is unbound before the element buffer is reset to 0, since that reset while the VAO
    // is bound would clear the index buffer it recorded.
    if (usesVAO_) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void TextureAtlas::releaseBuffers() {
    // Names stay 0 when no context was current at init: nothing to delete.
    if (buffers_[0] || buffers_[1]) glDeleteBuffers(2, buffers_);
    buffers_[0] = buffers_[1] = 0;
    if (vao_) {
        GL::deleteVertexArrays(1, &vao_);
        GL::bindVAO(0);
        vao_ = 0;
    }
}

// Writing past the total extends it: total 3 and index 7 give total 8, with quads 3 to 6 showing
// whatever their slots already hold.
void TextureAtlas::updateQuad(const ColorTexQuad* quad, ssize_t index) {
    if (!quad || index < 0 || index >= capacity_) {
        log("TextureAtlas: quad index %ld outside capacity %ld", static_cast<long>(index),
            static_cast<long>(capacity_));
        return;
    }
    quads_[index] = *quad;
    totalQuads_ = std::max(totalQuads_, index + 1);
    dirty_ = true;
}

void TextureAtlas::insertQuad(const ColorTexQuad* quad, ssize_t index) {
    // An index equal to the total appends. Room for one more is needed because the move shifts a
    // quad into slot totalQuads_.
    if (!quad || index < 0 || index > totalQuads_ || totalQuads_ >= capacity_) {
        log("TextureAtlas: cannot insert a quad at %ld (total %ld, capacity %ld)", static_cast<long>(index),
            static_cast<long>(totalQuads_), static_cast<long>(capacity_));
        return;
    }
    const ColorTexQuad copy = *quad; // quad may point into the array being moved
    // With total 5 and index 2, quads 2 to 4 move to 3 to 5; memmove because the ranges overlap.
    std::memmove(quads_ + index + 1, quads_ + index,
                 sizeof(ColorTexQuad) * static_cast<size_t>(totalQuads_ - index));
    quads_[index] = copy;
    ++totalQuads_;
    dirty_ = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index < 0 || index >= totalQuads_) {
        log("TextureAtlas: no quad %ld to remove (total %ld)", static_cast<long>(index),
            static_cast<long>(totalQuads_));
        return;
    }
    // With total 5 and index 1, quads 2 to 4 move to 1 to 3; removing the last quad moves nothing.
    std::memmove(quads_ + index, quads_ + index + 1,
                 sizeof(ColorTexQuad) * static_cast<size_t>(totalQuads_ - index - 1));
    --totalQuads_;
    dirty_ = true;
}

void TextureAtlas::removeAllQuads() {
    // The dirty flag is left alone: quads past the total are never drawn, so stale buffer contents
    // there are never seen.
    totalQuads_ = 0;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    // Clamped both ways: with total 10 and capacity 12, +5 gives 12 and -20 gives 0.
    totalQuads_ = std::clamp<ssize_t>(totalQuads_ + amount, 0, capacity_);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity) {
    // An equal capacity returns before the negative check and changes nothing.
    if (capacity == capacity_) return true;
    if (capacity < 0) return false;
    // Total 20 resized to 8 keeps quads 0 to 7.
    totalQuads_ = std::min(totalQuads_, capacity);

    auto* quads = new (std::nothrow) ColorTexQuad[static_cast<size_t>(capacity)]();
    auto* indices = new (std::nothrow) uint16_t[static_cast<size_t>(capacity) * 6]();
    // On failure the old arrays are dropped as well; the GL buffers and the texture are kept.
    if (!quads || !indices) {
        delete[] quads;
        delete[] indices;
        delete[] quads_;
        delete[] indices_;
        quads_ = nullptr;
        indices_ = nullptr;
        totalQuads_ = 0;
        capacity_ = 0;
        return false;
    }
    if (quads_) {
        // Copies up to the smaller capacity, including quads past the total; slots beyond the old
        // capacity stay zeroed.
        std::memcpy(quads, quads_, sizeof(ColorTexQuad) * static_cast<size_t>(std::min(capacity, capacity_)));
    }
    delete[] quads_;
    delete[] indices_;
    quads_ = quads;
    indices_ = indices;
    capacity_ = capacity;
    fillIndices();

    // Without GL names only the CPU arrays change.
    if (buffers_[0] || buffers_[1]) {
        // The VAO keeps the same buffer names; only their storage changes.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexQuad) * capacity_), quads_,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * capacity_ * 6),
                     indices_, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    dirty_ = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    safeAssign(texture_, texture);
}

ColorTexQuad* TextureAtlas::getQuads() {
    // A caller of the non-const getter may write through the pointer, so every call forces a full
    // upload at the next draw.
    dirty_ = true;
    return quads_;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(totalQuads_, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t count, ssize_t start) {
    // Only quads that exist are drawn: the buffers hold no more.
    if (start < 0 || start >= totalQuads_ || count <= 0 || buffers_[0] == 0) return;
    // Start 10, count 50 and total 30 draw quads 10 to 29.
    count = std::min(count, totalQuads_ - start);

    GL::bindTexture2D(texture_ ? texture_->getName() : 0);
    const auto uploadBytes = static_cast<GLsizeiptr>(sizeof(ColorTexQuad) * totalQuads_);
    // The vertex array keeps the pointers of block 0; without one they are set
    // for every draw.
    ssize_t pointedBlock = -1;
    if (usesVAO_) {
        if (dirty_) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
            // Reallocating the storage with null data before mapping lets GL hand out fresh memory
            // instead of waiting on draws still reading the old contents; only the first
            // totalQuads_ quads are then copied in.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexQuad) * capacity_), nullptr,
                         GL_DYNAMIC_DRAW);
            void* mapped = GL::mapBufferWriteOnly(GL_ARRAY_BUFFER);
            if (mapped) {
                std::memcpy(mapped, quads_, static_cast<size_t>(uploadBytes));
                GL::unmapBuffer(GL_ARRAY_BUFFER);
            } else {
                // When mapping gives no pointer, the same bytes go up through glBufferSubData.
                glBufferSubData(GL_ARRAY_BUFFER, 0, uploadBytes, quads_);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            dirty_ = false;
        }
        GL::bindVAO(vao_);
        // The VAO already points at block 0, so the loop sets pointers only from block 1 on.
        pointedBlock = 0;
    } else {
        // Without a VAO the pointers and index binding are set on every draw; pointedBlock -1
        // makes the loop set the pointers for the first block.
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        if (dirty_) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, uploadBytes, quads_);
            dirty_ = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    }

    uint64_t draws = 0;
    uint64_t indices = 0;
    // Start 16,000 and count 1,000 give two runs: block 0 draws quads 16,000 to 16,383 as 2,304
    // indices from byte 192,000, then block 1, with pointers moved to quad 16,384, draws 3,696
    // indices from byte 0.
    for (ssize_t quad = start; quad < start + count;) {
        const ssize_t block = quad / kQuadsPerBlock;
        const ssize_t runEnd = std::min(start + count, (block + 1) * kQuadsPerBlock);
        if (block != pointedBlock) {
            // glVertexAttribPointer takes its buffer from the GL_ARRAY_BUFFER binding, which the
            // VAO path left at 0.
            glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
            setAttribPointers(block);
            pointedBlock = block;
        }
        const auto indexCount = static_cast<GLsizei>((runEnd - quad) * 6);
        const void* firstIndex = reinterpret_cast<const void*>(
            static_cast<uintptr_t>(quad - block * kQuadsPerBlock) * 6 * sizeof(uint16_t));
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        ++draws;
        indices += static_cast<uint64_t>(indexCount);
        quad = runEnd;
    }

    // Putting block 0 back leaves the VAO in the state its next draw assumes.
    if (usesVAO_) {
        if (pointedBlock != 0) setAttribPointers(0); // the buffer is still bound
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Counts one batch per glDrawElements call and reports the index count, six per quad, as drawn
    // vertices.
    Renderer* renderer = FrameContext::current()->getRenderer();
    if (renderer) {
        renderer->addDrawnBatches(draws);
        renderer->addDrawnVertices(indices);
    }
}

} // namespace ember
