/*
 * Checks how IMEDispatcher routes text and keyboard notifications to its delegates. Each
 * RecordingDelegate appends "<name>.<call>" entries to the fixture's trace, and each test compares
 * the trace with the calls it expects. The dispatcher is one shared object across tests, so the
 * tests rely on a delegate leaving it when destroyed; every delegate here is gone by the end of
 * its test.
 */
#include "ember/foundation/events/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

// Writes every call into a shared trace as "<name>.<call>".
class RecordingDelegate : public IMEDelegate {
public:
    RecordingDelegate(std::string name, std::vector<std::string>* trace)
        : name_(std::move(name)), trace_(trace) {}

    // Only length bytes are copied, so the text need not end in a zero byte.
    void insertText(const char* text, size_t length) override {
        trace_->push_back(name_ + ".insert:" + std::string(text, length));
    }
    void deleteBackward() override { trace_->push_back(name_ + ".delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { note("didHide", info); }

    // Run from the next keyboard notification, before recording it.
    std::function<void()> onNotification;

private:
    void note(const char* call, IMEKeyboardNotificationInfo& info) {
        if (onNotification) onNotification();
        // Records the height of the end rectangle, 240 for the fixture's info_.
        trace_->push_back(name_ + "." + call + ":" + std::to_string(static_cast<int>(info.end.size.height)));
    }

    std::string name_;
    std::vector<std::string>* trace_;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    IMEDispatcher* dispatcher() { return IMEDispatcher::sharedDispatcher(); }

    std::vector<std::string> trace_;
    // The second rectangle's height, 240, is what note records as the end height.
    IMEKeyboardNotificationInfo info_{Rect(0, 540, 960, 0), Rect(0, 300, 960, 240), 0.25f};
};

TEST_F(IMEDispatcherTest, TextGoesOnlyToTheAttachedDelegate) {
    RecordingDelegate a("a", &trace_);
    RecordingDelegate b("b", &trace_);
    dispatcher()->addDelegate(&a);
    dispatcher()->addDelegate(&b);

    // With nothing attached, text and deletes are dropped, not kept for a later attach.
    dispatcher()->dispatchInsertText("lost", 4); // nothing attached yet
    dispatcher()->dispatchDeleteBackward();
    EXPECT_FALSE(dispatcher()->isAnyDelegateAttachedWithIME());

    ASSERT_TRUE(dispatcher()->attachDelegateWithIME(&b));
    // Length 4 covers k, the two escaped bytes and y, so the trailing ! is not delivered.
    dispatcher()->dispatchInsertText("k\xc3\xa9y!", 4); // the length, not the zero byte, ends it
    // A null text and a zero length each deliver nothing: the trace holds just one insert.
    dispatcher()->dispatchInsertText(nullptr, 3);
    dispatcher()->dispatchInsertText("x", 0);
    dispatcher()->dispatchDeleteBackward();

    EXPECT_EQ(trace_, (std::vector<std::string>{"b.insert:k\xc3\xa9y", "b.delete"}));
}

TEST_F(IMEDispatcherTest, AttachingNeedsARegisteredDelegate) {
    RecordingDelegate a("a", &trace_);
    RecordingDelegate b("b", &trace_);
    // Attaching fails for a delegate never added and for null.
    EXPECT_FALSE(dispatcher()->attachDelegateWithIME(&a));
    EXPECT_FALSE(dispatcher()->attachDelegateWithIME(nullptr));

    dispatcher()->addDelegate(&a);
    EXPECT_TRUE(dispatcher()->attachDelegateWithIME(&a));
    // Detaching a delegate that is not the attached one fails and leaves the attachment in place.
    EXPECT_FALSE(dispatcher()->detachDelegateWithIME(&b));
    EXPECT_TRUE(dispatcher()->detachDelegateWithIME(&a));
    EXPECT_FALSE(dispatcher()->isAnyDelegateAttachedWithIME());
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateInOrder) {
    dispatcher()->dispatchKeyboardWillShow(info_); // no delegates: nothing happens

    RecordingDelegate a("a", &trace_);
    RecordingDelegate b("b", &trace_);
    dispatcher()->addDelegate(&b);
    dispatcher()->addDelegate(&a);
    // A repeated add is ignored, so notifications follow the first registration order, b before a.
    dispatcher()->addDelegate(&b); // once only

    dispatcher()->dispatchKeyboardWillShow(info_);
    dispatcher()->dispatchKeyboardDidShow(info_);
    dispatcher()->dispatchKeyboardWillHide(info_);
    dispatcher()->dispatchKeyboardDidHide(info_);

    EXPECT_EQ(trace_, (std::vector<std::string>{"b.willShow:240", "a.willShow:240", "b.didShow:240",
                                                "a.didShow:240", "b.willHide:240", "a.willHide:240",
                                                "b.didHide:240", "a.didHide:240"}));
}

TEST_F(IMEDispatcherTest, ADelegateRemovedDuringANotificationIsNotCalled) {
    RecordingDelegate a("a", &trace_);
    auto* b = new RecordingDelegate("b", &trace_);
    dispatcher()->addDelegate(&a);
    dispatcher()->addDelegate(b);
    // a runs first and deletes b mid-dispatch; capturing b by reference lets the lambda null the
    // test's pointer.
    a.onNotification = [&b] {
        delete b; // leaves the dispatcher by itself
        b = nullptr;
    };

    dispatcher()->dispatchKeyboardDidShow(info_);
    EXPECT_EQ(trace_, std::vector<std::string>{"a.didShow:240"});
}

TEST_F(IMEDispatcherTest, ADestroyedDelegateIsDetached) {
    {
        RecordingDelegate a("a", &trace_);
        dispatcher()->addDelegate(&a);
        dispatcher()->attachDelegateWithIME(&a);
    }
    // Destroying the attached delegate also ends the attachment, and later text and notifications
    // reach nobody.
    EXPECT_FALSE(dispatcher()->isAnyDelegateAttachedWithIME());
    dispatcher()->dispatchInsertText("x", 1);
    dispatcher()->dispatchKeyboardWillHide(info_);
    EXPECT_TRUE(trace_.empty());
}

} // namespace
} // namespace ember
