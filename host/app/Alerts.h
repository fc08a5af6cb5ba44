#pragma once

#include <string>
#include <vector>

namespace host {

// Platform alerts. Nothing here blocks the frame loop: an alert is logged to
// standard error and recorded, and the call returns at once.
struct Alert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class Alerts {
public:
    static void show(const Alert& alert);
    // Every alert shown so far, oldest first.
    static const std::vector<Alert>& shown();
};

} // namespace host
