#pragma once

#include "ember/graphics/sprites/Sprite.h"

#include <string>

// An item lying in a room, taken into the bag by a tap. Its saved key tells
// whether it was taken; a taken item stays hidden whenever its room is built.
class DaoJu_Pick : public ember::Sprite {
public:
    // Shown at half size; hidden when the key says it was taken. The caller
    // adds it to the room. Null when the picture cannot be loaded.
    static DaoJu_Pick* create(const std::string& image, int id, const std::string& key);

    // Takes the item when it can be taken (enabled, shown, in a shown
    // parent): it flies into the bag and is marked taken, both saved at once.
    void pick();

    bool isEnabled() const { return enabled_ != 0; }
    void setEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    const std::string& getKey() const { return key_; }
    int getPropId() const { return propId_; }

    ~DaoJu_Pick() override;

private:
    DaoJu_Pick();
    void addTouch();

    int enabled_ = 1;
    std::string key_;
    int propId_ = 0;
};
