#pragma once

#include "ember/graphics/nodes/Scene.h"

#include <cstdint>

namespace ember {

// A scene that stands between the running scene and a new one for a while,
// shows both, and then hands the new (incoming) scene to the director. Input
// is off from the transition's enter to its exit. The incoming scene is
// entered by the transition, so the director does not enter it again when it
// takes over.
class TransitionScene : public Scene {
public:
    // Autoreleased; null when initWithDuration refuses the scene.
    static TransitionScene* create(float duration, Scene* scene);

    ~TransitionScene() override;

    // duration in seconds. The outgoing scene is the director's running
    // scene, or a new empty scene when none runs. False for a null scene,
    // and for one that runs already (the running scene, or one a running
    // transition holds): it would be entered twice and then left not
    // running.
    virtual bool initWithDuration(float duration, Scene* scene);

    // The check initWithDuration makes, made again by the director when it
    // is handed this transition: the incoming scene must not run yet, and
    // the outgoing one must be the scene running now.
    bool canTakeOverFrom(const Scene* running) const override;

    // Shows the incoming scene and hides the outgoing one.
    void hideOutShowIn();
    // Resets both scenes' placement (the outgoing one stays hidden) and
    // arms the hand-over for the next scheduler update.
    void finish();

    void onEnter() override;
    // Cut short (the director switches to anything but the incoming scene,
    // or ends), the transition also exits the incoming scene it entered.
    void onExit() override;
    // Replaced by a newer transition: this one no longer hands over.
    void onExitTransitionDidStart() override;
    // Also cleans up the outgoing scene when the director asked for it; cut
    // short, both scenes it took over.
    void cleanup() override;
    // Visits both scenes, the incoming one on top unless sceneOrder said
    // otherwise.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Scene* getTransitionIncomingScene() const override { return inScene_; }
    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    bool isInSceneOnTop() const { return isInSceneOnTop_; }

protected:
    TransitionScene() = default;

    virtual void sceneOrder();
    // Runs once from the scheduler: replaces the running scene (this
    // transition) by the incoming scene.
    void setNewScene(float dt);

    Scene* inScene_ = nullptr;  // retained
    Scene* outScene_ = nullptr; // retained
    float duration_ = 0.0f;
    bool isInSceneOnTop_ = false;
    bool isSendCleanupToScene_ = false;
    bool entered_ = false;    // took over both scenes
    bool handedOver_ = false; // exited with the incoming scene taking over
    bool superseded_ = false; // a newer transition took over from this one
};

} // namespace ember
