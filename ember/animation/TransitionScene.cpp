#include "ember/animation/TransitionScene.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"

#include <new>

namespace ember {

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return initAndAutorelease(new (std::nothrow) TransitionScene(), &TransitionScene::initWithDuration,
                              duration, scene);
}

TransitionScene::~TransitionScene() {
    safeRelease(inScene_);
    safeRelease(outScene_);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) return false;
    if (!Scene::init()) return false;
    duration_ = duration;
    inScene_ = scene;
    inScene_->retain();
    Scene* running = director_->getRunningScene();
    outScene_ = running ? running : Scene::create();
    if (!outScene_) return false;
    outScene_->retain();
    if (!canTakeOverFrom(running)) {
        log("TransitionScene: refused: the scene to bring in runs already");
        return false;
    }
    sceneOrder();
    return true;
}

bool TransitionScene::canTakeOverFrom(const Scene* running) const {
    // Entered a second time, the incoming scene would be left not running
    // by its one exit.
    if (inScene_->isRunning()) return false;
    // The director leaves the scene it replaces to the transition, which
    // exits only its outgoing scene. Without a running scene, the outgoing
    // one is the empty stand-in made with the transition.
    return running ? outScene_ == running : !outScene_->isRunning();
}

void TransitionScene::sceneOrder() {
    isInSceneOnTop_ = true;
}

void TransitionScene::hideOutShowIn() {
    inScene_->setVisible(true);
    outScene_->setVisible(false);
}

void TransitionScene::finish() {
    if (superseded_) return;
    for (Scene* scene : {inScene_, outScene_}) {
        scene->setVisible(true);
        scene->setPosition(0, 0);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    outScene_->setVisible(false);
    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float) {
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene));
    // A scene asked for since this transition began is newer: it wins.
    Scene* waiting = director_->getNextScene();
    if (superseded_ || (waiting && waiting != inScene_)) return;
    isSendCleanupToScene_ = director_->isSendCleanupToScene();
    director_->replaceScene(inScene_);
    outScene_->setVisible(true);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    entered_ = true;
    director_->getEventDispatcher()->setEnabled(false);
    outScene_->onExitTransitionDidStart();
    inScene_->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    director_->getEventDispatcher()->setEnabled(true);
    outScene_->onExit();
    // Only the incoming scene's own switch hands it over; any other switch,
    // or the director's end, leaves it behind with this transition.
    handedOver_ = director_->getNextScene() == inScene_;
    if (handedOver_) {
        inScene_->onEnterTransitionDidFinish();
    } else if (inScene_->isRunning()) {
        inScene_->onExit();
    }
}

void TransitionScene::onExitTransitionDidStart() {
    Scene::onExitTransitionDidStart();
    superseded_ = true;
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (handedOver_) {
        if (isSendCleanupToScene_) outScene_->cleanup();
        return;
    }
    // Never entered, the outgoing scene is still the director's to run.
    if (entered_) outScene_->cleanup();
    inScene_->cleanup();
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    if (isInSceneOnTop_) {
        outScene_->visit(renderer, transform, flags);
        inScene_->visit(renderer, transform, flags);
    } else {
        inScene_->visit(renderer, transform, flags);
        outScene_->visit(renderer, transform, flags);
    }
}

} // namespace ember
