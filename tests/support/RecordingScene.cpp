/*
 * RecordingScene writes "<name>.<call>" to the trace and then passes each life-cycle hook and
 * render on to Scene. RecordingTransition holds a retained incoming scene and, when it is entered,
 * enters that scene after itself. Both create functions allocate without throwing and then call
 * init. On success they autorelease the object; otherwise they delete it and answer null.
 */
#include "tests/support/RecordingScene.h"

#include <new>
#include <utility>

namespace ember::test {

RecordingScene* RecordingScene::create(const std::string& name, std::vector<std::string>* trace) {
    auto* scene = new (std::nothrow) RecordingScene(name, trace);
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Deleting null does nothing, so this one path covers a failed allocation as well as a failed
    // init.
    delete scene;
    return nullptr;
}

RecordingScene::RecordingScene(std::string name, std::vector<std::string>* trace)
    : name_(std::move(name)), trace_(trace) {}

void RecordingScene::record(const char* call) {
    // The trace is required: record writes through it without a check.
    trace_->push_back(name_ + "." + call);
}

void RecordingScene::onEnter() {
    record("onEnter");
    Scene::onEnter();
}

void RecordingScene::onEnterTransitionDidFinish() {
    record("onEnterTransitionDidFinish");
    Scene::onEnterTransitionDidFinish();
}

void RecordingScene::onExitTransitionDidStart() {
    record("onExitTransitionDidStart");
    Scene::onExitTransitionDidStart();
}

void RecordingScene::onExit() {
    record("onExit");
    Scene::onExit();
}

void RecordingScene::cleanup() {
    record("cleanup");
    Scene::cleanup();
}

void RecordingScene::render(Renderer* renderer) {
    record("render");
    // Recorded before Scene::render, so this entry comes before anything the render itself
    // records.
    Scene::render(renderer);
}

RecordingTransition* RecordingTransition::create(const std::string& name, Scene* incoming,
                                                 std::vector<std::string>* trace) {
    auto* transition = new (std::nothrow) RecordingTransition(name, incoming, trace);
    if (transition && transition->init()) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

RecordingTransition::RecordingTransition(std::string name, Scene* incoming, std::vector<std::string>* trace)
    : RecordingScene(std::move(name), trace), incoming_(incoming) {
    // The incoming scene must not be null. It stays retained until the transition's destructor
    // releases it.
    incoming_->retain();
}

RecordingTransition::~RecordingTransition() {
    incoming_->release();
}

void RecordingTransition::onEnter() {
    // The transition's own entry comes first, so with a RecordingScene "s" incoming the trace
    // reads "t.onEnter" and then "s.onEnter".
    RecordingScene::onEnter();
    incoming_->onEnter();
}

} // namespace ember::test
