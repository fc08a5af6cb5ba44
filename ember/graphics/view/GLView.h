#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"

#include <cstdint>
#include <string>

namespace ember {

// How the design resolution is fitted into the frame.
enum class ResolutionPolicy : int32_t {
    EXACT_FIT = 0,    // stretch each axis on its own
    NO_BORDER = 1,    // fill the frame, cropping the design area
    SHOW_ALL = 2,     // show the whole design area, letterboxed
    FIXED_HEIGHT = 3, // keep the design height, widen or narrow the design width
    FIXED_WIDTH = 4,  // keep the design width, grow or shrink the design height
    UNKNOWN = 5,
};

// Bits the platform asks for when it creates the GL surface.
struct GLContextAttrs {
    int32_t redBits;
    int32_t greenBits;
    int32_t blueBits;
    int32_t alphaBits;
    int32_t depthBits;
    int32_t stencilBits;
};

// The view between the engine and the platform's drawing surface. Keeps the
// frame size (surface pixels), the design resolution (the game's layout
// space, in points) and the policy fitting one into the other, and from them
// the scales and the viewport. The platform subclass supplies the surface.
class GLView : public Ref {
public:
    // The GL box, in frame pixels, that a rectangle in design points lands
    // on: each edge rounded to the nearest pixel.
    struct PixelBox {
        int x;
        int y;
        int width;
        int height;
    };

    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame.
    virtual void swapBuffers() = 0;
    // Shows or hides the text keyboard.
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual bool windowShouldClose();
    virtual void pollInputEvents();
    // Called by the director at the start of every frame.
    virtual void pollEvents();

    // Surface size in pixels.
    virtual const Size& getFrameSize() const;
    // Sets the frame size and the design resolution size alike; the scales
    // and the viewport keep their values until the design resolution is set.
    virtual void setFrameSize(float width, float height);
    // The surface is now width x height pixels (a resized window): the frame
    // follows, and the design resolution is fitted into it again, which moves
    // the scales, the viewport and the director's projection with it. The
    // design size stays, and its policy decides the fit, except that a
    // FIXED_HEIGHT or FIXED_WIDTH design, laid out for its first frame's
    // shape, is shown whole (as SHOW_ALL does). Without a policy the design
    // size is the frame's, as at creation. A side of 0 or less changes nothing.
    void resizeFrame(float width, float height);

    virtual void setFrameZoomFactor(float zoomFactor);
    virtual float getFrameZoomFactor() const;
    virtual void setCursorVisible(bool visible);
    virtual int getRetinaFactor() const;
    // The base view has no content scale: false, nothing changes.
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const;
    virtual bool isRetinaDisplay() const;
    // The platform's view object, untyped; null in the base.
    virtual void* getEAGLView() const;

    // The part of the design space that is on screen, in design points.
    // Differs from the design resolution only under NO_BORDER.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // A side of exactly 0 is ignored. Stores the size and policy, then
    // recomputes the scales and viewport and passes the (possibly adjusted)
    // design size on to the director as its window size.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const;

    // Rectangles in design points, sent to glViewport and glScissor in frame
    // pixels. Without a current GL context the calls do nothing.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled() const;
    // The GL scissor box mapped back to design points.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName);
    const std::string& getViewName() const { return viewName_; }

    // Touches from the platform: num entries of platform ids and positions
    // in frame pixels, origin top-left, y downwards. Each finger takes one of
    // 15 process-wide slots from its began call to its ended or cancelled
    // call; a finger that finds no free slot is ignored in every phase. Each
    // call sends at most one touch event, and none when no touch is left.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // A point in frame pixels (top-left origin) as design points, still
    // top-left: the view coordinates touches carry. Mapped through the pixel
    // box the whole design area is drawn in.
    Vec2 framePixelsToDesign(float x, float y) const;

    // Frame pixels per design point.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lands, in frame pixels.
    const Rect& getViewPortRect() const { return viewPortRect_; }
    ResolutionPolicy getResolutionPolicy() const { return resolutionPolicy_; }

    // The mapping behind setViewPortInPoints and setScissorInPoints.
    PixelBox pointsToPixels(float x, float y, float w, float h) const;

    // Recomputes scales and viewport from the frame size, the design size and
    // the policy (fitDesignResolution: as the given policy fits), then
    // updates the director (window size, statistics labels, GL defaults).
    // Does nothing unless all four sizes are positive.
    void updateDesignResolutionSize();
    void fitDesignResolution(ResolutionPolicy policy);

    // The process-wide context attributes, read by the platform when it
    // makes its surface. All zero until set.
    static void setGLContextAttrs(const GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

protected:
    GLView();

    Size screenSize_;           // frame size, pixels
    Size designResolutionSize_; // points
    Rect viewPortRect_;         // frame pixels
    std::string viewName_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    ResolutionPolicy resolutionPolicy_ = ResolutionPolicy::UNKNOWN;
};

} // namespace ember
