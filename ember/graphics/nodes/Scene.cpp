#include "ember/graphics/nodes/Scene.h"

#include "ember/foundation/director/Director.h"

#include <cstdio>
#include <new>

namespace ember {

Scene::Scene() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
}

Scene::~Scene() = default;

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    if (director_) setContentSize(director_->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", tag_);
    return text;
}

void Scene::render(Renderer* renderer) {
    visit(renderer, Mat4::IDENTITY, 0);
}

} // namespace ember
