#pragma once

#include "ember/graphics/nodes/Node.h"

#include <string>

namespace ember {

class Renderer;

// The root of a frame's tree. The director renders the running scene once
// per frame. A scene ignores its anchor for positioning, has the anchor
// (0.5, 0.5) and is as large as the director's window (design points).
class Scene : public Node {
public:
    // Autoreleased; null when initialisation fails.
    static Scene* create();

    bool init() override;
    // "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    // Visits the tree and hands its commands to the renderer.
    virtual void render(Renderer* renderer);

    // A scene that hands over to another one (a transition) answers that
    // scene; the director then does not enter it a second time.
    virtual Scene* getTransitionIncomingScene() const { return nullptr; }

protected:
    Scene();
    ~Scene() override;
};

} // namespace ember
