/*
 * Keeps one process-wide list of observers, each with a token, a name filter and a callback, and
 * calls the matching ones when a name is posted. The default centre registers with the process
 * state on first use. Its reset empties the list but leaves the token counter running.
 */
#include "host/app/NotificationCenter.h"

#include "host/app/ProcessState.h"

#include <algorithm>

namespace host {

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return center;
}

ProcessEntry NotificationCenter::defaultCenterEntry_("host.NotificationCenter",
                                                     &NotificationCenter::restoreFirstState);

NotificationCenter& NotificationCenter::defaultCenter() {
    // Joining before returning puts the reset in the process state once per start or reset, so a
    // later resetAll clears the observers.
    defaultCenterEntry_.join();
    return instance();
}

void NotificationCenter::restoreFirstState() {
    // ProcessState has already taken the entry out before calling this, so marking it left lets
    // the next defaultCenter() register it again.
    defaultCenterEntry_.left();
    instance().entries_.clear();
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
    // Tokens start at 1 and only grow, so a token from an observer already removed matches nothing
    // added since.
    const Token token = nextToken_++;
    entries_.push_back({token, name, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [token](const Entry& entry) { return entry.token == token; }),
                   entries_.end());
}

void NotificationCenter::post(const std::string& name, void* object) {
    // A copy: callbacks may add or remove observers while the post runs.
    const std::vector<Entry> observers = entries_;
    for (const Entry& entry : observers) {
        // Checked against the live list: an observer removed by an earlier callback in this same
        // post is skipped, and one added during the post is not in the copy, so it waits for the
        // next post.
        const bool stillRegistered = std::any_of(entries_.begin(), entries_.end(),
                                                 [&](const Entry& e) { return e.token == entry.token; });
        if (stillRegistered && (entry.name.empty() || entry.name == name)) entry.observer(name, object);
    }
}

} // namespace host
