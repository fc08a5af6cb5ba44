#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/widgets/LayoutParameter.h"
#include "ember/widgets/Widget.h"

#include <string>

namespace ember::test {

// A widget of a fixed size that shows nothing: a child for layouts to place.
inline ui::Widget* box(const Size& size, const Vec2& anchor = Vec2::ZERO) {
    ui::Widget* widget = ui::Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setAnchorPoint(anchor);
    return widget;
}

// Sets up the linear parameter a stacking layout gave the widget; null when
// it holds none.
inline ui::LinearLayoutParameter*
setLinear(ui::Widget* widget, ui::LinearLayoutParameter::LinearGravity gravity, const ui::Margin& margin) {
    auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter());
    if (!parameter) return nullptr;
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

// Sets up the relative parameter a relative layout gave the widget; null
// when it holds none.
inline ui::RelativeLayoutParameter* setRelative(ui::Widget* widget,
                                                ui::RelativeLayoutParameter::RelativeAlign align,
                                                const std::string& name, const std::string& relativeTo,
                                                const ui::Margin& margin) {
    auto* parameter = dynamic_cast<ui::RelativeLayoutParameter*>(widget->getLayoutParameter());
    if (!parameter) return nullptr;
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(relativeTo);
    parameter->setMargin(margin);
    return parameter;
}

} // namespace ember::test
