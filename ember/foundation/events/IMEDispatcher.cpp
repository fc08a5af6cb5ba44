/*
 * Keeps the process-wide text-input dispatcher in a file-level pointer, created on first request
 * and deleted by an atexit handler. Delegates register in a list; at most one of them is attached
 * and receives typed text and deletions. Keyboard notifications reach every registered delegate
 * through notifyAll.
 */
#include "ember/foundation/events/IMEDispatcher.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace ember {

namespace {
IMEDispatcher* holder = nullptr;
} // namespace

IMEDelegate::~IMEDelegate() {
    // Uses existing rather than sharedDispatcher, so a delegate destroyed before first use, or
    // after the exit handler ran, does not create a dispatcher.
    if (IMEDispatcher* dispatcher = IMEDispatcher::existing()) dispatcher->removeDelegate(this);
}

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    if (!holder) {
        holder = new (std::nothrow) IMEDispatcher();
        // The exit handler is registered only when allocation succeeded; a failed attempt leaves
        // holder null, so the next call tries again.
        if (holder) std::atexit(&IMEDispatcher::destroyAtExit);
    }
    return holder;
}

IMEDispatcher* IMEDispatcher::existing() {
    return holder;
}

void IMEDispatcher::destroyAtExit() {
    delete holder;
    holder = nullptr;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    // Adding an already registered delegate does nothing, which keeps a single entry.
    if (std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end()) return;
    delegates_.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), delegate), delegates_.end());
    // Clearing the attachment stops text dispatch from calling a removed delegate.
    if (attached_ == delegate) attached_ = nullptr;
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate) return false;
    if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) return false;
    attached_ = delegate;
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || attached_ != delegate) return false;
    attached_ = nullptr;
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (!text || length == 0 || !attached_) return;
    attached_->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (attached_) attached_->deleteBackward();
}

void IMEDispatcher::notifyAll(void (IMEDelegate::*notification)(IMEKeyboardNotificationInfo&),
                              IMEKeyboardNotificationInfo& info) {
    // A delegate may register or remove delegates from its handler: walk a
    // copy, and skip any that left the list meanwhile (they may be gone).
    std::vector<IMEDelegate*> snapshot = delegates_;
    for (IMEDelegate* delegate : snapshot) {
        // Example: with delegates A, B and C, if A's handler removes B, B is still in the snapshot
        // but no longer in the list, so it is skipped. A delegate that A adds is not called this
        // time.
        if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) continue;
        (delegate->*notification)(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidHide, info);
}

} // namespace ember
