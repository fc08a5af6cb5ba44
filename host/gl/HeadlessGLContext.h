#pragma once

#include <memory>
#include <string>

namespace host {

// An OpenGL ES 2 context on an offscreen pbuffer of Mesa's surfaceless EGL
// platform (no display server needed): RGBA8 colour, 24-bit depth, 8-bit
// stencil. Made current on the creating thread. GL code running on it
// should draw into its own framebuffer objects; the pbuffer only exists
// because a context needs a surface to be current everywhere.
class HeadlessGLContext {
public:
    // Null on failure, with what failed in *error (when error is given).
    // Width and height are the pbuffer's, in pixels, and must be positive.
    static std::unique_ptr<HeadlessGLContext> create(int width, int height, std::string* error = nullptr);

    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Makes the context current on the calling thread; false (with the EGL
    // error in *error) when EGL refuses.
    bool makeCurrent(std::string* error = nullptr);
    // Leaves the calling thread with no current context.
    void releaseCurrent();
    bool isCurrent() const;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // An entry point GL's loader does not export (extensions); null when
    // the driver has none of that name.
    static void* getProcAddress(const char* name);

private:
    HeadlessGLContext() = default;
    // Null on success, else what failed.
    const char* open(int width, int height);

    void* display_ = nullptr; // EGLDisplay
    void* surface_ = nullptr; // EGLSurface
    void* context_ = nullptr; // EGLContext
    int width_ = 0;
    int height_ = 0;
};

} // namespace host
