#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Vector.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {
struct TimeStamp;
}

namespace ember {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class StatsLabelFactory;
class Texture2D;
class TextureCache;

// Owner of the frame loop, the scene stack, the projection, the frame
// context (matrix stacks, window size) and the services every frame uses
// (scheduler, action manager, event dispatcher, renderer, texture cache,
// console); nodes reach it as their SceneRuntime. The only concrete kind is
// DisplayLinkDirector, driven once per display refresh.
class Director : public Ref, public SceneRuntime {
public:
    static const char* const EVENT_AFTER_DRAW;   // "director_after_draw"
    static const char* const EVENT_AFTER_VISIT;  // "director_after_visit"
    static const char* const EVENT_AFTER_UPDATE; // "director_after_update"

    // The statistics' character grid: a file of the bundle, cells of
    // STATS_CELL_WIDTH x STATS_CELL_HEIGHT pixels from the code STATS_FIRST_CHAR
    // upwards, kept in the texture cache under STATS_TEXTURE_KEY.
    static const char* const STATS_IMAGE_FILE;  // "em_fps_images.png"
    static const char* const STATS_TEXTURE_KEY; // "/em_fps_images"
    static constexpr int STATS_CELL_WIDTH = 12;
    static constexpr int STATS_CELL_HEIGHT = 32;
    static constexpr char STATS_FIRST_CHAR = '.';

    // The single DisplayLinkDirector, made (and initialised) on first use.
    // Inline: nodes and the renderer ask for it every frame.
    static Director* getInstance() { return instance_ ? instance_ : createInstance(); }

    ~Director() override;
    virtual bool init();

    // Animation control; the platform's display link keeps firing while the
    // animation is stopped, and mainLoop then does nothing.
    virtual void setAnimationInterval(double seconds) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    // Draws one frame: update, scene switch, render, present. Does not clear
    // the autorelease pool (mainLoop does).
    void drawScene();

    // Scene stack. Both only record the scene; the switch happens at the
    // start of the next drawn frame. Null scenes are ignored, and so is a
    // scene that cannot take over from the running one (a transition made
    // before the scenes changed), with one log line.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const override { return runningScene_; }
    // The scene the next frame switches to; null when none is waiting.
    Scene* getNextScene() const { return nextScene_; }
    bool isSendCleanupToScene() const { return cleanupOutgoingScene_; }

    // Console-only controls: pause runs frames at 4 a second and skips the
    // scheduler; end purges the director at the next frame.
    void pause();
    void resume();
    void end();
    bool isPaused() const { return paused_; }

    // Detaches everything, tears down the engine's singletons and caches.
    void reset();
    // Singletons of the layers above this one (font caches, audio) cannot be
    // named here: each registers its teardown when it is made, as the run's
    // teardown in the process state (host::ProcessState). reset runs them
    // newest first, once, and forgets them.
    void addTeardown(std::function<void()> teardown);
    void purgeDirector();
    void restartDirector();

    // Null detaches the current view.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return glView_; }

    double getAnimationInterval() const { return frame_.getAnimationInterval(); }
    // The statistics (frames per second and seconds per frame, draw calls and
    // vertices of the scene) drawn at the bottom left over everything; they
    // need the text layer's labels installed (StatsLabelFactory). Their
    // digit image is read at the first frame that shows them.
    bool isDisplayStats() const { return displayStats_; }
    void setDisplayStats(bool displayStats) { displayStats_ = displayStats; }
    float getDeltaTime() const { return deltaTime_; }
    unsigned int getTotalFrames() const { return frame_.getTotalFrames(); }
    float getFrameRate() const { return smoothedFps_; }
    float getSecondsPerFrame() const { return frameDuration_; }
    float getContentScaleFactor() const { return frame_.getContentScaleFactor(); }

    Director* getDirector() override { return this; }
    Scheduler* getScheduler() const override { return scheduler_; }
    ActionManager* getActionManager() const override { return actionManager_; }
    EventDispatcher* getEventDispatcher() const override { return eventDispatcher_; }
    Renderer* getRenderer() const { return frame_.getRenderer(); }
    TextureCache* getTextureCache() const { return frame_.getTextureCache(); }
    Console* getConsole() const { return console_; }

    // Drawn over everything after the running scene; unset by default.
    Node* getNotificationNode() const { return overlayNode_; }
    void setNotificationNode(Node* node);

    // Sizes in points of the design resolution.
    const Size& getWinSize() const { return frame_.getWinSize(); }
    Size getWinSizeInPixels() const { return frame_.getWinSizeInPixels(); }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Camera distance of the 3-D projection: the window height / 1.1566.
    float getZEye() const override;

    Projection getProjection() const override { return projection_; }
    void setProjection(Projection projection) override;
    void setViewport();
    void setGLDefaultValues();

    // The frame context's matrix stacks. A selector outside the three kinds
    // makes the mutating operations do nothing and getMatrix answer the
    // model-view top.
    void pushMatrix(MatrixStackKind kind) { frame_.pushMatrix(kind); }
    void popMatrix(MatrixStackKind kind) { frame_.popMatrix(kind); }
    void loadIdentityMatrix(MatrixStackKind kind) { frame_.loadIdentityMatrix(kind); }
    void loadMatrix(MatrixStackKind kind, const Mat4& matrix) { frame_.loadMatrix(kind, matrix); }
    void multiplyMatrix(MatrixStackKind kind, const Mat4& matrix) { frame_.multiplyMatrix(kind, matrix); }
    const Mat4& getMatrix(MatrixStackKind kind) const { return frame_.getMatrix(kind); }
    void initMatrixStack() { frame_.initMatrixStack(); }
    void resetMatrixStack() { frame_.initMatrixStack(); }

    // A point in view coordinates (design points, top-left origin) to scene
    // coordinates (bottom-left origin) under the current projection.
    Vec2 convertToGL(const Vec2& point) const;

protected:
    static Director* createInstance();
    // The director's entry in the process state: purges it.
    static void purgeInstance();

    // The view applies a new design resolution to the window size and the
    // statistics labels.
    friend class GLView;

    Director();

    void setDefaultValues();
    void setNextScene();
    bool canSwitchTo(Scene* scene) const;
    void calculateDeltaTime();
    void initTextureCache();
    void destroyTextureCache();
    void createStatsLabel();
    Texture2D* loadStatsTexture();
    void setStatsText(Node* label, std::string& shown, const char* text);
    void showStats();
    void calculateMPF();

    bool purgeRequested_ = false;
    bool restartRequested_ = false;
    FrameContext frame_;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;
    EventCustom* eventProjectionChanged_ = nullptr;
    EventCustom* eventAfterDraw_ = nullptr;
    EventCustom* eventAfterVisit_ = nullptr;
    EventCustom* eventAfterUpdate_ = nullptr;
    float deltaTime_ = 0.0f;
    GLView* glView_ = nullptr;
    TextureCache* textureCache_ = nullptr;
    double savedAnimationInterval_ = 1.0 / 60;
    bool displayStats_ = false;
    float statsAccumulator_ = 0.0f;
    float smoothedFps_ = 0.0f;
    // The statistics labels (character-map labels), retained, made by
    // statsLabelFactory_, the factory installed when they were last made.
    Node* fpsLabel_ = nullptr;
    Node* batchesLabel_ = nullptr;
    Node* verticesLabel_ = nullptr;
    StatsLabelFactory* statsLabelFactory_ = nullptr;
    // What the labels show, carried over when they are made again.
    std::string fpsText_ = "00.0";
    std::string batchesText_ = "000";
    std::string verticesText_ = "00000";
    // Smoothing state and the counts last shown: per director, so a director
    // made after a purge starts afresh.
    float smoothedDelta_ = 0.016f;
    float previousFrameDuration_ = 0.0f;
    uint64_t shownBatches_ = 0;
    uint64_t shownVertices_ = 0;
    bool paused_ = false;
    float frameDuration_ = 1.0f;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr; // held by sceneStack_, not by this field
    bool cleanupOutgoingScene_ = false;
    Vector<Scene*> sceneStack_;
    host::TimeStamp* frameStartTime_ = nullptr;
    bool zeroNextDelta_ = false;
    Projection projection_ = PROJECTION_3D;
    Node* overlayNode_ = nullptr;
    Renderer* renderer_ = nullptr;
    Console* console_ = nullptr;

private:
    // View points to scene points for touches, while there is a director.
    static Vec2 touchToScene(const Vec2& point);

    static Director* instance_;
};

// The director of this system: frames come from the platform's display link.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    // Tells the platform's display link the wanted time between frames. The
    // platform port installs it; null (the default) only records the interval.
    using DisplayLinkInterval = void (*)(double seconds);
    static void setDisplayLinkInterval(DisplayLinkInterval apply);

    void setAnimationInterval(double seconds) override;
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;

    bool isAnimationStopped() const { return animationStopped_; }

private:
    bool animationStopped_ = false;
};

// out = projection top x model-view top of the director's stacks.
void computeClipTransform(Mat4* out);

} // namespace ember
