#include "ember/foundation/events/Touch.h"

#include "ember/graphics/director/Director.h"

namespace ember {

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) {
    id_ = id;
    prevPoint_ = point_;
    point_.x = x;
    point_.y = y;
    if (!startPointCaptured_) {
        startPoint_ = point_;
        prevPoint_ = point_;
        startPointCaptured_ = true;
    }
}

Vec2 Touch::getLocation() const {
    return Director::getInstance()->convertToGL(point_);
}

Vec2 Touch::getPreviousLocation() const {
    return Director::getInstance()->convertToGL(prevPoint_);
}

Vec2 Touch::getStartLocation() const {
    return Director::getInstance()->convertToGL(startPoint_);
}

Vec2 Touch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

} // namespace ember
