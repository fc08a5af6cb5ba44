#pragma once

#include "ember/graphics/view/GLView.h"

namespace ember::test {

// A GL view without a surface: the base class's design resolution and touch
// handling, with presenting and the GL viewport counted instead of drawn, so
// the director and the dispatcher run without a GL context.
class SurfacelessView : public GLView {
public:
    SurfacelessView(float frameWidth, float frameHeight) { setFrameSize(frameWidth, frameHeight); }
    // The design resolution the same size as the frame, under the policy.
    SurfacelessView(float frameWidth, float frameHeight, ResolutionPolicy policy)
        : SurfacelessView(frameWidth, frameHeight) {
        setDesignResolutionSize(frameWidth, frameHeight, policy);
    }

    void end() override { ++ended; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++presented; }
    void setIMEKeyboardState(bool) override {}
    void setViewPortInPoints(float, float, float, float) override {}
    void setScissorInPoints(float, float, float, float) override {}

    int presented = 0;
    int ended = 0;
};

} // namespace ember::test
