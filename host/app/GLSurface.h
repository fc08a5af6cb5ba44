#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A pointer event in window points, origin top-left.
struct InputEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    float x = 0.0f;
    float y = 0.0f;
};

// Where the program's GL context lives and where its frames go. The engine
// draws into a framebuffer of its own; presenting copies that framebuffer to
// the screen (window) or does nothing (headless, where frames are read back).
class GLSurface {
public:
    virtual ~GLSurface() = default;

    virtual bool isHeadless() const = 0;
    // The screen in points; the content scale is 1 on both backends. A
    // window's size follows the player's resizing (never 0) and is read
    // anew by each pollEvents.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    virtual bool makeCurrent() = 0;
    // framebuffer is a GL name whose colour is width x height pixels; a
    // window stretches it over the whole window when the sizes differ.
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    // Appends the window's pointer events; false once the user closed it.
    virtual bool pollEvents(std::vector<InputEvent>& events) = 0;

    // When on, each present also keeps what it put on the screen (a window
    // backend only: reading the screen back costs a copy per frame).
    virtual void setKeepPresentedFrame(bool) {}
    // The last frame put on the screen, RGBA8 rows top-down; false when
    // nothing was kept.
    virtual bool presentedFrame(std::vector<uint8_t>&, int&, int&) const { return false; }
};

// The one place the backend is chosen: headless when asked, or when there is
// no display to open a window on (none named, an X server that does not
// answer, or only a video driver of SDL's that shows nothing) or no window
// library to open it with; then *fallbackReason says which ("" when there was
// no fallback). Null on failure with the reason in *error.
std::unique_ptr<GLSurface> createGLSurface(bool headless, int width, int height, std::string* error,
                                           std::string* fallbackReason = nullptr);

// Backends, for the factory and for tests that need one in particular.
std::unique_ptr<GLSurface> createHeadlessGLSurface(int width, int height, std::string* error);
std::unique_ptr<GLSurface> createWindowGLSurface(int width, int height, std::string* error);

// True when a Wayland compositor is named in the environment, or the X server
// that DISPLAY names accepts a connection.
bool displayAvailable();

} // namespace host
