/*
 * Tests for the host shell's run loop, touch tracking, URL opening and alert display, each
 * checking observable records or call order rather than internals. The run loop tests drive
 * `runOnce` by hand and record what each pass fires, including display-link frame intervals, links
 * that change the link list mid-pass, and tasks posted from other threads. A recording receiver
 * captures what `TouchTracker` turns raw pointer events into. The URL and message-box tests first
 * call `ProcessState::resetAll` so that the global `opened()` and `shown()` records start empty.
 */
#include "host/app/Alerts.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/app/Touches.h"
#include "host/app/UrlOpener.h"
#include "ember/platform/ios/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One pass must fire the sources in a fixed order, whatever order they were registered in.
TEST(RunLoopTest, APassRunsInputTimersTasksLayoutThenLinks) {
    host::RunLoop loop;
    std::vector<std::string> order;
    loop.addDisplayLink([&] { order.push_back("link"); }, 1);
    loop.setNeedsLayout([&] { order.push_back("layout"); });
    loop.post([&] { order.push_back("task"); });
    // A timer with a zero first argument is due on the very first pass.
    loop.addTimer(0, [&] { order.push_back("timer"); });
    loop.setInputSource([&] { order.push_back("input"); });
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "timer", "task", "layout", "link"}));

    order.clear();
    loop.runOnce();
    // Layout, timers and tasks run once; input and links every pass.
    EXPECT_EQ(order, (std::vector<std::string>{"input", "link"}));
}

TEST(RunLoopTest, FrameIntervalCountsRefreshesAndIsNeverBelowOne) {
    struct Case {
        int interval;
        int firesIn12;
    };
    // Worked numbers: interval 2 fires on every second refresh, so 12 passes give 6, and interval
    // 3 gives 4; intervals 0 and -5 behave as 1 and fire all 12 times.
    for (const Case c : {Case{1, 12}, Case{2, 6}, Case{3, 4}, Case{0, 12}, Case{-5, 12}}) {
        SCOPED_TRACE(c.interval);
        host::RunLoop loop;
        int fires = 0;
        host::DisplayLink* link = loop.addDisplayLink([&] { ++fires; }, c.interval);
        // The stored interval is never below 1, even when a zero or negative one was requested.
        EXPECT_GE(link->getFrameInterval(), 1);
        for (int i = 0; i < 12; ++i)
            loop.runOnce();
        EXPECT_EQ(fires, c.firesIn12);
    }
}

TEST(RunLoopTest, ALinkMayInvalidateItselfAndAddAnotherFromItsCallback) {
    host::RunLoop loop;
    int first = 0;
    int second = 0;
    host::DisplayLink* self = nullptr;
    self = loop.addDisplayLink(
        [&] {
            ++first;
            // The link invalidates itself and registers a new link while the loop is still
            // iterating its links.
            self->invalidate();
            loop.addDisplayLink([&] { ++second; }, 1);
        },
        1);
    loop.runOnce();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0); // new links wait for the next pass
    // The invalidated link no longer counts as live, while the newly added one already does.
    EXPECT_EQ(loop.liveDisplayLinkCount(), 1);
    loop.runOnce();
    loop.runOnce();
    EXPECT_EQ(first, 1);
    // The new link fires once on each of the two later passes, and the invalidated one never fires
    // again.
    EXPECT_EQ(second, 2);
}

// Four threads each post 100 tasks, so one pass must run all 400; none may run during `post`
// itself.
TEST(RunLoopTest, TasksPostedFromOtherThreadsRunOnTheLoop) {
    host::RunLoop loop;
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                loop.post([&] { ++ran; });
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ran, 0);
    loop.runOnce();
    EXPECT_EQ(ran, 400);
}

// Each callback is recorded as "phase x,y" with the coordinates truncated to ints, plus the touch
// id, so tests can compare both call order and touch identity.
struct RecordingReceiver : host::TouchReceiver {
    std::vector<std::string> calls;
    std::vector<intptr_t> ids;
    void record(const char* phase, const host::Touch* touches, int count) {
        // A single pointer must always yield exactly one touch per callback.
        ASSERT_EQ(count, 1);
        calls.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(touches[0].x)) + "," +
                        std::to_string(static_cast<int>(touches[0].y)));
        ids.push_back(touches[0].id);
    }
    void touchesBegan(const host::Touch* t, int n) override { record("began", t, n); }
    void touchesMoved(const host::Touch* t, int n) override { record("moved", t, n); }
    void touchesEnded(const host::Touch* t, int n) override { record("ended", t, n); }
    void touchesCancelled(const host::Touch* t, int n) override { record("cancelled", t, n); }
};

// Only kind and coordinates are set; other event fields keep their defaults.
host::InputEvent pointer(host::InputEvent::Kind kind, float x, float y) {
    host::InputEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

TEST(TouchTrackerTest, OneButtonIsOneFingerAndEachPressANewTouch) {
    using K = host::InputEvent::Kind;
    RecordingReceiver receiver;
    host::TouchTracker tracker;
    tracker.setReceiver(&receiver);
    tracker.handle(pointer(K::Move, 1, 1)); // hovering is no touch
    tracker.handle(pointer(K::Down, 10, 20));
    tracker.handle(pointer(K::Move, 15, 25));
    tracker.handle(pointer(K::Up, 16, 26));
    tracker.handle(pointer(K::Up, 16, 26)); // a stray release is ignored
    tracker.handle(pointer(K::Down, 30, 40));
    tracker.handle(pointer(K::Cancel, 0, 0));
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"began 10,20", "moved 15,25", "ended 16,26",
                                                        "began 30,40", "cancelled 30,40"}));
    // A press and its release share one id, while a later press gets a new id.
    EXPECT_EQ(receiver.ids[0], receiver.ids[2]);
    EXPECT_NE(receiver.ids[0], receiver.ids[3]);
    EXPECT_FALSE(tracker.isPressed());
}

// A URL must start with a letter-led scheme followed by content, and must not contain spaces,
// control characters, semicolons or the non-ASCII bytes in the last case.
TEST(UrlOpenerTest, OnlyWellFormedUrlsAreOpenedAndNothingReachesAShell) {
    struct Case {
        const char* url;
        bool valid;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"itms-apps://itunes.example/app/id1", true},
        {"", false},
        {"example.org", false},
        {"https:", false},
        {"1http://x", false},
        {"https://example.org/a b", false},
        {"https://example.org/;rm -rf ~", false},
        {"https://example.org/\n", false},
        {"ht\ttp://x", false},
        {"https://ex\xc3\xa4mple.org", false},
    };
    host::ProcessState::resetAll();
    size_t opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(host::UrlOpener::open(c.url), c.valid);
        if (c.valid) ++opened;
        // Only valid URLs are recorded, so the count grows by exactly one per accepted case.
        EXPECT_EQ(host::UrlOpener::opened().size(), opened);
    }
}

TEST(MessageBoxTest, ShowsAnOkAlertAndReturnsAtOnce) {
    host::ProcessState::resetAll();
    ember::MessageBox("The bag is full", "Bag");
    // Null title and message are accepted and shown as empty strings.
    ember::MessageBox(nullptr, nullptr);
    ASSERT_EQ(host::Alerts::shown().size(), 2u);
    EXPECT_EQ(host::Alerts::shown()[0].title, "Bag");
    EXPECT_EQ(host::Alerts::shown()[0].message, "The bag is full");
    // Each message box gets a single "OK" button.
    EXPECT_EQ(host::Alerts::shown()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(host::Alerts::shown()[1].title, "");
}

} // namespace
