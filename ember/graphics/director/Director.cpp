/*
 * Owns the engine's per-process services (scheduler, action manager, event dispatcher, renderer,
 * texture cache and console) and drives each frame. createInstance makes a DisplayLinkDirector,
 * publishes it as the current FrameContext and SceneRuntime, then init builds the services.
 * mainLoop first handles a pending purge or restart request; otherwise drawScene computes the
 * delta, updates the scheduler, switches scenes, renders, shows the statistics and swaps buffers.
 * Scene changes are deferred: runWithScene and replaceScene only set nextScene_, and the switch
 * happens in the next drawn frame. The statistics labels come from the installed
 * StatsLabelFactory.
 */
#include "ember/graphics/director/Director.h"

#include "ember/graphics/actions/ActionManager.h"
#include "ember/graphics/sprites/AnimationCache.h"
#include "ember/foundation/base/AsyncTaskPool.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/Data.h"
#include "ember/foundation/base/ScriptEngineManager.h"
#include "ember/foundation/base/Value.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "ember/foundation/config/UserDefault.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Console.h"
#include "ember/graphics/director/StatsLabelFactory.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/nodes/DrawPrimitives.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/graphics/view/GLView.h"
#include "host/app/ProcessState.h"
#include "host/clock/Clock.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

namespace ember {

// The three event names are dispatched in each frame after the scheduler update, the scene visit
// and the render; each event carries the director as user data.
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::STATS_IMAGE_FILE = "em_fps_images.png";
const char* const Director::STATS_TEXTURE_KEY = "/em_fps_images";

namespace {

// Called by startAnimation with the new interval; while it is null, nothing is told. It is
// file-level, so every director shares it.
DisplayLinkDirector::DisplayLinkInterval displayLinkInterval = nullptr;

// getZEye divides the window height by this to place the 3D camera: a height of 768 puts it near
// 664.
constexpr float kZEyeDivisor = 1.1566f;
// A quarter of a second per frame, so four frames per second while paused.
constexpr double kPausedAnimationInterval = 1.0 / 4;

// Returns null when allocation fails.
EventCustom* makeDirectorEvent(const char* name, Director* director) {
    auto* event = new (std::nothrow) EventCustom(name);
    if (event) event->setUserData(director);
    return event;
}

// Nodes, shaders and textures ask for the runtime and the frame context
// without naming the director: asking makes it, as asking for it does.
void makeDirector() {
    Director::getInstance();
}

// Runs during this file's static initialization, so both makers are installed before anything asks
// for them.
[[maybe_unused]] const bool makerInstalled = [] {
    FrameContext::setMaker(&makeDirector);
    SceneRuntime::setMaker(&makeDirector);
    return true;
}();

} // namespace

Director* Director::instance_ = nullptr;

// Without a director, touch points pass through unchanged.
Vec2 Director::touchToScene(const Vec2& point) {
    return instance_ ? instance_->convertToGL(point) : point;
}

Director* Director::createInstance() {
    instance_ = new (std::nothrow) DisplayLinkDirector();
    // Stored before init: the services init makes look the director up.
    if (!instance_) return nullptr;
    FrameContext::setCurrent(&instance_->frame_);
    SceneRuntime::setCurrent(instance_);
    instance_->init();
    // Registered once made, after the services and the configuration init
    // made: a reset of the process purges the director before those.
    host::ProcessState::add("ember.Director", &Director::purgeInstance);
    return instance_;
}

void Director::purgeInstance() {
    // The pool is cleared even when there is no director to purge.
    if (instance_) instance_->purgeDirector();
    // What the purge autoreleased goes with it, as after a program's last frame.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    // Reserves capacity only; the stack starts empty.
    sceneStack_.reserve(15);
    frameStartTime_ = new (std::nothrow) host::TimeStamp();

    console_ = new (std::nothrow) Console();
    // Made active before anything else is built, so the log can forward to it from then on.
    Console::setActive(console_);
    console_->setWritablePath(FileUtils::getInstance()->getWritablePath());
    scheduler_ = new (std::nothrow) Scheduler();
    frame_.setScheduler(scheduler_);
    AsyncTaskPool::setMainLoopScheduler(scheduler_);
    Touch::setViewToScene(&touchToScene);
    actionManager_ = new (std::nothrow) ActionManager();
    // reset unschedules everything, so restartDirector registers the action manager again.
    scheduler_->scheduleUpdate(actionManager_, Scheduler::PRIORITY_SYSTEM, false);

    eventDispatcher_ = new (std::nothrow) EventDispatcher();
    eventAfterDraw_ = makeDirectorEvent(EVENT_AFTER_DRAW, this);
    eventAfterVisit_ = makeDirectorEvent(EVENT_AFTER_VISIT, this);
    eventAfterUpdate_ = makeDirectorEvent(EVENT_AFTER_UPDATE, this);
    eventProjectionChanged_ = makeDirectorEvent(EVENT_PROJECTION_CHANGED, this);

    initTextureCache();
    initMatrixStack();

    renderer_ = new (std::nothrow) Renderer();
    frame_.setRenderer(renderer_);
    return true;
}

void Director::setDefaultValues() {
    Configuration* config = Configuration::getInstance();

    // A rate of zero or less would make the interval infinite or negative.
    double fps = config->getValue("ember.fps", Value(60)).asDouble();
    // The negated test also catches NaN, because every comparison with NaN is false. An
    // "ember.fps" of 30 gives an interval of 1/30 ≈ 0.033 s.
    if (!(fps > 0)) fps = 60;
    frame_.setAnimationInterval(1.0 / fps);
    savedAnimationInterval_ = frame_.getAnimationInterval();

    displayStats_ = config->getValue("ember.display_fps", Value(false)).asBool();

    std::string projection = config->getValue("ember.gl.projection", Value("3d")).asString();
    // Any other string leaves projection_ at its default.
    if (projection == "3d") {
        projection_ = PROJECTION_3D;
    } else if (projection == "2d") {
        projection_ = PROJECTION_2D;
    } else if (projection == "custom") {
        projection_ = PROJECTION_CUSTOM;
    }

    std::string pixelFormat =
        config->getValue("ember.texture.pixel_format_for_png", Value("rgba8888")).asString();
    // An unknown format name leaves the default pixel format as it was.
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    Image::setPVRImagesHavePremultipliedAlpha(
        config->getValue("ember.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

Director::~Director() {
    safeRelease(fpsLabel_);
    safeRelease(verticesLabel_);
    safeRelease(batchesLabel_);
    safeRelease(runningScene_);
    frame_.setSceneRunning(false);
    safeRelease(overlayNode_);
    // The async pool's scheduler is cleared only when this director had one to give it.
    if (scheduler_) AsyncTaskPool::setMainLoopScheduler(nullptr);
    // Only the registered instance unhooks the touch mapping, so tearing down a second director
    // leaves the live one's mapping in place.
    if (instance_ == this) Touch::setViewToScene(nullptr);
    safeRelease(scheduler_);
    frame_.setScheduler(nullptr);
    safeRelease(actionManager_);

    safeRelease(eventAfterUpdate_);
    safeRelease(eventAfterDraw_);
    safeRelease(eventAfterVisit_);
    safeRelease(eventProjectionChanged_);

    delete renderer_;
    renderer_ = nullptr;
    frame_.setRenderer(nullptr);
    // Cleared from the active slot before the delete, so the log stops writing into it first.
    if (Console::getActive() == console_) Console::setActive(nullptr);
    delete console_;
    console_ = nullptr;
    safeRelease(eventDispatcher_);
    safeRelease(glView_);
    safeRelease(textureCache_);
    frame_.setTextureCache(nullptr);

    delete frameStartTime_;
    frameStartTime_ = nullptr;

    Configuration::destroyInstance();
    // The globals are reset only when this is the registered director.
    if (instance_ == this) {
        instance_ = nullptr;
        host::ProcessState::remove("ember.Director");
        FrameContext::setCurrent(nullptr);
        SceneRuntime::setCurrent(nullptr);
    }
}

// ---- frame loop ----------------------------------------------------------

void DisplayLinkDirector::mainLoop() {
    if (purgeRequested_) {
        purgeRequested_ = false;
        purgeDirector(); // destroys this director: nothing may follow
        return;
    }
    if (restartRequested_) {
        restartRequested_ = false;
        restartDirector();
        return;
    }
    // A stopped animation skips both the draw and the pool clear.
    if (animationStopped_) return;

    drawScene();
    // Objects autoreleased during the frame are released after each drawn frame.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void DisplayLinkDirector::setAnimationInterval(double seconds) {
    frame_.setAnimationInterval(seconds);
    // A running animation restarts so the display link hears the new interval and the next delta
    // is zeroed; a stopped one stays stopped.
    if (!animationStopped_) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::setDisplayLinkInterval(DisplayLinkInterval apply) {
    displayLinkInterval = apply;
}

void DisplayLinkDirector::stopAnimation() {
    animationStopped_ = true;
}

void DisplayLinkDirector::startAnimation() {
    host::Clock::current().now(*frameStartTime_);
    animationStopped_ = false;
    if (displayLinkInterval) displayLinkInterval(frame_.getAnimationInterval());
    // The first frame after a start sees a delta of 0 rather than all the time since the stop.
    zeroNextDelta_ = true;
}

void Director::drawScene() {
    calculateDeltaTime();

    if (glView_) glView_->pollEvents();

    // While paused, the scheduler and the after-update event are skipped, but the scene is still
    // drawn.
    if (!paused_) {
        scheduler_->update(deltaTime_);
        eventDispatcher_->dispatchEvent(eventAfterUpdate_);
    }

    renderer_->clear();

    // The switch comes after the updates, so a scene replaced during an update is drawn this same
    // frame.
    if (nextScene_) setNextScene();

    pushMatrix(MatrixStackKind::MODELVIEW);

    // Cleared with or without a scene: otherwise the statistics' own draws
    // would pile up from frame to frame in the counts they show.
    renderer_->clearDrawStats();
    if (runningScene_) {
        runningScene_->render(renderer_);
        eventDispatcher_->dispatchEvent(eventAfterVisit_);
    }

    if (overlayNode_) overlayNode_->visit(renderer_, Mat4::IDENTITY, 0);

    // The statistics are queued after the scene and the overlay, just before the renderer draws.
    if (displayStats_) showStats();

    renderer_->render();
    eventDispatcher_->dispatchEvent(eventAfterDraw_);

    popMatrix(MatrixStackKind::MODELVIEW);
    frame_.countFrame();

    if (glView_) glView_->swapBuffers();

    // Measured after the swap, so the frame duration includes it.
    if (displayStats_) calculateMPF();
}

void Director::calculateDeltaTime() {
    host::TimeStamp now;
    // On a clock failure the delta is 0 and frameStartTime_ keeps its old value.
    if (!host::Clock::current().now(now)) {
        deltaTime_ = 0;
        return;
    }
    if (zeroNextDelta_) {
        zeroNextDelta_ = false;
        deltaTime_ = 0;
    } else {
        // From 10 s and 100000 µs to 10 s and 116000 µs gives 0 + 16000/1000000 = 0.016 s.
        deltaTime_ = static_cast<float>(now.seconds - frameStartTime_->seconds) +
                     static_cast<float>(now.microseconds - frameStartTime_->microseconds) / 1000000.0f;
        // A clock that went backwards, or a NaN, gives 0 instead of a negative step.
        if (!(deltaTime_ > 0)) deltaTime_ = 0;
    }
    *frameStartTime_ = now;
}

// ---- scenes --------------------------------------------------------------

bool Director::canSwitchTo(Scene* scene) const {
    // Dereferences scene, so every caller checks for null first.
    if (scene->canTakeOverFrom(runningScene_)) return true;
    log("Director: refused a transition that no longer fits the running scene");
    return false;
}

void Director::runWithScene(Scene* scene) {
    if (!scene || !canSwitchTo(scene)) return;
    cleanupOutgoingScene_ = false;
    // The switch happens in the next drawn frame, and startAnimation zeros that frame's delta.
    sceneStack_.pushBack(scene);
    nextScene_ = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // Asking again for the scene already pending does nothing.
    if (scene == nextScene_ || !canSwitchTo(scene)) return;

    // A pending scene that never ran is cleaned up here; the running scene,
    // asked for again, is left to the switch, which exits it once.
    if (nextScene_ && nextScene_ != runningScene_) {
        if (nextScene_->isRunning()) nextScene_->onExit();
        nextScene_->cleanup();
    }
    nextScene_ = nullptr;

    // The outgoing scene is cleaned up right after its exit at the switch.
    cleanupOutgoingScene_ = true;
    // Replaces the top of the stack: with [A, B] and B running, replaceScene(C) leaves [A, C]. An
    // empty stack gets the scene pushed instead.
    ssize_t last = static_cast<ssize_t>(sceneStack_.size()) - 1;
    if (last >= 0) {
        sceneStack_.replace(last, scene);
    } else {
        sceneStack_.pushBack(scene);
    }
    nextScene_ = scene;
}

void Director::setNextScene() {
    // When the running scene is a transition, this is the scene it brings in.
    Scene* outgoingIncoming = runningScene_ ? runningScene_->getTransitionIncomingScene() : nullptr;
    bool nextIsTransition = nextScene_->getTransitionIncomingScene() != nullptr;

    // When the next scene is itself a transition, the running scene is not exited here.
    if (!nextIsTransition && runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        if (cleanupOutgoingScene_) runningScene_->cleanup();
    }

    // The old scene loses the director's reference and the new one gains it.
    safeRelease(runningScene_);
    runningScene_ = nextScene_;
    runningScene_->retain();
    frame_.setSceneRunning(true);
    nextScene_ = nullptr;

    // A finished transition hands over the scene it has already entered; any
    // other scene replacing a transition has not been entered yet.
    if (outgoingIncoming != runningScene_) {
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    }
}

// ---- pause, end, reset ---------------------------------------------------

void Director::pause() {
    // A second pause returns early, so the saved interval is never overwritten with the paused
    // one.
    if (paused_) return;
    savedAnimationInterval_ = frame_.getAnimationInterval();
    setAnimationInterval(kPausedAnimationInterval);
    paused_ = true;
}

void Director::resume() {
    if (!paused_) return;
    setAnimationInterval(savedAnimationInterval_);
    paused_ = false;
    // Without this, the whole paused period would arrive as one large step at the next update.
    deltaTime_ = 0;
    zeroNextDelta_ = true;
}

void Director::end() {
    // Only sets a flag; mainLoop purges on its next call, from outside any caller's stack.
    purgeRequested_ = true;
}

void Director::reset() {
    // Timers and listeners go first, so no callback runs into the scenes being torn down below.
    scheduler_->unscheduleAll();
    eventDispatcher_->removeAllEventListeners();

    // A scene still waiting for its switch goes as replaceScene drops one:
    // its actions (paused while it waits) would keep it, and the action
    // manager, alive for good.
    if (nextScene_ && nextScene_ != runningScene_) {
        if (nextScene_->isRunning()) nextScene_->onExit();
        nextScene_->cleanup();
    }
    nextScene_ = nullptr;
    if (runningScene_) {
        runningScene_->onExit();
        runningScene_->cleanup();
        safeRelease(runningScene_);
        frame_.setSceneRunning(false);
    }
    sceneStack_.clear();

    stopAnimation();

    safeRelease(fpsLabel_);
    safeRelease(batchesLabel_);
    safeRelease(verticesLabel_);

    // The texture cache's loader thread reads files through the file service:
    // it stops before any service goes, or it would read through a deleted one
    // (or make a new one off the main thread).
    if (textureCache_) textureCache_->waitForQuit();

    host::ProcessState::endRun();
    DrawPrimitives::teardown();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destroyInstance();
    UserDefault::destroyInstance();

    GL::invalidateStateCache(); // also resets the matrix stacks
    destroyTextureCache();
}

void Director::addTeardown(std::function<void()> teardown) {
    host::ProcessState::addRunTeardown(std::move(teardown));
}

void Director::purgeDirector() {
    // release() is the last step and may destroy this director, so nothing may touch members after
    // it.
    reset();
    if (glView_) {
        glView_->end();
        safeRelease(glView_);
    }
    release();
}

void Director::restartDirector() {
    reset();
    // reset destroyed the texture cache and unscheduled everything, so both are rebuilt before the
    // script engine hears of the restart.
    initTextureCache();
    scheduler_->scheduleUpdate(actionManager_, Scheduler::PRIORITY_SYSTEM, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine()) {
        ScriptEvent event{ScriptEventType::RESTART, nullptr};
        engine->sendEvent(&event);
    }
}

void Director::initTextureCache() {
    // Called only when no cache is held: from init, and after reset has destroyed the old one.
    textureCache_ = new (std::nothrow) TextureCache();
    frame_.setTextureCache(textureCache_);
}

void Director::destroyTextureCache() {
    if (!textureCache_) return;
    textureCache_->waitForQuit();
    safeRelease(textureCache_);
    frame_.setTextureCache(nullptr);
}

// ---- view and projection -------------------------------------------------

void Director::setOpenGLView(GLView* view) {
    if (view == glView_) return;

    // Gathered even when the new view is null.
    gatherGPUInfo(Configuration::getInstance());

    safeAssign(glView_, view);
    if (!glView_) return;

    // The window size is set before the labels and the projection, because both read it.
    frame_.setWinSize(glView_->getDesignResolutionSize());
    createStatsLabel();
    setGLDefaultValues();
    renderer_->initGLView();
    eventDispatcher_->setEnabled(true);
}

void Director::setNotificationNode(Node* node) {
    safeAssign(overlayNode_, node);
}

Size Director::getVisibleSize() const {
    return glView_ ? glView_->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return glView_ ? glView_->getVisibleOrigin() : Vec2::ZERO;
}

float Director::getZEye() const {
    return getWinSize().height / kZEyeDivisor;
}

void Director::setViewport() {
    if (glView_) glView_->setViewPortInPoints(0, 0, getWinSize().width, getWinSize().height);
}

void Director::setGLDefaultValues() {
    GL::blendFunc(BlendFunc::PREMULTIPLIED_ALPHA.src, BlendFunc::PREMULTIPLIED_ALPHA.dst);
    renderer_->setDepthTest(false);
    setProjection(projection_);
}

void Director::setProjection(Projection projection) {
    // A 1024 by 768 window in 3D gets a field of view of 60, a near plane of 10, the eye at about
    // 664 above the centre and a far plane near 664 + 384 = 1048. In 2D it gets 0 to 1024 by 0 to
    // 768 with depth -1024 to 1024.
    const float width = getWinSize().width;
    const float height = getWinSize().height;

    setViewport();

    switch (projection) {
    case PROJECTION_3D: {
        const float zEye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        Mat4::createPerspective(60, width / height, 10, zEye + height / 2, &perspective);
        Mat4::createLookAt(Vec3(width / 2, height / 2, zEye), Vec3(width / 2, height / 2, 0), Vec3(0, 1, 0),
                           &lookAt);
        loadIdentityMatrix(MatrixStackKind::PROJECTION);
        multiplyMatrix(MatrixStackKind::PROJECTION, perspective);
        multiplyMatrix(MatrixStackKind::PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackKind::MODELVIEW);
        break;
    }
    case PROJECTION_2D: {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0, width, 0, height, -1024, 1024, &orthographic);
        loadIdentityMatrix(MatrixStackKind::PROJECTION);
        multiplyMatrix(MatrixStackKind::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackKind::MODELVIEW);
        break;
    }
    // A custom projection leaves the matrices as they are, but is still recorded, marked dirty and
    // announced below.
    default:
        break;
    }

    projection_ = projection;
    GL::setProjectionMatrixDirty();
    eventDispatcher_->dispatchEvent(eventProjectionChanged_);
}

Vec2 Director::convertToGL(const Vec2& point) const {
    // Without a view the window size stands in for the design size; a zero
    // size has no clip space to map through.
    Size designSize = glView_ ? glView_->getDesignResolutionSize() : getWinSize();
    if (designSize.width == 0 || designSize.height == 0) return point;

    Mat4 clipTransform;
    Mat4::multiply(getMatrix(MatrixStackKind::PROJECTION), getMatrix(MatrixStackKind::MODELVIEW),
                   &clipTransform);
    Mat4 inverse = clipTransform.getInversed();
    float zClip = clipTransform.m[14] / clipTransform.m[15];

    // Screen y grows downward, so it is flipped: the top-left corner maps to clip (-1, 1) and the
    // centre (w/2, h/2) maps to (0, 0).
    Vec4 clip(2 * point.x / designSize.width - 1, 1 - 2 * point.y / designSize.height, zClip, 1);
    Vec4 glPoint;
    inverse.transformVector(clip, &glPoint);
    // Dividing by w undoes the projection's perspective.
    return Vec2(glPoint.x / glPoint.w, glPoint.y / glPoint.w);
}

void computeClipTransform(Mat4* out) {
    // The same projection-times-modelview product convertToGL builds, taken from the current
    // director.
    Director* director = Director::getInstance();
    Mat4::multiply(director->getMatrix(MatrixStackKind::PROJECTION),
                   director->getMatrix(MatrixStackKind::MODELVIEW), out);
}

// ---- statistics ----------------------------------------------------------

// Made while the statistics are shown, else at the first frame that shows
// them: a program that never shows them never reads the digit image. A
// factory that failed to get its labels is not asked again.
void Director::createStatsLabel() {
    const bool made = fpsLabel_ || batchesLabel_ || verticesLabel_;
    if (made) {
        safeRelease(fpsLabel_);
        safeRelease(batchesLabel_);
        safeRelease(verticesLabel_);
        if (textureCache_) textureCache_->removeTextureForKey(STATS_TEXTURE_KEY);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    StatsLabelFactory* factory = StatsLabelFactory::installed();
    // Returns when the statistics are hidden, or when nothing is made and this factory was already
    // tried.
    if (!displayStats_ || (!made && factory == statsLabelFactory_)) {
        // Made again, by this factory or another one, when next shown.
        if (made) statsLabelFactory_ = nullptr;
        return;
    }
    // Recorded before the attempt, so a factory that fails is not asked again on later frames.
    statsLabelFactory_ = factory;
    if (!factory || !textureCache_) return;

    Texture2D* texture = loadStatsTexture();
    if (!texture) return;
    Node* labels[3] = {};
    const std::string* texts[3] = {&fpsText_, &batchesText_, &verticesText_};
    for (int i = 0; i < 3; ++i) {
        labels[i] =
            factory->createLabel(*texts[i], texture, STATS_CELL_WIDTH, STATS_CELL_HEIGHT, STATS_FIRST_CHAR);
        // On failure the label fields stay null, so showStats draws nothing.
        if (!labels[i]) {
            log("Director: the statistics labels cannot be made");
            return;
        }
    }
    fpsLabel_ = labels[0];
    batchesLabel_ = labels[1];
    verticesLabel_ = labels[2];

    const Vec2 origin = getVisibleOrigin();
    const float contentScaleFactor = getContentScaleFactor();
    // The line height is cut to a whole number: 22 at scale 1, 11 at scale 2 and 7 at scale 3. The
    // first label (fps) sits at the origin and each next one is a line above.
    const auto lineHeight = static_cast<float>(static_cast<int>(22 / contentScaleFactor));
    for (int i = 0; i < 3; ++i) {
        labels[i]->retain();
        labels[i]->setScale(1 / contentScaleFactor);
        labels[i]->setPosition(Vec2(origin.x, origin.y + lineHeight * static_cast<float>(i)));
    }
}

// One line on failure, with the file and what is wrong with it.
Texture2D* Director::loadStatsTexture() {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(STATS_IMAGE_FILE);
    if (path.empty()) {
        log("Director: no statistics: the digit image %s is not in the bundle", STATS_IMAGE_FILE);
        return nullptr;
    }
    const Data data = files->getDataFromFile(path);
    if (data.isNull()) {
        log("Director: no statistics: the digit image %s %s", path.c_str(),
            files->getFileSize(path) == 0 ? "is empty" : "cannot be read");
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    const char* reason = "";
    if (!image->initWithImageData(data.getBytes(), data.getSize(), &reason)) {
        log("Director: no statistics: the digit image %s cannot be decoded: %s", path.c_str(), reason);
    } else {
        // Sixteen bits a pixel are plenty for white digits.
        const Texture2D::PixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
        texture = textureCache_->addImage(image, STATS_TEXTURE_KEY);
        // Restored at once, so only this texture gets the 16-bit format.
        Texture2D::setDefaultAlphaPixelFormat(previous);
    }
    // The image is released on both the success and the failure path.
    image->release();
    return texture;
}

void Director::setStatsText(Node* label, std::string& shown, const char* text) {
    // The shown text is stored in the director's member before it goes to the factory.
    shown = text;
    statsLabelFactory_->setString(label, shown);
}

void Director::showStats() {
    statsAccumulator_ += deltaTime_;
    if (!displayStats_) return;
    // A factory installed after the view was set makes the labels now, once.
    if (!fpsLabel_ && StatsLabelFactory::installed() != statsLabelFactory_) createStatsLabel();
    if (!fpsLabel_ || !batchesLabel_ || !verticesLabel_ || !statsLabelFactory_) return;

    // A moving average weighted 0.1 on the newest frame: a previous 0.016 s and a new 0.033 s give
    // 0.0177 s, shown as about 56.5 fps.
    smoothedDelta_ = deltaTime_ * 0.1f + smoothedDelta_ * 0.9f;
    smoothedFps_ = 1 / smoothedDelta_;

    char text[64];
    // The fps line is refreshed at most about ten times a second; the two counters are refreshed
    // whenever they change.
    if (statsAccumulator_ > 0.1f) {
        std::snprintf(text, sizeof(text), "%.1f / %.3f", smoothedFps_, frameDuration_);
        setStatsText(fpsLabel_, fpsText_, text);
        statsAccumulator_ = 0;
    }
    const uint64_t batches = renderer_->getDrawnBatches();
    if (batches != shownBatches_) {
        std::snprintf(text, sizeof(text), "GL calls:%6lu", static_cast<unsigned long>(batches));
        setStatsText(batchesLabel_, batchesText_, text);
        shownBatches_ = batches;
    }
    const uint64_t vertices = renderer_->getDrawnVertices();
    if (vertices != shownVertices_) {
        std::snprintf(text, sizeof(text), "GL verts:%6lu", static_cast<unsigned long>(vertices));
        setStatsText(verticesLabel_, verticesText_, text);
        shownVertices_ = vertices;
    }

    verticesLabel_->visit(renderer_, Mat4::IDENTITY, 0);
    batchesLabel_->visit(renderer_, Mat4::IDENTITY, 0);
    fpsLabel_->visit(renderer_, Mat4::IDENTITY, 0);
}

void Director::calculateMPF() {
    host::TimeStamp now;
    if (!host::Clock::current().now(now)) return;
    // frameStartTime_ was set at the start of this frame by calculateDeltaTime, so this spans the
    // frame's work through the swap.
    float seconds = static_cast<float>(now.seconds - frameStartTime_->seconds) +
                    static_cast<float>(now.microseconds - frameStartTime_->microseconds) / 1000000.0f;
    // Smoothed with the same 0.1 weight as the frame rate.
    frameDuration_ = seconds * 0.1f + previousFrameDuration_ * 0.9f;
    previousFrameDuration_ = frameDuration_;
}

} // namespace ember
