#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Vector.h"
#include "ember/foundation/math/Geometry.h"

#include <cstdint>

namespace ember::ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

// Places a layout's widget children by their layout parameters, once per
// layout pass. Positions are in the layout's node space, in points.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// Stacks children with a linear parameter downwards from the top edge,
// each below the previous one's bottom edge and margins.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Stacks widget children with a linear parameter rightwards from the left
// edge.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Places widget children with a relative parameter in the parent or against
// a named sibling. A child placed against a sibling waits until that sibling
// is placed: as many passes as children, so any order of dependencies
// without a cycle resolves.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    void collectWidgets(LayoutProtocol* layout);
    // False while the sibling it is placed against is not yet placed.
    bool calculateFinalPosition(const Size& layoutSize);
    void addMargins();
    Widget* findSibling(const RelativeLayoutParameter* parameter);

    int64_t unlayoutChildCount_ = 0;
    Vector<Widget*> widgetChildren_;
    Widget* widget_ = nullptr; // the one being placed; held by widgetChildren_
    float finalPositionX_ = 0.0f;
    float finalPositionY_ = 0.0f;
    RelativeLayoutParameter* relativeWidgetLP_ = nullptr; // the sibling's
};

} // namespace ember::ui
