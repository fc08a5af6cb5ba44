/*
 * Drives a single timer through a Scheduler and records in which update pass it fires and what
 * elapsed time it receives. The table covers interval, repeat count, initial delay and step size,
 * including zero intervals and huge deltas. A second test has a one-shot's callback schedule its
 * own selector again.
 */
#include "ember/foundation/scheduler/Timer.h"

#include "ember/foundation/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ember {
namespace {

// Records the pass number and the elapsed time of every firing.
class Clockwork : public Ref {
public:
    void tick(float elapsed) {
        // pass is set by the test loop before each update, so this records which pass fired.
        passes.push_back(pass);
        elapsed_.push_back(elapsed);
        if (onTick) onTick();
    }

    int pass = 0;
    std::vector<int> passes;
    std::vector<float> elapsed_;
    std::function<void()> onTick;
};

// firesAt lists pass numbers, elapsed lists the values received per firing, and scheduledAfter
// says whether the timer is still scheduled after the last update.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float step;
    int updates;
    std::vector<int> firesAt;
    std::vector<float> elapsed;
    bool scheduledAfter;
};

// Pass 1 only arms. At steps of 0.4 with interval 1, passes 2, 3 and 4 reach 0.4, 0.8 and 1.2, so
// the timer fires with 1.2 and the count starts again, giving passes 7 and 10. With a delay of 2
// at steps of 1.5, pass 3 reaches 3.0 and fires. The 1.0 beyond the delay carries into the
// interval, so pass 4 fires with 2.5. A huge step fires once per update, never catching up with
// several firings.
TEST(TimerTest, FiresOnTheExpectedUpdatesWithTheElapsedTime) {
    constexpr unsigned int EVER = REPEAT_FOREVER;
    // clang-format off
    const TimerCase cases[] = {
        // name                      interval repeat delay step  n  fires at      elapsed received  left
        {"forever at 0.4 s steps",       1.0f, EVER, 0.0f, 0.4f, 10, {4, 7, 10},   {1.2f, 1.2f, 1.2f}, true},
        {"delay, repeat 0",              0.0f, 0,    2.0f, 1.5f,  6, {3},          {3.0f},             false},
        {"delay excess carries over",    1.0f, 1,    2.0f, 1.5f,  6, {3, 4},       {3.0f, 2.5f},       false},
        {"repeat 2 fires three times",   1.0f, 2,    0.0f, 1.0f,  8, {2, 3, 4},    {1.0f, 1.0f, 1.0f}, false},
        {"zero interval: every update",  0.0f, EVER, 0.0f, 0.1f,  4, {2, 3, 4},    {0.1f, 0.1f, 0.1f}, true},
        {"huge delta: once per update",  1.0f, EVER, 0.0f, 100,   3, {2, 3},       {100, 100},         true},
        {"huge delta, repeat 1",         0.5f, 1,    0.0f, 100,   5, {2, 3},       {100, 100},         false},
        {"delay then forever",           1.0f, EVER, 2.0f, 1.0f,  6, {3, 4, 5, 6}, {2, 1, 1, 1},       true},
    };
    // clang-format on
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Clockwork target;
        // The arguments are the interval, the repeat count, the delay before the first firing, and
        // paused.
        scheduler.schedule(schedule_selector(Clockwork::tick), &target, c.interval, c.repeat, c.delay, false);
        for (target.pass = 1; target.pass <= c.updates; ++target.pass)
            scheduler.update(c.step);

        EXPECT_EQ(target.passes, c.firesAt);
        ASSERT_EQ(target.elapsed_.size(), c.elapsed.size());
        for (size_t i = 0; i < c.elapsed.size(); ++i) {
            // The tolerance absorbs float rounding in sums such as three steps of 0.4.
            EXPECT_NEAR(target.elapsed_[i], c.elapsed[i], 1e-4f) << "firing " << i;
        }
        EXPECT_EQ(scheduler.isScheduled(schedule_selector(Clockwork::tick), &target), c.scheduledAfter);
    }
}

// A one-shot whose callback schedules the same selector again must leave the
// new schedule in place when it cancels itself.
TEST(TimerTest, LastFiringKeepsTheScheduleItsCallbackMade) {
    // The second case removes the selector before scheduling it again, and the new schedule must
    // survive both ways.
    const struct {
        const char* name;
        bool unscheduleFirst;
    } cases[] = {{"re-schedule only", false}, {"unschedule, then re-schedule", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Clockwork target;
        const SEL_SCHEDULE tick = schedule_selector(Clockwork::tick);
        // Only the first firing acts. It schedules a fresh one-shot with a 1-second delay from
        // inside the old timer's last firing.
        target.onTick = [&] {
            if (target.passes.size() > 1) return;
            if (c.unscheduleFirst) scheduler.unschedule(tick, &target);
            scheduler.schedule(tick, &target, 0.0f, 0, 1.0f, false);
        };
        scheduler.schedule(tick, &target, 0.0f, 0, 1.0f, false);
        for (target.pass = 1; target.pass <= 2; ++target.pass)
            scheduler.update(1.0f);
        // The original fires in pass 2, after arming in pass 1 and accumulating 1.0.
        EXPECT_EQ(target.passes, std::vector<int>{2});
        EXPECT_TRUE(scheduler.isScheduled(tick, &target));

        for (; target.pass <= 5; ++target.pass)
            scheduler.update(1.0f);
        // The replacement fires once, in pass 3, and then removes itself.
        EXPECT_EQ(target.passes, (std::vector<int>{2, 3}));
        EXPECT_FALSE(scheduler.isScheduled(tick, &target));
    }
}

} // namespace
} // namespace ember
