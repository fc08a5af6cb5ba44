#pragma once

#include "ember/graphics/view/GLView.h"

#include <cstdint>
#include <string>

namespace ember {

class EMEAGLView;

// The engine's GL view over one platform view (not retained: the root view
// controller owns it).
class GLViewImpl : public GLView {
public:
    // The surface formats the next platform view is made with.
    static std::string surfacePixelFormat; // "EAGLColorFormat565" at start
    static uint32_t surfaceDepthFormat;    // GL_DEPTH_COMPONENT24_OES at start

    // RGBA 8888 selects the RGBA8 colour format; depth 24 with stencil 8 the
    // packed depth-stencil format. Other attributes leave the formats alone.
    static void convertAttrs();

    // Autoreleased; frame and design size are the view's surface size.
    static GLViewImpl* createWithEAGLView(EMEAGLView* platformView);

    // Stops the display link and takes the platform view off the screen.
    // The director releases this view afterwards.
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool setContentScaleFactor(float scaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;

private:
    GLViewImpl() = default;

    EMEAGLView* platformView_ = nullptr;
};

} // namespace ember
