#include "ember/graphics/renderer/Renderer.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Lanes.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/renderer/BatchCommand.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/GroupCommand.h"
#include "ember/graphics/renderer/MeshCommand.h"
#include "ember/graphics/renderer/MovingQuad.h"
#include "ember/graphics/renderer/PrimitiveCommand.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/TrianglesCommand.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace ember {

namespace {

constexpr int MAX_QUADS = Renderer::VBO_SIZE / 4;
constexpr GLsizeiptr QUAD_BYTES = sizeof(ColorTexVertex) * 4;
constexpr size_t QUAD_COMMANDS_RESERVED_SIZE = 256;

struct Columns {
    Lanes c0, c1, c2, c3;
};

Columns columnsOf(const Mat4& matrix) {
    Columns columns;
    std::memcpy(&columns, matrix.m, sizeof(columns));
    return columns;
}

// The vertex with its position in model-view space: M * (position, 1),
// each lane summed in the order Mat4::transformVector sums it.
inline void transformVertex(const Columns& m, const ColorTexVertex& in, ColorTexVertex* out) {
    const float x = in.position.x, y = in.position.y, z = in.position.z;
    const Lanes p = ((Lanes{x, x, x, x} * m.c0 + Lanes{y, y, y, y} * m.c1) + Lanes{z, z, z, z} * m.c2) + m.c3;
    // Sixteen bytes: the fourth lane lands on the colour, written next.
    static_assert(offsetof(ColorTexVertex, color) == sizeof(float) * 3, "the colour follows the position");
    std::memcpy(static_cast<void*>(out), &p, sizeof(p));
    out->color = in.color;
    out->texCoord = in.texCoord;
}

// A quad in view space but for the translation, which is added. A vertex
// is two sixteen-byte stores: the position (its fourth lane on the colour),
// then the colour and texture coordinates with the next vertex's x, which
// that vertex's own store overwrites; the last one's tail is copied as it is.
inline void writeQuadInView(const QuadCommand::QuadInView& quad, ColorTexVertex* out) {
    const Lanes translation = loadLanes(quad.translation);
    constexpr size_t tail = offsetof(ColorTexVertex, color);
    for (int v = 0; v < 4; ++v) {
        const ColorTexVertex& in = quad.vertices[v];
        Lanes p;
        std::memcpy(&p, &in, sizeof(p));
        p += translation;
        std::memcpy(static_cast<void*>(&out[v]), &p, sizeof(p));
        if (v < 3) {
            std::memcpy(&p, reinterpret_cast<const unsigned char*>(quad.vertices) + v * sizeof(in) + tail,
                        sizeof(p));
            std::memcpy(reinterpret_cast<unsigned char*>(out) + v * sizeof(in) + tail, &p, sizeof(p));
        } else {
            out[v].color = in.color;
            out[v].texCoord = in.texCoord;
        }
    }
}

} // namespace

// The quads' vertices in model-view space, each written once.
inline void Renderer::writeQuads(const QuadCommand* command, ssize_t first, int count, ColorTexVertex* out) {
    const ColorTexQuad* quads = command->getQuads() + first;
    if (command->getSingleQuad() == RenderCommand::SINGLE_QUAD_IN_VIEW) {
        writeQuadInView(*command->viewBefore(), out);
    } else {
        const Columns m = columnsOf(command->getModelView());
        for (int q = 0; q < count; ++q) {
            const ColorTexQuad& quad = quads[q];
            transformVertex(m, quad.topLeft, &out[0]);
            transformVertex(m, quad.bottomLeft, &out[1]);
            transformVertex(m, quad.topRight, &out[2]);
            transformVertex(m, quad.bottomRight, &out[3]);
            out += 4;
        }
    }
}

Renderer::Renderer() {
    groupStack_.push_back(0);
    renderQueues_.emplace_back();
    updateCurrentQueue();
    pendingTriangleCommands_.reserve(BATCH_TRIANGLES_RESERVED_SIZE);
    pendingQuadCommands_.reserve(QUAD_COMMANDS_RESERVED_SIZE);
    groupCommandManager_ = new (std::nothrow) GroupCommandManager(this);
}

Renderer::~Renderer() {
    renderQueues_.clear();
    if (groupCommandManager_) {
        // Group commands may outlive the renderer; they can still give ids
        // back but get no new queues.
        groupCommandManager_->renderer_ = nullptr;
        groupCommandManager_->release();
    }
    if (glViewAssigned_) deleteBuffers();
}

void Renderer::deleteBuffers() {
    for (uint32_t* buffers : {triangleBuffers_, quadBuffers_}) {
        if (buffers[0] || buffers[1]) glDeleteBuffers(2, buffers);
        buffers[0] = buffers[1] = 0;
    }
    if (usesVAO_) {
        for (uint32_t* vao : {&triangleVAO_, &quadVAO_}) {
            if (*vao) GL::deleteVertexArrays(1, vao);
            *vao = 0;
        }
        GL::bindVAO(0);
    }
}

void Renderer::initGLView() {
    if (glViewAssigned_) return;
    // The quads' indices never change: they live in the GL buffer, and the
    // copy they are uploaded from is freed. Freeing a block of that size
    // (192 KiB, mapped on its own) also makes glibc keep up to twice as much
    // freed heap before trimming it, so the driver's per-frame blocks reuse
    // heap pages instead of moving the heap's end every frame.
    std::unique_ptr<uint16_t[]> quadIndices(new (std::nothrow) uint16_t[INDEX_VBO_SIZE]);
    if (!quadIndices) {
        log("Renderer: no memory for the quad indices; nothing will be drawn");
        return;
    }
    fillQuadIndices(quadIndices.get(), MAX_QUADS);
    // Drawing through buffer 0 would make GL read client memory at the
    // buffer offsets; without buffers the renderer stays unassigned.
    if (!setupBuffers(quadIndices.get())) {
        log("Renderer: GL buffers could not be made; nothing will be drawn");
        deleteBuffers();
        return;
    }
    glViewAssigned_ = true;
    // Depth testing may have been chosen before there was a context.
    setDepthTest(depthTest2D_);
}

void Renderer::setupVertexAttribPointers() {
    constexpr GLsizei stride = sizeof(ColorTexVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex, position)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex, texCoord)));
}

bool Renderer::setupBuffers(const uint16_t* quadIndices) {
    usesVAO_ = Configuration::getInstance()->supportsShareableVAO() && GL::hasVertexArrayFunctions();
    // The vertex buffers (and the triangles' indices) get their storage from
    // each batch's glBufferData, sized to what it draws; only the quads' fixed
    // indices are uploaded here.
    struct Set {
        uint32_t* vao;
        uint32_t* buffers;
        const uint16_t* fixedIndices;
    };
    const Set sets[2] = {{&triangleVAO_, triangleBuffers_, nullptr}, {&quadVAO_, quadBuffers_, quadIndices}};
    for (const Set& set : sets) {
        if (usesVAO_) {
            GL::genVertexArrays(1, set.vao);
            if (*set.vao == 0) return false;
            GL::bindVAO(*set.vao);
        }
        glGenBuffers(2, set.buffers);
        if (set.buffers[0] == 0 || set.buffers[1] == 0) {
            if (usesVAO_) GL::bindVAO(0);
            return false;
        }
        glBindBuffer(GL_ARRAY_BUFFER, set.buffers[0]);
        if (usesVAO_) {
            for (GLuint attribute = 0; attribute < 3; ++attribute) {
                glEnableVertexAttribArray(attribute);
            }
            setupVertexAttribPointers();
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.buffers[1]);
        if (set.fixedIndices)
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint16_t) * INDEX_VBO_SIZE, set.fixedIndices,
                         GL_STATIC_DRAW);
        if (usesVAO_) GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    return true;
}

void Renderer::updateCurrentQueue() {
    const int id = groupStack_.back();
    currentQueue_ = id >= 0 && id < getRenderQueueCount() ? &renderQueues_[static_cast<size_t>(id)] : nullptr;
}

void Renderer::pushGroup(int renderQueueID) {
    // Pushed even when it names no queue, so the caller's pop stays paired.
    if (renderQueueID < 0 || renderQueueID >= getRenderQueueCount()) {
        log("Renderer: no render queue %d", renderQueueID);
    }
    groupStack_.push_back(renderQueueID);
    updateCurrentQueue();
}

void Renderer::popGroup() {
    if (groupStack_.size() > 1) groupStack_.pop_back();
    updateCurrentQueue();
}

int Renderer::createRenderQueue() {
    renderQueues_.emplace_back();
    // The group on top may have named this queue before it existed.
    updateCurrentQueue();
    return getRenderQueueCount() - 1;
}

const RenderQueue* Renderer::getRenderQueue(int renderQueueID) const {
    if (renderQueueID < 0 || renderQueueID >= getRenderQueueCount()) return nullptr;
    return &renderQueues_[static_cast<size_t>(renderQueueID)];
}

void Renderer::render() {
    if (glViewAssigned_) {
        for (RenderQueue& queue : renderQueues_)
            queue.sort();
        visitQueue(renderQueues_[0]);
    }
    clean();
}

void Renderer::clean() {
    for (RenderQueue& queue : renderQueues_)
        queue.clear();
    pendingTriangleCommands_.clear();
    pendingQuadCommands_.clear();
    filledVertices_ = 0;
    filledIndices_ = 0;
    pendingQuads_ = 0;
    stagedQuads_ = 0;
    batchCapacity_ = MAX_QUADS;
    lastMaterialID_ = 0;
    lastBatchedMesh_ = nullptr;
}

void Renderer::clear() {
    if (!glViewAssigned_) return;
    glDepthMask(GL_TRUE);
    // Stencil with depth: they share one packed buffer, and clearing only
    // its depth makes the driver keep every stencil byte (a masked clear,
    // about 0.2 ms a frame at 960x540 under llvmpipe). Nothing reads the
    // stencil before a clipping node has cleared its own bit.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setDepthTest(bool enable) {
    depthTest2D_ = enable;
    if (!glViewAssigned_) return;
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Renderer::visitList(RenderQueue& queue, RenderQueue::QueueGroup group) {
    // By index: a callback that adds a command must not invalidate the walk.
    const std::vector<RenderCommand*>& commands = queue.getSubQueue(group);
    for (size_t i = 0; i < commands.size(); ++i) {
        // Single quads joining the pending ones, with nothing else to end
        // or flush first (as processQuadCommand would find), the common
        // case: kept out of the general path.
        if (!lastBatchedMesh_ && filledIndices_ == 0) {
            i = queueSingleQuads(commands.data(), i, commands.size(), queue.getQuadsBeyondOne(group));
            if (i == commands.size()) break;
        }
        listQuadsLeft_ = commands.size() - i + queue.getQuadsBeyondOne(group);
        processCommand(commands[i]);
    }
    flushAll();
}

size_t Renderer::queueSingleQuads(RenderCommand* const* commands, size_t first, size_t end,
                                  size_t quadsBeyondOne) {
    PendingQuads* run = pendingQuadCommands_.empty() ? nullptr : &pendingQuadCommands_.back();
    // The material a quad must have to join the run before it: the run's,
    // widened so that no material equals it when the run's may not be
    // merged (or there is no run).
    constexpr uint64_t NO_RUN = uint64_t{1} << 32;
    auto runKey = [](uint32_t material) {
        return material != QuadCommand::MATERIAL_ID_DO_NOT_BATCH ? uint64_t{material} : NO_RUN;
    };
    uint64_t joins = run ? runKey(run->command->getMaterialID()) : NO_RUN;
    // As many as the buffer still holds.
    const size_t last = std::min(end, first + static_cast<size_t>(batchCapacity_ - pendingQuads_));
    size_t i = first;
    // A window at a time.
    while (i < last) {
        const size_t windowStart = i;
        ColorTexVertex* out = quadStage_ + stagedQuads_ * 4;
        const size_t windowEnd = std::min(last, i + static_cast<size_t>(STAGED_QUADS - stagedQuads_));
        for (; i < windowEnd; ++i) {
            RenderCommand* command = commands[i];
            const uint8_t shape = command->getSingleQuad();
            if (!shape) break;
            auto* quad = static_cast<QuadCommand*>(command);
            // Drawing applies a run's material once.
            const uint32_t material = quad->getMaterialID();
            if (material == joins) {
                ++run->quadCount;
            } else {
                pendingQuadCommands_.push_back({quad, 1});
                run = &pendingQuadCommands_.back();
                joins = runKey(material);
            }
            // writeQuads's own choice of path, with the byte already read
            // here (one instruction a sprite less than asking writeQuads).
            if (shape == RenderCommand::SINGLE_QUAD_IN_VIEW) {
                writeQuadInView(*quad->viewBefore(), out);
            } else {
                writeQuads(quad, 0, 1, out);
            }
            out += 4;
        }
        // One quad a command.
        stageQuads(static_cast<int>(i - windowStart), end - i + quadsBeyondOne);
        // Stopped at a command that is not a single quad.
        if (i < windowEnd) break;
    }
    return i;
}

void Renderer::visitQueue(RenderQueue& queue) {
    queue.saveRenderState();
    auto set2DDepthState = [this] {
        if (depthTest2D_) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
        } else {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        }
    };
    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_NEG) > 0) {
        set2DDepthState();
        visitList(queue, RenderQueue::GLOBALZ_NEG);
    }
    if (queue.getSubQueueSize(RenderQueue::OPAQUE_3D) > 0) {
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        visitList(queue, RenderQueue::OPAQUE_3D);
    }
    if (queue.getSubQueueSize(RenderQueue::TRANSPARENT_3D) > 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        visitList(queue, RenderQueue::TRANSPARENT_3D);
    }
    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO) > 0) {
        set2DDepthState();
        visitList(queue, RenderQueue::GLOBALZ_ZERO);
    }
    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_POS) > 0) {
        visitList(queue, RenderQueue::GLOBALZ_POS);
    }
    queue.restoreRenderState();
}

void Renderer::processCommand(RenderCommand* command) {
    switch (command->getKind()) {
    case RenderCommand::Kind::QUAD:
        endMeshBatch();
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Kind::CUSTOM:
        flushAll();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Kind::BATCH:
        flushAll();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Kind::GROUP: {
        flushAll();
        const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (id >= 0 && id < getRenderQueueCount()) visitQueue(renderQueues_[static_cast<size_t>(id)]);
        break;
    }
    case RenderCommand::Kind::MESH:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Kind::PRIMITIVE:
        flushAll();
        static_cast<PrimitiveCommand*>(command)->execute(this);
        break;
    case RenderCommand::Kind::TRIANGLES:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    default:
        break;
    }
}

void Renderer::endMeshBatch() {
    if (!lastBatchedMesh_) return;
    lastBatchedMesh_->postBatchDraw();
    lastBatchedMesh_ = nullptr;
}

void Renderer::processMeshCommand(MeshCommand* command) {
    flushBatches();
    if (command->isSkipBatching()) {
        endMeshBatch();
        command->execute(this);
        return;
    }
    if (!lastBatchedMesh_ || lastBatchedMesh_->getMaterialID() != command->getMaterialID()) {
        endMeshBatch();
        command->preBatchDraw();
        lastBatchedMesh_ = command;
    }
    command->batchDraw(this);
}

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
    endMeshBatch();
    if (pendingQuads_ > 0) {
        drawPendingQuads();
        lastMaterialID_ = 0;
    }
    if (!isDrawableTriangles(*command)) return;
    const bool skipBatching = command->isSkipBatching();
    if (skipBatching || filledVertices_ + command->getVertexCount() > VBO_SIZE ||
        filledIndices_ + command->getIndexCount() > INDEX_VBO_SIZE) {
        drawPendingTriangles();
    }
    pendingTriangleCommands_.push_back(command);
    appendTriangles(command);
    if (skipBatching) drawPendingTriangles();
}

bool Renderer::isDrawableTriangles(const TrianglesCommand& command) {
    const TrianglesCommand::Triangles& t = command.getTriangles();
    if (t.vertexCount <= 0 || t.indexCount <= 0 || !t.vertices || !t.indices) return false;
    if (t.vertexCount > VBO_SIZE || t.indexCount > INDEX_VBO_SIZE) return false;
    for (ssize_t i = 0; i < t.indexCount; ++i) {
        if (t.indices[i] >= t.vertexCount) return false;
    }
    return true;
}

bool Renderer::appendTriangles(const TrianglesCommand* command) {
    const TrianglesCommand::Triangles& t = command->getTriangles();
    const Mat4& modelView = command->getModelView();
    ColorTexVertex* out = triangleVertices_ + filledVertices_;
    for (ssize_t v = 0; v < t.vertexCount; ++v) {
        out[v] = t.vertices[v];
        const Vec3 p = out[v].position;
        modelView.transformVector(p.x, p.y, p.z, 1.0f, &out[v].position);
    }
    uint16_t* indices = triangleIndices_ + filledIndices_;
    for (ssize_t i = 0; i < t.indexCount; ++i)
        indices[i] = static_cast<uint16_t>(filledVertices_ + t.indices[i]);
    filledVertices_ += static_cast<int>(t.vertexCount);
    filledIndices_ += static_cast<int>(t.indexCount);
    return true;
}

void Renderer::processQuadCommand(QuadCommand* command) {
    if (filledIndices_ > 0) {
        drawPendingTriangles();
        lastMaterialID_ = 0;
    }
    const ssize_t total = command->getQuadCount();
    if (total <= 0 || !command->getQuads()) return;
    // The buffer holds MAX_QUADS quads; a larger command is queued in runs
    // of at most that many, each behaving as a command of its own.
    for (ssize_t first = 0; first < total; first += MAX_QUADS) {
        queueQuads(command, first, static_cast<int>(std::min<ssize_t>(MAX_QUADS, total - first)));
    }
}

void Renderer::queueQuads(QuadCommand* command, ssize_t first, int count) {
    const bool skipBatching = command->isSkipBatching();
    if (skipBatching || pendingQuads_ + count > batchCapacity_) drawPendingQuads();
    pendingQuadCommands_.push_back({command, count});
    appendQuads(command, first, count);
    if (skipBatching) drawPendingQuads();
}

void Renderer::appendQuads(const QuadCommand* command, ssize_t first, int count) {
    while (count > 0) {
        const int written = std::min(count, STAGED_QUADS - stagedQuads_);
        writeQuads(command, first, written, quadStage_ + stagedQuads_ * 4);
        first += written;
        count -= written;
        // The storage a first upload sizes takes at least the rest of this
        // command.
        stageQuads(written, std::max(listQuadsLeft_, static_cast<size_t>(count)));
    }
}

void Renderer::uploadFullWindow(size_t quadsLeft) {
    const int uploaded = pendingQuads_ - STAGED_QUADS;
    if (uploaded == 0) {
        // The batch outgrows its first window. The buffer stays bound until
        // the batch is drawn: only batching runs between its windows. The
        // driver clears fresh storage, so it is made for the most the batch
        // can reach, not for the buffer's limit.
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffers_[0]);
        batchCapacity_ = static_cast<int>(
            std::min(static_cast<size_t>(MAX_QUADS), static_cast<size_t>(pendingQuads_) + quadsLeft));
        glBufferData(GL_ARRAY_BUFFER, QUAD_BYTES * batchCapacity_, nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, QUAD_BYTES * uploaded, QUAD_BYTES * STAGED_QUADS, quadStage_);
    stagedQuads_ = 0;
}

void Renderer::uploadLastWindow() {
    const int uploaded = pendingQuads_ - stagedQuads_;
    if (uploaded == 0) {
        // Sized to what is drawn. Fresh storage each time: the buffer never
        // waits for a draw still reading the last batch's.
        glBufferData(GL_ARRAY_BUFFER, QUAD_BYTES * stagedQuads_, quadStage_, GL_DYNAMIC_DRAW);
    } else if (stagedQuads_ > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, QUAD_BYTES * uploaded, QUAD_BYTES * stagedQuads_, quadStage_);
    }
    stagedQuads_ = 0;
}

template <typename Pending, typename CommandAndIndices>
void Renderer::drawMaterialRuns(const std::vector<Pending>& pending, CommandAndIndices commandAndIndices) {
    uint32_t previousMaterial = lastMaterialID_;
    int start = 0;
    int count = 0;
    auto draw = [&] {
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(uint16_t)));
        ++drawnBatches_;
        drawnVertices_ += static_cast<uint64_t>(count);
        start += count;
        count = 0;
    };
    const size_t runs = pending.size();
    for (size_t i = 0; i < runs; ++i) {
        const auto [command, indices] = commandAndIndices(pending[i]);
        // The next command is fetched while the driver draws: after a
        // draw's work the commands are no longer in the caches, and every
        // run of one sprite would otherwise wait for its command here.
        if (i + 1 < runs) {
            const char* next = reinterpret_cast<const char*>(commandAndIndices(pending[i + 1]).first);
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        // Material 0 is never merged.
        const uint32_t material = command->getMaterialID();
        if (material != previousMaterial || material == 0) {
            if (count > 0) draw();
            command->applyMaterial();
            lastMaterialID_ = material;
        }
        count += indices;
        previousMaterial = material;
    }
    if (count > 0) draw();
}

void Renderer::drawPendingQuads() {
    if (pendingQuads_ <= 0 || pendingQuadCommands_.empty()) return;

    if (usesVAO_) {
        GL::bindVAO(quadVAO_);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffers_[0]);
        uploadLastWindow();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffers_[0]);
        uploadLastWindow();
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setupVertexAttribPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadBuffers_[1]);

    drawMaterialRuns(pendingQuadCommands_, [](const PendingQuads& pending) {
        return std::make_pair(pending.command, pending.quadCount * 6);
    });

    if (usesVAO_) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    pendingQuadCommands_.clear();
    pendingQuads_ = 0;
    batchCapacity_ = MAX_QUADS;
}

void Renderer::drawPendingTriangles() {
    if (filledVertices_ <= 0 || filledIndices_ <= 0 || pendingTriangleCommands_.empty()) {
        pendingTriangleCommands_.clear();
        filledVertices_ = 0;
        filledIndices_ = 0;
        return;
    }
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(ColorTexVertex) * filledVertices_);
    const auto indexBytes = static_cast<GLsizeiptr>(sizeof(uint16_t) * filledIndices_);
    if (usesVAO_) {
        GL::bindVAO(triangleVAO_);
        glBindBuffer(GL_ARRAY_BUFFER, triangleBuffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = GL::mapBufferWriteOnly(GL_ARRAY_BUFFER);
        if (mapped) {
            std::memcpy(mapped, triangleVertices_, static_cast<size_t>(vertexBytes));
            GL::unmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, triangleVertices_);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, triangleBuffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, triangleVertices_, GL_DYNAMIC_DRAW);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setupVertexAttribPointers();
    }
    // The indices differ every time: uploaded with the vertices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleBuffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, triangleIndices_, GL_STATIC_DRAW);

    drawMaterialRuns(pendingTriangleCommands_, [](const TrianglesCommand* command) {
        return std::make_pair(command, static_cast<int>(command->getIndexCount()));
    });

    if (usesVAO_) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    pendingTriangleCommands_.clear();
    filledVertices_ = 0;
    filledIndices_ = 0;
}

void Renderer::flushBatches() {
    if (pendingQuads_ > 0) drawPendingQuads();
    if (filledIndices_ > 0 || !pendingTriangleCommands_.empty()) drawPendingTriangles();
    // What runs next (a custom or batch command, another queue) may change GL
    // state. The record goes even with nothing pending: a quad command that
    // skipped batching went out at once and left its material recorded.
    lastMaterialID_ = 0;
}

void Renderer::flushAll() {
    flushBatches();
    endMeshBatch();
}

bool Renderer::checkVisibility(const Mat4& modelView, const Size& contentSize) {
    const Rect* window = getCullingWindow();
    return !window || isInWindow(modelView, contentSize, *window);
}

bool Renderer::cameraPassOpen_ = false;
const Rect* Renderer::cameraPassWindow_ = nullptr;
Rect Renderer::cameraPassWindowCopy_;
MovingQuad::HalfWindow Renderer::cameraPassHalfWindow_{};
uint32_t Renderer::cameraPassStamp_ = 1;
uint32_t Renderer::cullingWindowStamp_ = 1;
bool Renderer::stampedWindowCulls_ = false;
Rect Renderer::stampedWindow_;

uint32_t Renderer::stampWindow(const Rect* window) {
    const bool culls = window != nullptr;
    // Compared by value: a window of another size or place, and the same
    // window seen through another frame context, are told apart by what
    // they cull.
    if (culls != stampedWindowCulls_ || (culls && !(window->origin.x == stampedWindow_.origin.x &&
                                                    window->origin.y == stampedWindow_.origin.y &&
                                                    window->size.width == stampedWindow_.size.width &&
                                                    window->size.height == stampedWindow_.size.height))) {
        if (++cullingWindowStamp_ == 0) cullingWindowStamp_ = 1;
        stampedWindowCulls_ = culls;
        stampedWindow_ = culls ? *window : Rect();
    }
    return cullingWindowStamp_;
}

const Rect* Renderer::getCullingWindowOutsidePasses() {
    const FrameContext* frame = FrameContext::current();
    return frame ? frame->getCullingWindowOutsidePasses() : nullptr;
}

bool Renderer::isInWindow(const Mat4& modelView, const Size& contentSize, const Rect& window) {
    return MovingQuad::isInWindow(MovingQuad::windowTestBox(modelView, contentSize), modelView.m + 12,
                                  window);
}

} // namespace ember
