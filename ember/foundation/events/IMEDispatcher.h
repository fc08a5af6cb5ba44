#pragma once

#include "ember/foundation/math/Geometry.h"

#include <cstddef>
#include <vector>

namespace ember {

// What the platform reports with a keyboard notification. Frames are in the
// platform view's points; duration in seconds.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// A receiver of typed text and keyboard notifications. A delegate being
// destroyed leaves the dispatcher by itself.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // UTF-8 bytes, not zero-terminated.
    virtual void insertText(const char* text, size_t length) { (void)text, (void)length; }
    virtual void deleteBackward() {}

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    IMEDelegate() = default;
};

// Routes platform text input to the delegate attached to the keyboard and
// keyboard notifications to every registered delegate. Main thread only.
class IMEDispatcher {
public:
    // Made on first use, destroyed at program exit.
    static IMEDispatcher* sharedDispatcher();

    // Registration; adding twice keeps one entry. Removing the attached
    // delegate detaches it.
    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    // Only a registered delegate can be attached; false otherwise.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // False unless that delegate is the attached one.
    bool detachDelegateWithIME(IMEDelegate* delegate);
    bool isAnyDelegateAttachedWithIME() const { return attached_ != nullptr; }

    // Dropped when text is null, length is 0 or no delegate is attached.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    // Every registered delegate, in registration order.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    friend class IMEDelegate;

    IMEDispatcher() = default;
    ~IMEDispatcher() = default;

    // The holder if it exists; never makes one.
    static IMEDispatcher* existing();
    static void destroyAtExit();
    void notifyAll(void (IMEDelegate::*notification)(IMEKeyboardNotificationInfo&),
                   IMEKeyboardNotificationInfo& info);

    std::vector<IMEDelegate*> delegates_; // not owned
    IMEDelegate* attached_ = nullptr;
};

} // namespace ember
