#include "game/MainScene.h"

#include "ember/graphics/nodes/Scene.h"

#include <new>

ember::Scene* MainScene::createScene() {
    ember::Scene* scene = ember::Scene::create();
    MainScene* title = scene ? MainScene::create() : nullptr;
    if (!title) return nullptr;
    scene->addChild(title);
    return scene;
}

MainScene* MainScene::create() {
    auto* title = new (std::nothrow) MainScene();
    if (title && title->init()) {
        title->autorelease();
        return title;
    }
    delete title;
    return nullptr;
}

bool MainScene::init() { return Layer::init(); }
