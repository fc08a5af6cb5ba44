#pragma once

#include "ember/graphics/nodes/Layer.h"

namespace ember {
class Scene;
} // namespace ember

// The title screen.
class MainScene : public ember::Layer {
public:
    // A new scene holding a new title layer.
    static ember::Scene* createScene();
    static MainScene* create();
    bool init() override;
};
