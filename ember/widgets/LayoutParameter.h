#pragma once

#include "ember/foundation/base/Ref.h"

#include <string>

namespace ember::ui {

// Distances kept free around a widget inside a layout, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// The kind of a parameter; a layout places only children whose parameter
// fits its layout type.
enum class LayoutParameterType : int { NONE = 0, LINEAR = 1, RELATIVE = 2 };

// What a layout reads of a child to place it. Widgets keep one parameter per
// kind and answer the one of the kind set last.
class LayoutParameter : public Ref {
public:
    ~LayoutParameter() override = default;

    // A new parameter of the same kind with this one's properties;
    // autoreleased, null when out of memory.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance() = 0;
    virtual void copyProperties(LayoutParameter* model);

    void setMargin(const Margin& margin) { margin_ = margin; }
    const Margin& getMargin() const { return margin_; }
    LayoutParameterType getLayoutType() const { return layoutParameterType_; }

protected:
    explicit LayoutParameter(LayoutParameterType type) : layoutParameterType_(type) {}

    Margin margin_;
    LayoutParameterType layoutParameterType_;
};

// A margin and the side a stacked child keeps to. Values other than those
// named below keep the default side: the left edge in a vertical stack, the
// top edge in a horizontal one.
class LinearLayoutParameter : public LayoutParameter {
public:
    enum class LinearGravity : int {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    void setGravity(LinearGravity gravity) { linearGravity_ = gravity; }
    LinearGravity getGravity() const { return linearGravity_; }

protected:
    LinearLayoutParameter() : LayoutParameter(LayoutParameterType::LINEAR) {}

    LinearGravity linearGravity_ = LinearGravity::NONE;
};

// A margin, a place in the parent or against a named sibling, and the names
// that link siblings: relativeName is this child's own name, relativeToName
// the sibling it is placed against.
class RelativeLayoutParameter : public LayoutParameter {
public:
    // 0 to 9 place the child in the parent, 10 to 21 against the named
    // sibling; any other value leaves it at the parent's origin.
    enum class RelativeAlign : int {
        ALIGN_NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER = 4,
        PARENT_CENTER = 5,
        PARENT_RIGHT_CENTER = 6,
        PARENT_BOTTOM_LEFT = 7,
        PARENT_BOTTOM_CENTER = 8,
        PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT = 10,
        ABOVE_CENTER = 11,
        ABOVE_RIGHT = 12,
        LEFT_OF_TOP = 13,
        LEFT_OF_CENTER = 14,
        LEFT_OF_BOTTOM = 15,
        RIGHT_OF_TOP = 16,
        RIGHT_OF_CENTER = 17,
        RIGHT_OF_BOTTOM = 18,
        BELOW_LEFT = 19,
        BELOW_CENTER = 20,
        BELOW_RIGHT = 21,
    };

    static RelativeLayoutParameter* create();

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    void setAlign(RelativeAlign align) { relativeAlign_ = align; }
    RelativeAlign getAlign() const { return relativeAlign_; }
    void setRelativeToWidgetName(const std::string& name) { relativeWidgetName_ = name; }
    const std::string& getRelativeToWidgetName() const { return relativeWidgetName_; }
    void setRelativeName(const std::string& name) { relativeLayoutName_ = name; }
    const std::string& getRelativeName() const { return relativeLayoutName_; }

    // Set by the relative manager during one layout pass.
    void setPlaced(bool placed) { put_ = placed; }
    bool isPlaced() const { return put_; }

protected:
    RelativeLayoutParameter() : LayoutParameter(LayoutParameterType::RELATIVE) {}

    RelativeAlign relativeAlign_ = RelativeAlign::ALIGN_NONE;
    std::string relativeWidgetName_;
    std::string relativeLayoutName_;
    bool put_ = false;
};

// What a layout asks of a child for its parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace ember::ui
