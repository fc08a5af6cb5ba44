#pragma once

#include "ember/graphics/nodes/Node.h"

#include <string>
#include <vector>

namespace ember {

class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

// The root of a frame's tree. The director renders the running scene once
// per frame; the scene draws itself once per visible camera. A scene ignores
// its anchor for positioning, has the anchor (0.5, 0.5) and is as large as
// the director's window (design points).
//
// It owns a default camera, which is its child from the start and joins the
// cameras list when the scene is entered: a scene that was never entered
// draws nothing.
class Scene : public Node {
public:
    // Autoreleased; null when initialisation fails.
    static Scene* create();

    bool init() override;
    // "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    // For each visible camera, lowest depth first (equal depths in the order
    // they joined): visits the tree under the camera's view-projection and
    // lets the renderer draw what was queued. Nothing without a renderer.
    //
    // The scene's own node-to-parent matrix is passed as the parent matrix,
    // so the tree carries it twice; the default camera, being a child, has
    // it once in its view and takes one back out. Keep both sides together.
    virtual void render(Renderer* renderer);

    // A scene that hands over to another one (a transition) answers that
    // scene; the director then does not enter it a second time.
    virtual Scene* getTransitionIncomingScene() const { return nullptr; }
    // Whether this scene can take over from running (null when none runs).
    // A transition answers false once it no longer fits: it would enter a
    // scene that runs already, or hand over from a scene that no longer
    // runs, leaving the running one never exited.
    virtual bool canTakeOverFrom(const Scene* /*running*/) const { return true; }

    // Owned as a child, not separately retained.
    Camera* getDefaultCamera() const { return defaultCamera_; }
    // The cameras that have entered this scene, not retained.
    const std::vector<Camera*>& getCameras() const { return cameras_; }

    // Both forms keep the default camera: it is a child again afterwards.
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Scene();
    ~Scene() override;

    // After the director's projection changed.
    void onProjectionChanged(EventCustom* event);

private:
    friend class Camera;

    std::vector<Camera*> cameras_;
    Camera* defaultCamera_ = nullptr;
    bool cameraOrderDirty_ = true;
    EventListenerCustom* projectionListener_ = nullptr; // retained
};

} // namespace ember
