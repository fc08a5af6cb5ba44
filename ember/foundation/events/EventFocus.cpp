/*
 * Builds a focus event from two unretained widgets; the constructor takes the widget losing focus
 * first.
 */
#include "ember/foundation/events/EventFocus.h"

namespace ember {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), widgetGetFocus_(widgetGetFocus), widgetLoseFocus_(widgetLoseFocus) {}

EventFocus::~EventFocus() = default;

} // namespace ember
