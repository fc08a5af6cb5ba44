#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"

#include <vector>

namespace ember {

class Renderer;
class Scheduler;
class TextureCache;

enum class MatrixStackKind { MODELVIEW = 0, PROJECTION = 1, TEXTURE = 2 };

// What drawing reads of the frame being made: the matrix stacks, the window
// size in design points and the content scale, the frame clock the shaders'
// time uniforms show, whether what is drawn outside a camera's pass is
// culled, and handles to the renderer, the texture cache and the scheduler.
// The director owns the one in use and forwards its own operations to it, so
// the renderer, the shaders and the textures never look the director up.
class FrameContext {
public:
    // The context in use. While there is none, asking runs the installed
    // maker first (the runtime installs one that makes the director, which
    // installs its context), as asking for the director does; without a
    // runtime, a context of the render layer's own answers.
    static FrameContext* current() { return current_ ? current_ : makeCurrent(); }
    static void setCurrent(FrameContext* context) { current_ = context; }
    using Maker = void (*)();
    static void setMaker(Maker make) { maker_ = make; }

    FrameContext();

    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;

    // Matrix stacks. A selector outside the three kinds makes the mutating
    // operations do nothing and getMatrix answer the model-view top.
    void pushMatrix(MatrixStackKind kind);
    void popMatrix(MatrixStackKind kind);
    void loadIdentityMatrix(MatrixStackKind kind);
    void loadMatrix(MatrixStackKind kind, const Mat4& matrix);
    void multiplyMatrix(MatrixStackKind kind, const Mat4& matrix);
    const Mat4& getMatrix(MatrixStackKind kind) const;
    // Each stack back to one identity matrix.
    void initMatrixStack();

    const Size& getWinSize() const { return winSize_; }
    void setWinSize(const Size& size) {
        winSize_ = size;
        window_ = Rect(Vec2::ZERO, size);
    }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return contentScaleFactor_; }

    // Frames drawn, and the time between them.
    unsigned int getTotalFrames() const { return totalFrames_; }
    void countFrame() { ++totalFrames_; }
    double getAnimationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }

    // Outside a camera's pass, what is drawn is culled against the window
    // only while no scene runs; while one does, it goes into render textures
    // and the like, and nothing is culled. The runtime says which.
    void setSceneRunning(bool running) { sceneRunning_ = running; }
    const Rect* getCullingWindowOutsidePasses() const { return sceneRunning_ ? nullptr : &window_; }

    // Not owned.
    Renderer* getRenderer() const { return renderer_; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    TextureCache* getTextureCache() const { return textureCache_; }
    void setTextureCache(TextureCache* cache) { textureCache_ = cache; }
    Scheduler* getScheduler() const { return scheduler_; }
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }

private:
    static FrameContext* makeCurrent();
    std::vector<Mat4>* stackFor(MatrixStackKind kind);

    static FrameContext* current_;
    static Maker maker_;

    std::vector<Mat4> modelViewStack_;
    std::vector<Mat4> projectionStack_;
    std::vector<Mat4> textureStack_;
    Size winSize_;
    // The window at the origin, which is culled against outside passes.
    Rect window_;
    float contentScaleFactor_ = 1.0f;
    unsigned int totalFrames_ = 0;
    double animationInterval_ = 1.0 / 60;
    bool sceneRunning_ = false;
    Renderer* renderer_ = nullptr;
    TextureCache* textureCache_ = nullptr;
    Scheduler* scheduler_ = nullptr;
};

} // namespace ember
