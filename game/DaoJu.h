#pragma once

#include "ember/graphics/sprites/Sprite.h"

#include <string>

// A thing in a room with two pictures: a tap on it switches between them (a
// tap elsewhere goes back to the first), and it can be dragged.
class DaoJu : public ember::Sprite {
public:
    // Shown at half size with the first picture. Null when it cannot be loaded.
    static DaoJu* create(const std::string& first, const std::string& second);

    bool isShowingSecond() const { return showingSecond != 0; }

    ~DaoJu() override;

private:
    DaoJu();
    void addTouch();
    void showPicture(bool second);

    int showingSecond = 0;
    std::string firstImage;
    std::string secondImage;
};
