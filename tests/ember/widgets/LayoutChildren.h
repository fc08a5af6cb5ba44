#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/widgets/LayoutParameter.h"
#include "ember/widgets/Widget.h"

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

} // namespace ember::test
