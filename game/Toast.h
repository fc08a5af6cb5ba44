#pragma once

#include <string>

// A short text on a dark panel near the bottom of the running scene, shown
// for `duration` seconds (fading in 0.2 s and out 0.5 s); a new toast
// replaces one still showing.
class Toast {
public:
    // Panel and text are the scene's children with these tags.
    static constexpr int kPanelTag = -255;
    static constexpr int kTextTag = -256;

    static void makeText(const std::string& text, float duration);
};
