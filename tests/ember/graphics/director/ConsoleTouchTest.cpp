/*
 * Tests the touch command, which parses tap and swipe directives and schedules synthetic touches
 * that reach the attached view only when the scheduler next runs. SetUp attaches a
 * TouchRecordingView, and touchesOf runs one command, checks that nothing was touched yet, runs
 * the queue and returns what the view recorded. Every synthetic touch carries the console's own
 * touch id. Coordinates must be complete, finite floats separated by single spaces; any other form
 * gets a fixed refusal and queues nothing.
 */
#include "ember/graphics/director/Console.h"

#include "tests/ember/graphics/director/ConsoleFixture.h"

#include <cmath>

namespace ember::test {
namespace {

using Touch = TouchRecordingView::Touch;

class ConsoleTouchTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Attached after the base SetUp, so the view goes to the director that SetUp prepared.
        view_ = attachView();
    }

    // The touches a command produced once the main loop has run.
    std::vector<Touch> touchesOf(const std::string& line, std::string* reply = nullptr) {
        // Touches from earlier commands in the same test are cleared, so each call returns only
        // its own.
        view_->touches.clear();
        std::string text = run(line);
        if (reply) *reply = text;
        EXPECT_TRUE(view_->touches.empty()) << line << ": touched before the main loop";
        runMainLoopQueue();
        return view_->touches;
    }

    TouchRecordingView* view_ = nullptr;
};

TEST_F(ConsoleTouchTest, TapQueuesOneBeganAndOneEndedTouch) {
    std::string reply;
    std::vector<Touch> touches = touchesOf("touch tap 10 20", &reply);
    EXPECT_EQ(reply, "");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, 'b');
    EXPECT_EQ(touches[1].phase, 'e');
    for (const Touch& touch : touches) {
        EXPECT_EQ(touch.id, console_.getTouchId());
        EXPECT_EQ(touch.x, 10.0f);
        EXPECT_EQ(touch.y, 20.0f);
    }
}

TEST_F(ConsoleTouchTest, AcceptsOnlyCompleteFloats) {
    struct Case {
        const char* x;
        bool accepted;
    };
    // Signs, a leading or trailing point and an exponent are accepted. Hex, nan, inf, a value
    // overflowing float such as 1e999, a comma, leading whitespace, trailing junk and the empty
    // field are refused.
    const Case cases[] = {
        {"1.5", true},  {"-3", true},     {"+2", true},   {".5", true},   {"1e3", true},   {"7.", true},
        {"", false},    {"1x", false},    {"1e", false},  {"abc", false}, {"0x10", false}, {"nan", false},
        {"inf", false}, {"1e999", false}, {"1,5", false}, {"\t1", false},
    };
    for (const Case& c : cases) {
        std::string reply;
        std::vector<Touch> touches = touchesOf(std::string("touch tap ") + c.x + " 0", &reply);
        if (c.accepted) {
            EXPECT_EQ(reply, "") << c.x;
            ASSERT_EQ(touches.size(), 2u) << c.x;
            // std::stof parses the same text as the test's reference value, so accepted input must
            // survive unchanged.
            EXPECT_FLOAT_EQ(touches[0].x, std::stof(c.x)) << c.x;
        } else {
            EXPECT_EQ(reply, "touch: invalid arguments.\n") << c.x;
            EXPECT_TRUE(touches.empty()) << c.x;
        }
    }
}

TEST_F(ConsoleTouchTest, RefusesMalformedDirectives) {
    // Wrong argument counts, a non-number, an unknown or uppercase directive, and doubled or
    // trailing spaces are all refused.
    for (const char* line :
         {"touch", "touch tap", "touch tap 10", "touch tap 10 x", "touch tap  10 20", "touch tap 10 20 ",
          "touch tap 10 20 30", "touch swipe 1 2 3", "touch swipe 1 2 3 4 5", "touch swipe 1 2 3 z",
          "touch press 1 2", "touch TAP 1 2"}) {
        std::string reply;
        EXPECT_TRUE(touchesOf(line, &reply).empty()) << line;
        EXPECT_EQ(reply, "touch: invalid arguments.\n") << line;
    }
}

TEST_F(ConsoleTouchTest, SwipeMovesAlongTheStraightLine) {
    std::vector<Touch> touches = touchesOf("touch swipe 0 0 10 5");
    // From (0,0) to (10,5), the longer axis spans 10, giving 9 moves at x = 1 to 9, each with y
    // half its x, between the began touch and the ended touch.
    ASSERT_EQ(touches.size(), 11u); // began, 9 moves, ended
    EXPECT_EQ(touches.front().phase, 'b');
    EXPECT_EQ(touches.front().x, 0.0f);
    EXPECT_EQ(touches.front().y, 0.0f);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(touches[i].phase, 'm');
        EXPECT_FLOAT_EQ(touches[i].x, static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(touches[i].y, i * 0.5f) << i;
    }
    EXPECT_EQ(touches.back().phase, 'e');
    EXPECT_EQ(touches.back().x, 10.0f);
    EXPECT_EQ(touches.back().y, 5.0f);
    for (const Touch& touch : touches)
        EXPECT_EQ(touch.id, console_.getTouchId());
}

TEST_F(ConsoleTouchTest, SwipeMoveCountFollowsTheLongerAxisUpToTheCap) {
    struct Case {
        const char* args;
        size_t moves;
    };
    // The counts match one fewer than the longer span rounded up: 40.5 gives 41 - 1 = 40, 1.5
    // gives 1, and both 0.5 and 1 give 0. Huge spans, including one wider than float range, stop
    // at kMaxSwipeSteps.
    const Case cases[] = {
        {"0 0 0.5 0", 0},
        {"0 0 1 1", 0},
        {"0 0 1.5 0", 1},
        {"100 100 90 97", 9},
        {"0 0 3 -40.5", 40},
        {"0 0 1000 0", 999},
        {"0 0 100000 -3", Console::kMaxSwipeSteps},
        {"-3e38 0 3e38 0", Console::kMaxSwipeSteps},
    };
    for (const Case& c : cases) {
        std::vector<Touch> touches = touchesOf(std::string("touch swipe ") + c.args);
        ASSERT_EQ(touches.size(), c.moves + 2) << c.args;
        const Touch& from = touches.front();
        const Touch& to = touches.back();
        // Every move lies between the ends on the straight line, in order.
        double previous = 0;
        for (size_t i = 1; i + 1 < touches.size(); ++i) {
            // t is measured along the longer axis, whose span is nonzero whenever there are moves,
            // so the division never meets zero.
            double t =
                std::fabs(to.x - from.x) >= std::fabs(to.y - from.y)
                    ? (static_cast<double>(touches[i].x) - from.x) / (static_cast<double>(to.x) - from.x)
                    : (static_cast<double>(touches[i].y) - from.y) / (static_cast<double>(to.y) - from.y);
            // Strictly rising and below 1, so moves come in order and never reach the end point.
            EXPECT_GT(t, previous) << c.args << " move " << i;
            EXPECT_LT(t, 1.0) << c.args << " move " << i;
            double expectedX = from.x + (static_cast<double>(to.x) - from.x) * t;
            double expectedY = from.y + (static_cast<double>(to.y) - from.y) * t;
            // The tolerance grows with magnitude, so coordinates near 3e38 are compared relatively
            // rather than absolutely.
            EXPECT_NEAR(touches[i].x, expectedX, 1e-3 * (1 + std::fabs(expectedX)))
                << c.args << " move " << i;
            EXPECT_NEAR(touches[i].y, expectedY, 1e-3 * (1 + std::fabs(expectedY)))
                << c.args << " move " << i;
            previous = t;
        }
    }
}

TEST_F(ConsoleTouchTest, QueuedTouchesWithoutAViewAreDropped) {
    // Retained so the view survives being detached, letting the test read its touches after
    // setOpenGLView(nullptr); the queued tap then finds no view.
    view_->retain();
    run("touch tap 1 2");
    director()->setOpenGLView(nullptr);
    runMainLoopQueue();
    EXPECT_TRUE(view_->touches.empty());
    // Balances the retain above.
    view_->release();
}

} // namespace
} // namespace ember::test
