#pragma once

#include "ember/animation/TransitionScene.h"

#include <cstdint>

namespace ember {

// Photographs both scenes once, in the frame the transition is entered, into
// window-sized render textures, and fades the outgoing picture out over the
// incoming one. The live scenes are not drawn while it runs.
class TransitionCrossFade : public TransitionScene {
public:
    // Tag of the layer holding the two pictures.
    static constexpr int FADE_LAYER_TAG = static_cast<int>(0xFADEFADEu);

    // duration in seconds; one that is not above 0 or not finite makes a
    // cut. Autoreleased; null for a null scene or one that runs already.
    static TransitionCrossFade* create(float duration, Scene* scene);

    // When a picture cannot be made (a window too large for a texture, no
    // GL), the transition cuts over at once: the incoming scene takes over
    // at the next scheduler update.
    void onEnter() override;
    void onExit() override;
    // Nothing: only the pictures are drawn.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionCrossFade() = default;

    void cutOver();
};

} // namespace ember
