#include "ember/graphics/view/GLView.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace ember {

namespace {
GLContextAttrs contextAttrs = {0, 0, 0, 0, 0, 0};

// Fingers are tracked process-wide, whatever view reports them. A slot holds
// the only reference to its touch, from the finger's began call to the end
// of the dispatch of its ended or cancelled call.
constexpr int kTouchSlots = EventTouch::MAX_TOUCHES;
Touch* touchSlots[kTouchSlots] = {};
uint32_t usedTouchSlots = 0;
std::map<intptr_t, int> touchSlotOfId; // platform id -> slot

static_assert(kTouchSlots <= 32, "the used-slot mask has 32 bits");

// The lowest free slot, marked used; -1 when every slot is taken.
int takeFreeTouchSlot() {
    for (int slot = 0; slot < kTouchSlots; ++slot) {
        const uint32_t bit = 1u << slot;
        if ((usedTouchSlots & bit) == 0) {
            usedTouchSlots |= bit;
            return slot;
        }
    }
    return -1;
}

void freeTouchSlot(int slot) {
    touchSlots[slot] = nullptr;
    usedTouchSlots &= ~(1u << slot);
}

bool validTouchArrays(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    return num > 0 && ids && xs && ys;
}

void sendTouchEvent(EventTouch& event) {
    if (event.getTouches().empty()) return;
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (dispatcher) dispatcher->dispatchEvent(&event);
}

// Ended and cancelled share one path: each known finger's touch is moved to
// its last point and its slot freed; the touches die after the dispatch
// unless a listener retained them.
void endTouches(const GLView& view, EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                const float xs[], const float ys[]) {
    if (!validTouchArrays(num, ids, xs, ys)) return;
    EventTouch event;
    event.setEventCode(eventCode);
    for (int i = 0; i < num; ++i) {
        auto found = touchSlotOfId.find(ids[i]);
        if (found == touchSlotOfId.end()) continue;
        const int slot = found->second;
        Touch* touch = touchSlots[slot];
        const Vec2 point = view.framePixelsToDesign(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        event.addTouch(touch);
        // The slot is free for the next finger even while this one's end is
        // dispatched; the event keeps the touch alive until then.
        freeTouchSlot(slot);
        touchSlotOfId.erase(found);
    }
    sendTouchEvent(event);
    for (Touch* touch : event.getTouches())
        touch->release();
}

} // namespace

GLView::GLView() = default;

GLView::~GLView() = default;

bool GLView::windowShouldClose() {
    return false;
}

void GLView::pollInputEvents() {
    pollEvents();
}

void GLView::pollEvents() {}

const Size& GLView::getFrameSize() const {
    return screenSize_;
}

void GLView::setFrameSize(float width, float height) {
    screenSize_ = Size(width, height);
    designResolutionSize_ = Size(width, height);
}

void GLView::resizeFrame(float width, float height) {
    if (!(width > 0 && height > 0)) return;
    const Size design =
        resolutionPolicy_ == ResolutionPolicy::UNKNOWN ? Size(width, height) : designResolutionSize_;
    setFrameSize(width, height);
    designResolutionSize_ = design;
    // The running scenes were laid out in this design size. FIXED_HEIGHT and
    // FIXED_WIDTH would make their free side anew from the frame's shape and
    // leave those scenes short of the window or cut off at its edge, so a
    // resize keeps the size and shows all of it.
    const bool fixedSide = resolutionPolicy_ == ResolutionPolicy::FIXED_HEIGHT ||
                           resolutionPolicy_ == ResolutionPolicy::FIXED_WIDTH;
    fitDesignResolution(fixedSide ? ResolutionPolicy::SHOW_ALL : resolutionPolicy_);
}

void GLView::setFrameZoomFactor(float) {}

float GLView::getFrameZoomFactor() const {
    return 1.0f;
}

void GLView::setCursorVisible(bool) {}

int GLView::getRetinaFactor() const {
    return 1;
}

bool GLView::setContentScaleFactor(float) {
    return false;
}

float GLView::getContentScaleFactor() const {
    return 1.0f;
}

bool GLView::isRetinaDisplay() const {
    return false;
}

void* GLView::getEAGLView() const {
    return nullptr;
}

Size GLView::getVisibleSize() const {
    if (resolutionPolicy_ == ResolutionPolicy::NO_BORDER) {
        return Size(screenSize_.width / scaleX_, screenSize_.height / scaleY_);
    }
    return designResolutionSize_;
}

Vec2 GLView::getVisibleOrigin() const {
    if (resolutionPolicy_ == ResolutionPolicy::NO_BORDER) {
        return Vec2((designResolutionSize_.width - screenSize_.width / scaleX_) / 2,
                    (designResolutionSize_.height - screenSize_.height / scaleY_) / 2);
    }
    return Vec2(0.0f, 0.0f);
}

Rect GLView::getVisibleRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) return;
    designResolutionSize_ = Size(width, height);
    resolutionPolicy_ = policy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const {
    return designResolutionSize_;
}

void GLView::updateDesignResolutionSize() {
    fitDesignResolution(resolutionPolicy_);
}

void GLView::fitDesignResolution(ResolutionPolicy policy) {
    if (!(screenSize_.width > 0 && screenSize_.height > 0 && designResolutionSize_.width > 0 &&
          designResolutionSize_.height > 0)) {
        return;
    }

    scaleX_ = screenSize_.width / designResolutionSize_.width;
    scaleY_ = screenSize_.height / designResolutionSize_.height;

    switch (policy) {
    case ResolutionPolicy::NO_BORDER:
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::SHOW_ALL:
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        scaleX_ = scaleY_;
        designResolutionSize_.width = std::ceil(screenSize_.width / scaleX_);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        scaleY_ = scaleX_;
        designResolutionSize_.height = std::ceil(screenSize_.height / scaleY_);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }

    float viewPortW = designResolutionSize_.width * scaleX_;
    float viewPortH = designResolutionSize_.height * scaleY_;
    viewPortRect_ =
        Rect((screenSize_.width - viewPortW) / 2, (screenSize_.height - viewPortH) / 2, viewPortW, viewPortH);

    // The director lays its scenes out in the design space: its window size
    // follows, and so do the statistics labels and the projection.
    Director* director = Director::getInstance();
    director->frame_.setWinSize(getDesignResolutionSize());
    director->createStatsLabel();
    director->setGLDefaultValues();
}

GLView::PixelBox GLView::pointsToPixels(float x, float y, float w, float h) const {
    // Each edge goes to its nearest pixel boundary, the size being what lies
    // between them: a design area that covers the frame up to a fraction of
    // a pixel (the scale is rarely exact) covers all of it, and boxes that
    // meet in points meet in pixels.
    const long left = std::lround(x * scaleX_ + viewPortRect_.origin.x);
    const long bottom = std::lround(y * scaleY_ + viewPortRect_.origin.y);
    const long right = std::lround((x + w) * scaleX_ + viewPortRect_.origin.x);
    const long top = std::lround((y + h) * scaleY_ + viewPortRect_.origin.y);
    return PixelBox{static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(right - left),
                    static_cast<int>(top - bottom)};
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    PixelBox box = pointsToPixels(x, y, w, h);
    glViewport(box.x, box.y, box.width, box.height);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    PixelBox box = pointsToPixels(x, y, w, h);
    glScissor(box.x, box.y, box.width, box.height);
}

bool GLView::isScissorEnabled() const {
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect GLView::getScissorRect() const {
    // Stays zero when no context is current (the query is then a no-op).
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - viewPortRect_.origin.x) / scaleX_, (box[1] - viewPortRect_.origin.y) / scaleY_,
                box[2] / scaleX_, box[3] / scaleY_);
}

void GLView::setViewName(const std::string& viewName) {
    viewName_ = viewName;
}

Vec2 GLView::framePixelsToDesign(float x, float y) const {
    // Through the box the design area is drawn in, so that a touch lands on
    // what is drawn under it, up to the window's edges.
    const Size& design = designResolutionSize_;
    const PixelBox drawn = pointsToPixels(0, 0, design.width, design.height);
    if (drawn.width <= 0 || drawn.height <= 0)
        return Vec2((x - viewPortRect_.origin.x) / scaleX_, (y - viewPortRect_.origin.y) / scaleY_);
    // The box's y counts from the frame's bottom, the touch's from its top.
    const float drawnTop = screenSize_.height - static_cast<float>(drawn.y + drawn.height);
    return Vec2((x - static_cast<float>(drawn.x)) * design.width / static_cast<float>(drawn.width),
                (y - drawnTop) * design.height / static_cast<float>(drawn.height));
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    if (!validTouchArrays(num, ids, xs, ys)) return;
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        if (touchSlotOfId.count(id) != 0) continue;
        // Past the last slot the finger is never reported, in any phase.
        const int slot = takeFreeTouchSlot();
        if (slot < 0) continue;
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) {
            freeTouchSlot(slot);
            continue;
        }
        touchSlots[slot] = touch;
        const Vec2 point = framePixelsToDesign(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        touchSlotOfId[id] = slot;
        event.addTouch(touch);
    }
    sendTouchEvent(event);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    if (!validTouchArrays(num, ids, xs, ys)) return;
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::MOVED);
    for (int i = 0; i < num; ++i) {
        auto found = touchSlotOfId.find(ids[i]);
        if (found == touchSlotOfId.end()) continue;
        const int slot = found->second;
        Touch* touch = touchSlots[slot];
        const Vec2 point = framePixelsToDesign(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        event.addTouch(touch);
    }
    sendTouchEvent(event);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    endTouches(*this, EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    endTouches(*this, EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::setGLContextAttrs(const GLContextAttrs& glContextAttrs) {
    contextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return contextAttrs;
}

} // namespace ember
