#include "host/app/GLSurface.h"

#include "host/gl/HeadlessGLContext.h"

#include <GLES2/gl2.h>

#include <new>

namespace host {

namespace {

// The pbuffer is only there so the context can be current; frames live in
// the engine's framebuffer and are read back from it.
class HeadlessGLSurface final : public GLSurface {
public:
    HeadlessGLSurface(std::unique_ptr<HeadlessGLContext> context, int width, int height)
        : context_(std::move(context)), width_(width), height_(height) {}
    ~HeadlessGLSurface() override { context_->releaseCurrent(); }

    bool isHeadless() const override { return true; }
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    bool makeCurrent() override { return context_->makeCurrent(); }
    // Nothing reaches a screen, so nothing else ever hands the frame's commands to
    // the driver: without this flush they pile up in it frame after frame.
    void present(unsigned, int, int) override { glFlush(); }
    bool pollEvents(std::vector<InputEvent>&) override { return true; }

private:
    std::unique_ptr<HeadlessGLContext> context_;
    int width_;
    int height_;
};

} // namespace

std::unique_ptr<GLSurface> createHeadlessGLSurface(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "headless surface: the size must be positive";
        return nullptr;
    }
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(16, 16, error);
    if (!context) return nullptr;
    if (!context->makeCurrent(error)) return nullptr;
    return std::unique_ptr<GLSurface>(new (std::nothrow)
                                          HeadlessGLSurface(std::move(context), width, height));
}

} // namespace host
