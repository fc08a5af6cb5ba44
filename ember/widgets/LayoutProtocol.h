#pragma once

#include "ember/foundation/base/Vector.h"
#include "ember/foundation/math/Geometry.h"

namespace ember {
class Node;
}

namespace ember::ui {

class LayoutManager;

// What a layout manager sees of the layout it places children in.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;

    // A new manager for the layout's type (autoreleased), or null when the
    // type places nothing.
    virtual LayoutManager* createLayoutManager() = 0;
    // In points.
    virtual Size getLayoutContentSize() const = 0;
    // The children to place, in drawing order.
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

} // namespace ember::ui
