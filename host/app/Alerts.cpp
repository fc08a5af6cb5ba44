/*
 * Shows alerts by printing them to standard error and keeping them in a process-wide list that a
 * process-state reset empties.
 */
#include "host/app/Alerts.h"

#include "host/app/ProcessState.h"

#include <cstdio>

namespace host {

namespace {
std::vector<Alert>& records() {
    // Allocated once and never freed, so it stays usable during static destruction.
    static std::vector<Alert>* list = new std::vector<Alert>();
    return *list;
}
} // namespace

void Alerts::show(const Alert& alert) {
    std::fprintf(stderr, "[alert] %s: %s\n", alert.title.c_str(), alert.message.c_str());
    ProcessState::add("host.Alerts", [] { records().clear(); });
    records().push_back(alert);
}

const std::vector<Alert>& Alerts::shown() {
    return records();
}

} // namespace host
