/*
 * Wraps the host alert service: copies title and message, null becoming empty, with one OK button.
 */
#include "ember/platform/ios/MessageBox.h"

#include "host/app/Alerts.h"

namespace ember {

void MessageBox(const char* message, const char* title) {
    host::Alert alert;
    alert.title = title ? title : "";
    alert.message = message ? message : "";
    alert.buttons.push_back("OK");
    host::Alerts::show(alert);
}

} // namespace ember
