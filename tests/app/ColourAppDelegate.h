#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/platform/ios/Application.h"

namespace ember {
class LayerColor;
}

// A test-only application object: one scene filled with a colour that
// changes with every tap, with a row of sprites and one moving sprite, so the
// launch, frame, touch and present path can be tested end to end without the
// game's resources.
class ColourAppDelegate : public ember::Application {
public:
    static constexpr int kColourCount = 4;
    static const ember::Color4B kColours[kColourCount];

    // RGBA 8888 with depth 24 and stencil 8, as the game asks.
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    int getColourIndex() const { return colourIndex_; }
    int getTapCount() const { return taps_; }
    // Where the last tap began and ended, in design points (origin
    // bottom-left).
    const ember::Vec2& getLastTapStart() const { return lastTapStart_; }
    const ember::Vec2& getLastTap() const { return lastTap_; }

private:
    void showColour(int index);

    ember::LayerColor* layer_ = nullptr; // owned by the scene
    int colourIndex_ = 0;
    int taps_ = 0;
    ember::Vec2 lastTapStart_;
    ember::Vec2 lastTap_;
};
