#pragma once

#include "ember/platform/ios/Application.h"

// The game's application object: the launch sets up the director and the
// file lookup and runs the title; the background stops the frame loop and
// the foreground restarts it. The program makes the one instance as a
// static, before its entry point runs.
class AppDelegate : public ember::Application {
public:
    static constexpr float kDesignWidth = 960.0f;
    static constexpr float kDesignHeight = 540.0f;
    // The folders the game's resources are looked up in, in order.
    static constexpr int kSearchFolderCount = 10;
    static const char* const kSearchFolders[kSearchFolderCount];

    AppDelegate() = default;
    ~AppDelegate() override = default;

    // RGBA 8888 with depth 24 and stencil 8.
    void initGLContextAttrs() override;
    // False (and logged) only when there is no GL view to draw into.
    bool applicationDidFinishLaunching() override;
    // Music and effects keep playing in the background, as they always have.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
