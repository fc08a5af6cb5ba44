#pragma once

#include "ember/graphics/sprites/Sprite.h"

#include <string>

// A floating ghost of the third room. It drifts 30 points right and back for
// ever, each ghost made more slowly than the one before; fed with a bun it
// vanishes for good (its saved key).
class Sprite_YouHun : public ember::Sprite {
public:
    // Null when the picture cannot be loaded. Hidden when already fed.
    static Sprite_YouHun* create(const std::string& image, const std::string& key);

    // Seconds of one way of the next ghost's drift: 1 at start, half a
    // second more for each ghost made.
    static float nextDriftDuration();

    // Only a ghost that shows in a room that shows: saved as fed, hidden.
    void feed();
    const std::string& getKey() const { return key; }
    float getDriftDuration() const { return driftDuration_; }

    ~Sprite_YouHun() override;

private:
    Sprite_YouHun();
    void startFloating();

    std::string key;
    float driftDuration_ = 0.0f;
};
