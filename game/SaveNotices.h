#pragma once

#include <string>

namespace ember {
class Node;
}

// What the player must read about the saved game: that it cannot be written,
// that it could not be read, that another copy may be using it. A notice
// looks like a toast, a little below where toasts show, but is never
// replaced: one shows at a time, each for its full time, and the others wait
// their turn. Notices are drawn as the director's notification node, over
// every scene, so a room change does not cut one short; while something else
// covers the window there (an advert), their clock stands. Main thread only.
class SaveNotices {
public:
    // How far below the toasts' centre the notices stand, in points: clear
    // of a toast and of the title's start button.
    static constexpr float kBelowToasts = 50.0f;

    // Shows the text for `seconds` (fading in 0.2 s and out 0.5 s) after the
    // notices before it. A text showing or waiting already is not added again.
    static void show(const std::string& text, float seconds);
    // As show, but a text showing already starts its `seconds` again from
    // now, fading back in from where it stands: it shows its full time from
    // here without a second copy of it. A text waiting keeps its place.
    static void showAgain(const std::string& text, float seconds);
    // The notice whose turn it is (drawn unless something covers the
    // window); "" when none.
    static std::string showing();
    // Whether the text shows or waits its turn.
    static bool isDue(const std::string& text);
    // The notice being drawn (null when none): its panel and its text.
    static ember::Node* node();
};
