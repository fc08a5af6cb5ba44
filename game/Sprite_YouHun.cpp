/*
 * A ghost sprite whose drift starts in the constructor, before any image is loaded. The file-wide
 * ghostDriftDuration is shared by all ghosts and grows by half a second with each one constructed.
 * create loads the image, halves the scale, keeps the saved key and hides a ghost already saved as
 * fed.
 */
#include "game/Sprite_YouHun.h"

#include "game/SavedKeys.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/MoveBy.h"

#include <new>

namespace {
// Nothing shown here resets this value. The first ghost drifts 1 s each way, the second 1.5 s and
// the third 2 s.
float ghostDriftDuration = 1.0f;
constexpr float kDriftPoints = 30.0f;
} // namespace

Sprite_YouHun::Sprite_YouHun() {
    startFloating();
}

Sprite_YouHun::~Sprite_YouHun() = default;

float Sprite_YouHun::nextDriftDuration() {
    return ghostDriftDuration;
}

Sprite_YouHun* Sprite_YouHun::create(const std::string& image, const std::string& key) {
    auto* ghost = new (std::nothrow) Sprite_YouHun();
    if (!ghost) return nullptr;
    // The constructor has already raised the shared duration, so a ghost that fails here still
    // slows the next one.
    if (!ghost->initWithFile(image)) {
        delete ghost;
        return nullptr;
    }
    ghost->setScale(0.5f);
    ghost->key = key;
    if (loadBool(key.c_str())) ghost->setVisible(false);
    ghost->autorelease();
    return ghost;
}

void Sprite_YouHun::startFloating() {
    driftDuration_ = ghostDriftDuration;
    auto* there = ember::MoveBy::create(driftDuration_, ember::Vec2(kDriftPoints, 0));
    auto* back = there ? there->reverse() : nullptr;
    auto* drift = there && back ? ember::Sequence::create(there, back, nullptr) : nullptr;
    // If any action cannot be made, the ghost stays still, but the counter below still grows.
    if (auto* forever = drift ? ember::RepeatForever::create(drift) : nullptr) runAction(forever);
    ghostDriftDuration += 0.5f;
}

void Sprite_YouHun::feed() {
    // A ghost with no parent counts as showing. A hidden ghost is ignored, so it is never saved
    // twice.
    if (!isVisible() || (getParent() && !getParent()->isVisible())) return;
    saveBool(key.c_str(), true);
    setVisible(false);
}
