#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/MovingQuad.h"
#include "ember/graphics/renderer/RenderQueue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <sys/types.h>
#include <type_traits>
#include <vector>

namespace ember {

class GroupCommandManager;
class Mat4;
class MeshCommand;
class QuadCommand;
class RenderCommand;
class TrianglesCommand;

// Collects the render commands of a visit, then sorts them, merges
// consecutive quads of one material into single draw calls and runs the rest
// in order. One instance, owned by the director. Main thread only.
//
// Until initGLView has run the renderer makes no GL call at all: render()
// only forgets what was queued, clear() and setDepthTest() only record.
class Renderer {
public:
    // Vertices of the fixed quad and triangle buffers (16384 quads).
    static constexpr int VBO_SIZE = 65536;
    // Indices of the fixed buffers: six per quad.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE / 4 * 6;
    static constexpr int BATCH_TRIANGLES_RESERVED_SIZE = 64;
    // Quads written before each upload (12 KiB of vertices).
    static constexpr int STAGED_QUADS = 128;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad indices and creates the GL buffers. Needs a current GL
    // context; the director calls it once when it gets its view. When no
    // buffers can be made (no context) the view stays unassigned.
    void initGLView();
    bool isGLViewAssigned() const { return glViewAssigned_; }

    // Files the command into the queue on top of the group stack. The
    // command must stay alive and unchanged until the end of the next render.
    void addCommand(RenderCommand* command) {
        // Commands filed under a group that has no queue are not drawn.
        if (command && currentQueue_) currentQueue_->append(command);
    }

    void pushGroup(int renderQueueID);
    // The main queue (0) is never popped.
    void popGroup();
    // Appends an empty queue and returns its index.
    int createRenderQueue();
    int getRenderQueueCount() const { return static_cast<int>(renderQueues_.size()); }
    // Null for an id that names no queue.
    const RenderQueue* getRenderQueue(int renderQueueID) const;
    GroupCommandManager* getGroupCommandManager() const { return groupCommandManager_; }

    // Sorts and draws everything queued, then forgets it.
    void render();

    // Clears the colour buffer (GL's current clear colour), the depth buffer
    // and the stencil, with depth writes on only for the clear.
    void clear();

    // Depth testing for the 2D lists (global order below 0 and 2D at 0).
    void setDepthTest(bool enable);
    bool getDepthTest() const { return depthTest2D_; }

    // Culling test of sprites and labels: whether a box of contentSize
    // (points, bottom-left at the node's origin) under modelView overlaps
    // the culling window; always true when there is none.
    bool checkVisibility(const Mat4& modelView, const Size& contentSize);
    // The window part of checkVisibility, for a window of the model-view
    // space (points): MovingQuad's test, so a moving quad culls as this does.
    static bool isInWindow(const Mat4& modelView, const Size& contentSize, const Rect& window);

    // A scene draws its tree once per camera, in passes the scene opens and
    // closes. While a pass is open, commands drawn as 3-D take their depth
    // along the camera's view (the inverse of its node-to-world matrix), and
    // sprites and labels are culled against the window the scene handed
    // down (the part of the model-view space its camera sees), which is
    // copied: null culls nothing. Process-wide, as there is one visit at a
    // time.
    static void openCameraPass(const Mat4& view, const Rect* cullingWindow) {
        RenderCommand::setCameraPassView(&view);
        cameraPassWindow_ = nullptr;
        if (cullingWindow) {
            cameraPassWindowCopy_ = *cullingWindow;
            cameraPassHalfWindow_ = MovingQuad::halfWindow(*cullingWindow);
            cameraPassWindow_ = &cameraPassWindowCopy_;
        }
        cameraPassOpen_ = true;
        // Answers made in the pass (a moved sprite's short visit among
        // them) are this window's: its number is made once for the pass.
        cameraPassStamp_ = stampWindow(cameraPassWindow_);
    }
    static void closeCameraPass() {
        RenderCommand::setCameraPassView(nullptr);
        cameraPassOpen_ = false;
        cameraPassWindow_ = nullptr;
    }
    // The window checkVisibility culls against (design points), or null when
    // nothing is culled: the open pass's, else the frame context's.
    static const Rect* getCullingWindow() {
        return cameraPassOpen_ ? cameraPassWindow_ : getCullingWindowOutsidePasses();
    }
    // A number for the window checkVisibility culls against now: asked
    // again under the same window it gives the same number, under another
    // window (another size or place) a new one (no window counts as one).
    // A culling answer kept with the number it was made under holds while
    // asking gives that number again. The number moves on only when asked
    // or when a pass opens, so an answer is made after asking under its
    // window. Never 0, which may stand for no answer. Inside a pass it is
    // the pass's, read where it is kept.
    static uint32_t getCullingWindowStamp() {
        return cameraPassOpen_ ? cameraPassStamp_ : stampWindow(getCullingWindowOutsidePasses());
    }
    // Whether a camera's pass is open; then *halfWindow is its culling
    // window as the window test takes it (centre and half extents), null
    // when nothing is culled.
    static bool knowsHalfCullingWindow(const MovingQuad::HalfWindow** halfWindow) {
        *halfWindow = cameraPassWindow_ ? &cameraPassHalfWindow_ : nullptr;
        return cameraPassOpen_;
    }
    // The queue addCommand files into, or null.
    RenderQueue* getCurrentQueue() const { return currentQueue_; }

    // A triangles command the renderer would refuse to draw: more vertices
    // or indices than the triangle buffer holds, missing arrays, or an index
    // naming a vertex the command does not have.
    static bool isDrawableTriangles(const TrianglesCommand& command);

    // Draw statistics, shown by the director: draw calls and drawn vertices
    // (indices for quads and triangles). Callbacks that draw add their own.
    uint64_t getDrawnBatches() const { return drawnBatches_; }
    uint64_t getDrawnVertices() const { return drawnVertices_; }
    void addDrawnBatches(uint64_t batches) { drawnBatches_ += batches; }
    void addDrawnVertices(uint64_t vertices) { drawnVertices_ += vertices; }
    void clearDrawStats() {
        drawnBatches_ = 0;
        drawnVertices_ = 0;
    }

private:
    static const Rect* getCullingWindowOutsidePasses();
    // The number for window (null: none), a new one when it is not the
    // window the last number was given for.
    static uint32_t stampWindow(const Rect* window);

    static bool cameraPassOpen_;
    static const Rect* cameraPassWindow_;
    static Rect cameraPassWindowCopy_;
    static MovingQuad::HalfWindow cameraPassHalfWindow_;
    static uint32_t cameraPassStamp_;
    // The number, and the window it was last given for.
    static uint32_t cullingWindowStamp_;
    static bool stampedWindowCulls_;
    static Rect stampedWindow_;

    void clean();
    void visitQueue(RenderQueue& queue);
    void visitList(RenderQueue& queue, RenderQueue::QueueGroup group);
    void processCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    void processMeshCommand(MeshCommand* command);
    // Ends an open run of mesh commands of one material.
    void endMeshBatch();
    // False (nothing copied) for a command that cannot fit the buffer even
    // when empty, or whose indices name vertices it does not have.
    bool appendTriangles(const TrianglesCommand* command);
    void queueQuads(QuadCommand* command, ssize_t first, int count);
    void flushAll();
    void flushBatches();
    void drawPendingQuads();
    void drawPendingTriangles();
    // Draws the uploaded indices of the pending commands in order, one draw
    // call per run of one material, applied once at the start of the run;
    // commandAndIndices gives an entry's command and its index count.
    template <typename Pending, typename CommandAndIndices>
    void drawMaterialRuns(const std::vector<Pending>& pending, CommandAndIndices commandAndIndices);
    void appendQuads(const QuadCommand* command, ssize_t first, int count);
    // Counts count quads written at the window's end; uploads the window
    // when it is full. quadsLeft bounds the quads still to come that the
    // batch may take.
    void stageQuads(int count, size_t quadsLeft) {
        stagedQuads_ += count;
        pendingQuads_ += count;
        if (stagedQuads_ == STAGED_QUADS) uploadFullWindow(quadsLeft);
    }
    // Uploads the full window behind the batch's uploaded quads. The first
    // window of a batch first orphans the buffer, sized to the quads so far
    // and quadsLeft.
    void uploadFullWindow(size_t quadsLeft);
    // Uploads what the window holds before the batch is drawn; the quads'
    // vertex buffer must be bound. A batch that ends in its first window
    // goes in one glBufferData sized to it.
    void uploadLastWindow();
    static void writeQuads(const QuadCommand* command, ssize_t first, int count, ColorTexVertex* out);
    // Queues the single, mergeable quads from commands[first] on while the
    // buffer has room; answers the index of the first command left.
    size_t queueSingleQuads(RenderCommand* const* commands, size_t first, size_t end, size_t quadsBeyondOne);
    // False when GL hands out no buffer or vertex array names.
    bool setupBuffers(const uint16_t* quadIndices);
    void deleteBuffers();
    void setupVertexAttribPointers();

    // The queue of the group on top of the stack, or null when its id names
    // none.
    void updateCurrentQueue();

    std::vector<int> groupStack_;
    std::deque<RenderQueue> renderQueues_; // deque: queues never move when one is added
    RenderQueue* currentQueue_ = nullptr;
    uint32_t lastMaterialID_ = 0;
    MeshCommand* lastBatchedMesh_ = nullptr;
    std::vector<TrianglesCommand*> pendingTriangleCommands_;
    // Runs of consecutive quads of one command, or, for single quads, of
    // one mergeable material (the first command's), in drawing order. A
    // command larger than the quad buffer is queued in several runs.
    struct PendingQuads {
        QuadCommand* command;
        int quadCount;
    };
    std::vector<PendingQuads> pendingQuadCommands_;

    // The arrays are written before they are read, so their storage is left
    // uninitialised: a page that is never drawn from is never touched.
    template <typename T, size_t N> struct RawArray {
        static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                      "raw storage holds plain values only");
        alignas(T) unsigned char bytes[sizeof(T) * N];
    };
    RawArray<ColorTexVertex, VBO_SIZE> triangleVertexStorage_;
    RawArray<uint16_t, INDEX_VBO_SIZE> triangleIndexStorage_;
    RawArray<ColorTexVertex, STAGED_QUADS * 4> quadStageStorage_;

    ColorTexVertex* const triangleVertices_ = reinterpret_cast<ColorTexVertex*>(triangleVertexStorage_.bytes);
    uint16_t* const triangleIndices_ = reinterpret_cast<uint16_t*>(triangleIndexStorage_.bytes);
    uint32_t triangleVAO_ = 0;
    uint32_t triangleBuffers_[2] = {0, 0};
    int filledVertices_ = 0;
    int filledIndices_ = 0;

    // The quads' vertices are written into a window small enough to stay
    // in the first-level cache, and uploaded behind those of the batch
    // already uploaded whenever it fills: the driver copies them from the
    // cache, and no frame-sized array is written and read back.
    ColorTexVertex* const quadStage_ = reinterpret_cast<ColorTexVertex*>(quadStageStorage_.bytes);
    uint32_t quadVAO_ = 0;
    uint32_t quadBuffers_[2] = {0, 0};
    int pendingQuads_ = 0; // the batch's, uploaded and staged
    int stagedQuads_ = 0;  // written into the window, not yet uploaded
    // The quads the batch's vertex storage holds: the buffer's limit until
    // the first upload of a batch that outgrows the window, then what that
    // upload sized it to.
    int batchCapacity_ = Renderer::VBO_SIZE / 4;
    // A bound on the quads of the list being drawn from the command being
    // processed on: what a batch can still grow by.
    size_t listQuadsLeft_ = 0;

    bool glViewAssigned_ = false;
    bool usesVAO_ = false;
    uint64_t drawnBatches_ = 0;
    uint64_t drawnVertices_ = 0;
    bool depthTest2D_ = false;
    GroupCommandManager* groupCommandManager_ = nullptr; // owned, one reference
};

} // namespace ember
