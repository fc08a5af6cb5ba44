/*
 * Records a touch's position in view coordinates and converts it to scene coordinates on each
 * read, through a process-wide function pointer; when none is set, points come back unchanged.
 */
#include "ember/foundation/events/Touch.h"

namespace ember {

namespace {
Touch::ViewToScene viewToScene = nullptr;

Vec2 toScene(const Vec2& point) {
    return viewToScene ? viewToScene(point) : point;
}
} // namespace

void Touch::setViewToScene(ViewToScene convert) {
    viewToScene = convert;
}

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) {
    id_ = id;
    prevPoint_ = point_;
    point_.x = x;
    point_.y = y;
    // The first update sets start and previous to the same point, so the first delta is zero;
    // later updates move the old current point into previous.
    if (!startPointCaptured_) {
        startPoint_ = point_;
        prevPoint_ = point_;
        startPointCaptured_ = true;
    }
}

Vec2 Touch::getLocation() const {
    return toScene(point_);
}

Vec2 Touch::getPreviousLocation() const {
    return toScene(prevPoint_);
}

Vec2 Touch::getStartLocation() const {
    return toScene(startPoint_);
}

Vec2 Touch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

} // namespace ember
