#include "ember/graphics/nodes/Scene.h"

#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace ember {

Scene::Scene() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(Vec2::ANCHOR_CENTRE);

    defaultCamera_ = Camera::create();
    if (defaultCamera_) addChild(defaultCamera_);

    if (eventDispatcher_) {
        projectionListener_ = eventDispatcher_->addCustomEventListener(
            SceneRuntime::EVENT_PROJECTION_CHANGED,
            [this](EventCustom* event) { onProjectionChanged(event); });
        if (projectionListener_) projectionListener_->retain();
    }
}

Scene::~Scene() {
    // Through the node's own dispatcher, not the director's: a scene may die
    // while the director is being torn down.
    if (projectionListener_) {
        if (eventDispatcher_) eventDispatcher_->removeEventListener(projectionListener_);
        safeRelease(projectionListener_);
    }
    // Cameras kept alive elsewhere must not point back at this scene.
    for (Camera* camera : cameras_)
        camera->scene_ = nullptr;
}

Scene* Scene::create() {
    return initAndAutorelease(new (std::nothrow) Scene(), &Scene::init);
}

bool Scene::init() {
    if (const FrameContext* frame = FrameContext::current()) setContentSize(frame->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", tag_);
    return text;
}

void Scene::onProjectionChanged(EventCustom*) {
    if (defaultCamera_) defaultCamera_->initDefault();
}

void Scene::removeAllChildrenWithCleanup(bool cleanup) {
    Camera* camera = defaultCamera_;
    if (camera) camera->retain();
    Node::removeAllChildrenWithCleanup(cleanup);
    if (camera) {
        // A callback of the removal may already have brought it back.
        if (camera->getParent() != this) addChild(camera);
        camera->release();
    }
}

void Scene::render(Renderer* renderer) {
    if (!renderer) return;
    const Mat4 transform = getNodeToParentTransform();

    if (cameraOrderDirty_) {
        std::stable_sort(cameras_.begin(), cameras_.end(),
                         [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
        cameraOrderDirty_ = false;
    }

    FrameContext* frame = FrameContext::current();
    // Only the running scene's default camera culls, against what it sees
    // (the window, while it stays where it was placed); with no scene
    // running, every camera does.
    const SceneRuntime* runtime = SceneRuntime::current();
    const Scene* running = runtime ? runtime->getRunningScene() : nullptr;

    // By index: a visit may make a camera join or leave.
    for (size_t i = 0; i < cameras_.size(); ++i) {
        Camera* camera = cameras_[i];
        if (!camera->isVisible()) continue;
        Camera::visitingCamera_ = camera;
        const bool culls = !running || camera == running->getDefaultCamera();
        Rect window;
        const bool bounded = culls && camera->getCullingWindow(frame->getWinSize(), &window);
        Renderer::openCameraPass(camera->getNodeToWorldTransform().getInversed(),
                                 bounded ? &window : nullptr);
        frame->pushMatrix(MatrixStackKind::PROJECTION);
        frame->loadMatrix(MatrixStackKind::PROJECTION, camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        renderer->render();
        frame->popMatrix(MatrixStackKind::PROJECTION);
    }
    Camera::visitingCamera_ = nullptr;
    Renderer::closeCameraPass();
}

} // namespace ember
