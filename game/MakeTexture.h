#pragma once

#include <string>

// An item's icon with a text on a dark panel in the middle of the running
// scene, shown for `duration` seconds; one waits until the previous has gone.
class MakeTexture {
public:
    static constexpr int kIconTag = -255;
    static constexpr int kTextTag = -256;
    static constexpr int kPanelTag = -257;

    // An empty image shows the text alone.
    static void Show(const std::string& image, const std::string& text, float duration);
    // The text cut into lines of at most 3n bytes (n Chinese characters),
    // never inside a character.
    static std::string wrapText(const std::string& text, int n);
};
