/*
 * Each thread in wait() blocks on one condition variable until release(), disarm() or bound_ runs
 * out. arm() resets the counters and allocates that variable and the subject, and disarm() frees
 * them. armed_ lets calls skip the lock while unarmed.
 */
#include "tests/support/CallHold.h"

namespace net_testing {

void CallHold::arm(std::chrono::milliseconds bound, const std::string& subject) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = new std::condition_variable();
    subject_ = new std::string(subject);
    bound_ = bound;
    released_ = false;
    entered_ = 0;
    armed_.store(true);
}

void CallHold::disarm() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_ == nullptr) return;
    released_ = true;
    changed_->notify_all();
    // A thread still waking from the hold reads it.
    changed_->wait(lock, [this] { return waiting_ == 0; });
    armed_.store(false);
    delete changed_;
    changed_ = nullptr;
    delete subject_;
    subject_ = nullptr;
}

void CallHold::wait(const char* subject) {
    if (!armed_.load()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_ == nullptr) return;
    // An empty subject holds every call. When armed with a bundle path, an fopen of any other file
    // passes straight through.
    if (!subject_->empty() && (subject == nullptr || *subject_ != subject)) return;
    ++waiting_;
    ++entered_;
    changed_->notify_all();
    // Returns after bound_ even without release(). entered_ is never lowered, so waitForHeld also
    // counts calls that have already left.
    changed_->wait_for(lock, bound_, [this] { return released_; });
    --waiting_;
    changed_->notify_all();
}

bool CallHold::waitForHeld(int count, std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_ == nullptr) return false;
    return changed_->wait_for(lock, patience, [&] { return entered_ >= count; });
}

int CallHold::held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

void CallHold::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    if (changed_ != nullptr) changed_->notify_all();
}

} // namespace net_testing
