#include "host/app/GLSurface.h"
#include "host/app/SdlLibrary.h"
#include "host/app/XDisplayWatch.h"
#include "host/input/GameControllers.h"
#include "host/input/TextField.h"

#include <SDL.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace host {

namespace {

// ES 3 entry point (Mesa's ES 2 contexts are ES 3 underneath); looked up,
// not linked, so a driver without it leaves the window black, not crashed.
using BlitFramebufferFn = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                   GLenum);
constexpr GLenum kReadFramebuffer = 0x8CA8;
constexpr GLenum kDrawFramebuffer = 0x8CA9;
constexpr GLenum kReadFramebufferBinding = 0x8CAA;

class WindowGLSurface final : public GLSurface {
public:
    ~WindowGLSurface() override {
        if (context_) sdl_->GL_DeleteContext(context_);
        if (window_) sdl_->DestroyWindow(window_);
        // SDL's video layer stays up until exit: shutting it down unloads the
        // X and GLX libraries while their own allocations are still live.
    }

    bool open(int width, int height, std::string* error) {
        sdl_ = loadSdl(error);
        if (!sdl_) return false;
        if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(error, "SDL could not start its video subsystem");
        // SDL's default path: GLX where the server offers the ES 2 profile.
        sdl_->GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        sdl_->GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        sdl_->GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        sdl_->GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        sdl_->GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        sdl_->GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        sdl_->GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Resizable: the player may enlarge the window, and the program
        // follows whatever size it is given (a window manager may ignore a
        // fixed size anyway).
        window_ = sdl_->CreateWindow("Morvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        if (!window_) return fail(error, "SDL could not open the window");
        context_ = sdl_->GL_CreateContext(window_);
        if (!context_) return fail(error, "SDL could not make an OpenGL ES 2 context");
        if (sdl_->GL_MakeCurrent(window_, context_) != 0)
            return fail(error, "SDL could not make the context current");
        sdl_->GL_SetSwapInterval(1);
        // Another X client may destroy the window: that closes it, rather
        // than Xlib ending the process at the next failed request.
        watchXWindow(*sdl_, window_);
        blit_ = reinterpret_cast<BlitFramebufferFn>(sdl_->GL_GetProcAddress("glBlitFramebuffer"));
        width_ = width;
        height_ = height;
        pixelWidth_ = width;
        pixelHeight_ = height;
        readSize();
        return true;
    }

    bool isHeadless() const override { return false; }
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    bool makeCurrent() override { return sdl_->GL_MakeCurrent(window_, context_) == 0; }

    void present(unsigned framebuffer, int width, int height) override {
        if (blit_) {
            // The engine never rebinds its framebuffer, and its state cache
            // trusts the scissor flag: both are put back as they were.
            GLint drawBinding = 0;
            GLint readBinding = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawBinding);
            glGetIntegerv(kReadFramebufferBinding, &readBinding);
            const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
            if (scissor) glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(kReadFramebuffer, framebuffer);
            glBindFramebuffer(kDrawFramebuffer, 0);
            blit_(0, 0, width, height, 0, 0, pixelWidth_, pixelHeight_, GL_COLOR_BUFFER_BIT,
                  width == pixelWidth_ && height == pixelHeight_ ? GL_NEAREST : GL_LINEAR);
            if (keepFrame_) keepScreen();
            sdl_->GL_SwapWindow(window_);
            glBindFramebuffer(kReadFramebuffer, static_cast<GLuint>(readBinding));
            glBindFramebuffer(kDrawFramebuffer, static_cast<GLuint>(drawBinding));
            if (scissor) glEnable(GL_SCISSOR_TEST);
        } else {
            sdl_->GL_SwapWindow(window_);
        }
    }

    bool pollEvents(std::vector<InputEvent>& events) override {
        bool open = true;
        SDL_Event event;
        while (sdl_->PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_SYSWMEVENT:
                noteXEvent(event.syswm.msg);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pressed_ = true;
                    events.push_back(pointer(InputEvent::Kind::Down, event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (pressed_)
                    events.push_back(pointer(InputEvent::Kind::Move, event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && pressed_) {
                    pressed_ = false;
                    events.push_back(pointer(InputEvent::Kind::Up, event.button.x, event.button.y));
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) readSize();
                // A press whose release can no longer arrive would hold its
                // touch slot for ever.
                if ((event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                     event.window.event == SDL_WINDOWEVENT_HIDDEN) &&
                    pressed_) {
                    pressed_ = false;
                    events.push_back(pointer(InputEvent::Kind::Cancel, 0, 0));
                }
                break;
            default:
                // Keyboard text for the focused text field, and controller
                // connections.
                if (!TextField::handleEvent(event)) GameControllers::shared().handleEvent(event);
                break;
            }
        }
        // Read after the events: their DestroyNotify, or an error that
        // reading them brought, closes before another frame is drawn.
        if (xWindowDestroyed()) {
            if (!destroyedReported_)
                std::fprintf(stderr, "host: the window was destroyed by another program; closing\n");
            destroyedReported_ = true;
            open = false;
        }
        return open;
    }

    void setKeepPresentedFrame(bool keep) override { keepFrame_ = keep; }

    bool presentedFrame(std::vector<uint8_t>& rgba, int& width, int& height) const override {
        if (screen_.empty()) return false;
        rgba = screen_;
        width = screenWidth_;
        height = screenHeight_;
        return true;
    }

private:
    // The window's size in points and its drawable's in pixels. A minimised
    // or unmapped window may answer 0: the last real size is kept.
    void readSize() {
        int width = 0;
        int height = 0;
        int pixelWidth = 0;
        int pixelHeight = 0;
        sdl_->GetWindowSize(window_, &width, &height);
        sdl_->GL_GetDrawableSize(window_, &pixelWidth, &pixelHeight);
        if (width <= 0 || height <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return;
        width_ = width;
        height_ = height;
        pixelWidth_ = pixelWidth;
        pixelHeight_ = pixelHeight;
    }

    // Reads the back buffer just filled, before the swap leaves it undefined.
    void keepScreen() {
        const size_t row = static_cast<size_t>(pixelWidth_) * 4;
        std::vector<uint8_t> bottomUp(row * static_cast<size_t>(pixelHeight_));
        glBindFramebuffer(kReadFramebuffer, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, pixelWidth_, pixelHeight_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        screen_.resize(bottomUp.size());
        for (int y = 0; y < pixelHeight_; ++y)
            std::memcpy(screen_.data() + row * static_cast<size_t>(y),
                        bottomUp.data() + row * static_cast<size_t>(pixelHeight_ - 1 - y), row);
        screenWidth_ = pixelWidth_;
        screenHeight_ = pixelHeight_;
    }

    bool fail(std::string* error, const char* what) const {
        if (error) *error = std::string(what) + ": " + sdl_->GetError();
        return false;
    }
    static InputEvent pointer(InputEvent::Kind kind, int x, int y) {
        InputEvent event;
        event.kind = kind;
        event.x = static_cast<float>(x);
        event.y = static_cast<float>(y);
        return event;
    }

    const SdlLibrary* sdl_ = nullptr; // set before any window or context exists
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    BlitFramebufferFn blit_ = nullptr;
    int width_ = 0; // points
    int height_ = 0;
    int pixelWidth_ = 0; // the drawable
    int pixelHeight_ = 0;
    int screenWidth_ = 0; // of screen_
    int screenHeight_ = 0;
    bool pressed_ = false;
    bool keepFrame_ = false;
    bool destroyedReported_ = false;
    std::vector<uint8_t> screen_;
};

} // namespace

std::unique_ptr<GLSurface> createWindowGLSurface(int width, int height, std::string* error) {
    std::unique_ptr<WindowGLSurface> surface(new (std::nothrow) WindowGLSurface());
    if (!surface) {
        if (error) *error = "window surface: out of memory";
        return nullptr;
    }
    if (!surface->open(width, height, error)) return nullptr;
    return surface;
}

} // namespace host
