#pragma once

#include "host/app/ProcessState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

// The process's default notification centre: observers of a name are called,
// in the order they registered, on the thread that posts (the main thread).
// An observer added by a callback waits for the next post; one removed by a
// callback is not called again, even later in the same post.
class NotificationCenter {
public:
    using Observer = std::function<void(const std::string& name, void* object)>;
    using Token = uint64_t;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification.
    Token addObserver(const std::string& name, Observer observer);
    void removeObserver(Token token);
    void post(const std::string& name, void* object = nullptr);

private:
    static NotificationCenter& instance();
    // The process state's entry for the default centre: no observer left.
    // Tokens go on counting, so a token kept from before removes nothing new.
    static void restoreFirstState();
    // Joins the process state at the first defaultCenter() after the start or a reset.
    static ProcessEntry defaultCenterEntry_;

    struct Entry {
        Token token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

} // namespace host
