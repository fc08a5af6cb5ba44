#pragma once

#include <string>

namespace ember {
class Label;
class Sprite;
} // namespace ember

// A short text on a dark panel near the bottom of the running scene, shown
// for `duration` seconds (fading in 0.2 s and out 0.5 s); a new toast
// replaces one still showing.
class Toast {
public:
    // Panel and text are the scene's children with these tags.
    static constexpr int kPanelTag = -255;
    static constexpr int kTextTag = -256;
    static constexpr float kFadeInSeconds = 0.2f;
    static constexpr float kFadeOutSeconds = 0.5f;

    static void makeText(const std::string& text, float duration);

    // The toast's look, unplaced: the text in white (opacity 0) and a black
    // panel sized to it (opacity 200), both anchored at their centres. False
    // when either cannot be made; both are autoreleased.
    static bool makeNodes(const std::string& text, ember::Sprite** panel, ember::Label** label);
    // Where toasts stand on screen: centred, a fifth of the way up.
    static float centreY();
};
