#pragma once

#include "ember/graphics/view/GLView.h"

#include <GLES2/gl2.h>

namespace ember::test {

// A side x side view over the shared headless context's pbuffer: frames are
// drawn there and read back, never presented.
class PbufferView : public GLView {
public:
    explicit PbufferView(int side) {
        setFrameSize(side, side);
        setDesignResolutionSize(side, side, ResolutionPolicy::EXACT_FIT);
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void setViewPortInPoints(float x, float y, float w, float h) override {
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    }
};

} // namespace ember::test
