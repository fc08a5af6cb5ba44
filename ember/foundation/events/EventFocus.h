#pragma once

#include "ember/foundation/events/Event.h"

namespace ember {

namespace ui {
class Widget;
}

// Focus moving from one widget to another; either may be null.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    ui::Widget* getWidgetGetFocus() const { return widgetGetFocus_; }
    ui::Widget* getWidgetLoseFocus() const { return widgetLoseFocus_; }

private:
    ui::Widget* widgetGetFocus_;  // not retained
    ui::Widget* widgetLoseFocus_; // not retained
};

} // namespace ember
