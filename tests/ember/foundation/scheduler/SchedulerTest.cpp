/*
 * Exercises the Scheduler's three kinds of work: per-frame updates ordered by priority, timers
 * keyed by target and selector, and functions queued for the main loop. Each test builds a
 * Scheduler, registers targets that append to a shared string log, drives update() a set number of
 * times and compares the log. Hooks on the targets change the scheduler from inside a pass, which
 * covers re-entrant registration, removal and pausing. The first update after scheduling a timer
 * only arms it, so many tests spend one pass before they expect a firing.
 */
#include "ember/foundation/scheduler/Scheduler.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ember {
namespace {

using Log = std::vector<std::string>;

// A per-frame target that is not a Ref: scheduleUpdate only needs update(float).
struct Updater {
    // log may be null for helper targets such as the driver, which must run without appearing in
    // the expected order.
    Updater(std::string n, Log* l) : name(std::move(n)), log(l) {}
    void update(float dt) {
        lastDt = dt;
        if (log) log->push_back(name);
        if (hook) hook();
    }
    std::string name;
    Log* log;
    // -1 marks that update has not been called yet. Otherwise it holds the delta of the latest
    // pass.
    float lastDt = -1.0f;
    // Runs after logging, so changes it makes to the scheduler happen mid-pass, once this entry
    // has already been recorded.
    std::function<void()> hook;
};

// A timer target with two selectors that log "<name>.tick" and "<name>.tock".
class Gear : public Ref {
public:
    // Gear has update as well as tick and tock, so one object can be a per-frame target and a
    // timer target at once.
    Gear(std::string n, Log* l) : name(std::move(n)), log(l) {}
    void tick(float elapsed) {
        lastElapsed = elapsed;
        log->push_back(name + ".tick");
        if (onTick) onTick();
    }
    void tock(float) { log->push_back(name + ".tock"); }
    void update(float) { log->push_back(name + ".update"); }

    std::string name;
    Log* log;
    // Holds the elapsed time passed to the latest tick, or -1 before the first one.
    float lastElapsed = -1.0f;
    std::function<void()> onTick;
};

// These selectors are shared by every timer test here. A second selector on the same target shows
// that operations touch one timer or all of a target's timers.
const SEL_SCHEDULE TICK = schedule_selector(Gear::tick);
const SEL_SCHEDULE TOCK = schedule_selector(Gear::tock);

TEST(SchedulerTest, RunsPerFrameUpdatesByPriorityThenRegistrationOrder) {
    Scheduler scheduler;
    Log log;
    std::vector<std::unique_ptr<Updater>> updaters;
    // Equal priorities must keep their registration order ("-5a" before "-5b", "0a" before "0b"),
    // and INT_MIN must run first.
    const std::pair<const char*, int> registrations[] = {{"0a", 0}, {"3", 3},  {"-5a", -5}, {"min", INT_MIN},
                                                         {"1", 1},  {"0b", 0}, {"-5b", -5}};
    for (const auto& [name, priority] : registrations) {
        updaters.push_back(std::make_unique<Updater>(name, &log));
        scheduler.scheduleUpdate(updaters.back().get(), priority, false);
    }
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"min", "-5a", "-5b", "0a", "0b", "1", "3"}));
}

struct ReRegisterCase {
    const char* name;
    // Entries registered in this order before the change. target names the one that is registered
    // again.
    std::vector<std::pair<std::string, int>> registered;
    std::string target;
    int newPriority;
    bool paused;
    // When set, the re-registration is made from inside a pass by a driver running first at
    // INT_MIN.
    bool duringPass;
    Log expected; // the pass after the re-registration
};

TEST(SchedulerTest, ReRegisteringComparesWithTheEntrysOwnPriority) {
    const std::vector<std::pair<std::string, int>> ab = {{"a", 0}, {"b", 0}};
    // With x re-registered at INT_MIN it goes behind sys, the existing entry of that priority, and
    // ahead of y.
    const std::vector<std::pair<std::string, int>> lowHead = {{"sys", INT_MIN}, {"y", -10}, {"x", -5}};
    // a is re-registered with its own priority of -5 and must stay ahead of b. The comparison is
    // with a's priority, not the -10 at the list head.
    const std::vector<std::pair<std::string, int>> twoEqual = {{"y", -10}, {"a", -5}, {"b", -5}};
    // clang-format off
    const ReRegisterCase cases[] = {
        // name                                 registered who  new      paused in pass next pass
        {"0 to 0 keeps the place",              ab,        "a", 0,       false, false, {"a", "b"}},
        {"0 to 0 changes paused",               ab,        "a", 0,       true,  false, {"b"}},
        {"0 to 3 moves outside a pass",         ab,        "a", 3,       false, false, {"b", "a"}},
        {"0 to 3 in a pass keeps the priority", ab,        "a", 3,       false, true,  {"a", "b"}},
        {"0 to 3 in a pass changes paused",     ab,        "a", 3,       true,  true,  {"b"}},
        {"-5 to INT_MIN, the head's priority",  lowHead,   "x", INT_MIN, false, false, {"sys", "x", "y"}},
        {"own -5 behind a -10 head stays put",  twoEqual,  "a", -5,      false, false, {"y", "a", "b"}},
    };
    // clang-format on
    for (const ReRegisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Log log;
        std::vector<std::unique_ptr<Updater>> updaters;
        Updater* target = nullptr;
        for (const auto& [name, priority] : c.registered) {
            updaters.push_back(std::make_unique<Updater>(name, &log));
            scheduler.scheduleUpdate(updaters.back().get(), priority, false);
            if (name == c.target) target = updaters.back().get();
        }
        ASSERT_NE(target, nullptr);

        // The driver's null log keeps it out of the output. It is removed after its pass, so the
        // compared pass logs only the registered targets.
        if (c.duringPass) {
            Updater driver("driver", nullptr);
            driver.hook = [&] { scheduler.scheduleUpdate(target, c.newPriority, c.paused); };
            scheduler.scheduleUpdate(&driver, INT_MIN, false);
            scheduler.update(0.1f);
            scheduler.unscheduleUpdate(&driver);
        } else {
            scheduler.scheduleUpdate(target, c.newPriority, c.paused);
        }
        // The log is cleared so that only the pass after the re-registration is compared, not the
        // pass that made it.
        log.clear();
        scheduler.update(0.1f);
        EXPECT_EQ(log, c.expected);
    }
}

// The removal takes effect at once for entries later in the current pass, so b is skipped even
// though it is already in the list.
TEST(SchedulerTest, UnschedulingALaterEntryDuringAPassStopsIt) {
    Scheduler scheduler;
    Log log;
    Updater a("a", &log), b("b", &log);
    a.hook = [&] { scheduler.unscheduleUpdate(&b); };
    scheduler.scheduleUpdate(&a, 0, false);
    scheduler.scheduleUpdate(&b, 0, false);
    scheduler.update(0.1f);
    EXPECT_EQ(log, Log{"a"});

    // Freed at the end of the pass: registering again appends it anew.
    a.hook = nullptr;
    // At -1 the new entry of b runs before a's 0, so b is no longer held at its old place.
    scheduler.scheduleUpdate(&b, -1, false);
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"b", "a"}));
}

// Removing b and registering it again in the same hook leaves b running in that pass and the next.
// The re-registration cancels the removal instead of being lost with it.
TEST(SchedulerTest, ReRegisteringDuringThePassCancelsAPendingRemoval) {
    Scheduler scheduler;
    Log log;
    Updater a("a", &log), b("b", &log);
    a.hook = [&] {
        scheduler.unscheduleUpdate(&b);
        scheduler.scheduleUpdate(&b, 0, false);
    };
    scheduler.scheduleUpdate(&a, 0, false);
    scheduler.scheduleUpdate(&b, 0, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"a", "b", "a", "b"}));
}

struct AddedCase {
    const char* name;
    // The first registered target's hook schedules "n" at addedPriority during the first pass.
    std::vector<std::pair<std::string, int>> registered; // the first adds "n"
    int addedPriority;
    Log firstPass;
};

// An entry added mid-pass runs in that pass only if its priority puts it after the entry now
// running. At -1, behind a 0 entry, it would land ahead of the current entry and is not run.
TEST(SchedulerTest, AnEntryAddedDuringAPassRunsIfItLandsAfterTheCurrentOne) {
    const AddedCase cases[] = {
        {"appended behind the tail", {{"a", 0}}, 0, {"a", "n"}},
        {"inserted right behind the current entry", {{"a", -5}, {"b", -1}}, -3, {"a", "n", "b"}},
        {"in a later list", {{"a", -1}}, 5, {"a", "n"}},
        {"ahead of the current entry", {{"a", 0}}, -1, {"a"}},
    };
    for (const AddedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Log log;
        std::vector<std::unique_ptr<Updater>> updaters;
        for (const auto& [name, priority] : c.registered) {
            updaters.push_back(std::make_unique<Updater>(name, &log));
            scheduler.scheduleUpdate(updaters.back().get(), priority, false);
        }
        Updater added("n", &log);
        updaters.front()->hook = [&] { scheduler.scheduleUpdate(&added, c.addedPriority, false); };
        scheduler.update(0.1f);
        EXPECT_EQ(log, c.firstPass);
    }
}

TEST(SchedulerTest, PausingATargetStopsItsUpdateAndItsTimers) {
    Scheduler scheduler;
    Log log;
    Gear gear("g", &log);
    scheduler.scheduleUpdate(&gear, 0, false);
    scheduler.schedule(TICK, &gear, 1.0f, false);
    // This pass arms the timer without firing it, so only the update is logged.
    scheduler.update(1.0f); // arms the timer
    EXPECT_EQ(log, Log{"g.update"});

    scheduler.pauseTarget(&gear);
    EXPECT_TRUE(scheduler.isTargetPaused(&gear));
    log.clear();
    // Neither paused pass logs anything, and neither advances the timer's clock.
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_TRUE(log.empty());

    // Paused passes do not advance the clock: one interval after arming.
    scheduler.resumeTarget(&gear);
    EXPECT_FALSE(scheduler.isTargetPaused(&gear));
    // One more second after resuming reaches the 1.0 interval. The tick gets 1.0, not the 3
    // seconds of wall passes.
    scheduler.update(1.0f);
    EXPECT_EQ(log, (Log{"g.update", "g.tick"}));
    EXPECT_FLOAT_EQ(gear.lastElapsed, 1.0f);
}

TEST(SchedulerTest, ThePausedArgumentOfScheduleAppliesOnlyToANewTarget) {
    Scheduler scheduler;
    Log log;
    Gear gear("g", &log);
    // The second call, with paused false, finds the target already known and leaves it paused. Its
    // zero-interval timers would otherwise fire in passes 2 and 3.
    scheduler.schedule(TICK, &gear, 0.0f, true);
    scheduler.schedule(TOCK, &gear, 0.0f, false);
    EXPECT_TRUE(scheduler.isTargetPaused(&gear));
    for (int i = 0; i < 3; ++i)
        scheduler.update(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST(SchedulerTest, ReSchedulingASelectorChangesOnlyItsInterval) {
    Scheduler scheduler;
    Log log;
    Gear gear("g", &log);
    // The timer starts with an interval of 1, repeat 0 and no delay.
    scheduler.schedule(TICK, &gear, 1.0f, 0, 0.0f, false);
    // Only the 0.5 interval of this call is applied. Its repeat, delay and paused arguments are
    // ignored for an existing timer.
    scheduler.schedule(TICK, &gear, 0.5f, REPEAT_FOREVER, 3.0f, true);
    EXPECT_FALSE(scheduler.isTargetPaused(&gear));
    for (int i = 0; i < 5; ++i)
        scheduler.update(0.5f);
    // One timer, still repeat 0 without delay, firing at the new interval.
    EXPECT_EQ(log, Log{"g.tick"});
    EXPECT_FLOAT_EQ(gear.lastElapsed, 0.5f);
    // After firing once, the repeat-0 timer is removed.
    EXPECT_FALSE(scheduler.isScheduled(TICK, &gear));
}

struct CallbackCase {
    const char* name;
    // Called once, from g's first tick, with the scheduler, g itself and the later target h.
    std::function<void(Scheduler&, Gear& self, Gear& later)> action; // in g.tick
    Log firstFiringPass;
    Log nextPass;
};

// Every case runs under the address sanitizer: the running timer and entry
// must survive whatever the callback removes.
TEST(SchedulerTest, TimerCallbacksMayRemoveTimersSafely) {
    // When g removes only its own tick, its tock and h still run in that pass. When it removes all
    // of g, tock is skipped. Removing h skips h's tick. unscheduleAll stops the rest of the pass.
    const CallbackCase cases[] = {
        {"its own timer",
         [](Scheduler& s, Gear& self, Gear&) { s.unschedule(TICK, &self); },
         {"g.tick", "g.tock", "h.tick"},
         {"g.tock", "h.tick"}},
        {"all of its target",
         [](Scheduler& s, Gear& self, Gear&) { s.unscheduleAllForTarget(&self); },
         {"g.tick", "h.tick"},
         {"h.tick"}},
        {"a later target",
         [](Scheduler& s, Gear&, Gear& later) { s.unscheduleAllForTarget(&later); },
         {"g.tick", "g.tock"},
         {"g.tick", "g.tock"}},
        {"everything", [](Scheduler& s, Gear&, Gear&) { s.unscheduleAll(); }, {"g.tick"}, {}},
        {"its own timer, then a new one in its place",
         [](Scheduler& s, Gear& self, Gear&) {
             // The TOCK scheduled here does not fire in the pass that added it. It first appears
             // in the next pass.
             s.unscheduleAllForTarget(&self);
             s.schedule(TOCK, &self, 0.0f, false);
         },
         {"g.tick", "h.tick"},
         {"g.tock", "h.tick"}},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Log log;
        Gear g("g", &log), h("h", &log);
        bool acted = false;
        // The acted flag makes the action run only on the first tick of g, even if g's tick
        // survives into later passes.
        g.onTick = [&] {
            if (acted) return;
            acted = true;
            c.action(scheduler, g, h);
        };
        scheduler.schedule(TICK, &g, 0.0f, false);
        scheduler.schedule(TOCK, &g, 0.0f, false);
        scheduler.schedule(TICK, &h, 0.0f, false);
        // The second pass fires every zero-interval timer, and the third shows what the action
        // left behind.
        scheduler.update(0.1f); // arms
        scheduler.update(0.1f);
        EXPECT_EQ(log, c.firstFiringPass);
        log.clear();
        scheduler.update(0.1f);
        EXPECT_EQ(log, c.nextPass);
    }
}

TEST(SchedulerTest, TimerTargetsRunInTheOrderTheyWereFirstScheduled) {
    Scheduler scheduler;
    Log log;
    std::vector<std::unique_ptr<Gear>> gears;
    Log expected;
    // (i*17)%40 visits every value from 0 to 39 once, since 17 and 40 share no factor. The names
    // are therefore scrambled against creation order, and the log must follow scheduling order,
    // not the names.
    for (int i = 0; i < 40; ++i) {
        gears.push_back(std::make_unique<Gear>(std::to_string((i * 17) % 40), &log));
        scheduler.schedule(TICK, gears.back().get(), 0.0f, false);
        expected.push_back(gears.back()->name + ".tick");
    }
    // Leaving and coming back puts a target last.
    scheduler.unscheduleAllForTarget(gears[3].get());
    scheduler.schedule(TICK, gears[3].get(), 0.0f, false);
    // Gear 3 is removed from its slot in the expected order and appended at the end.
    expected.erase(expected.begin() + 3);
    expected.push_back(gears[3]->name + ".tick");

    scheduler.update(0.1f); // arms
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, expected);
}

// Log: pass 1 arms g, pass 2 fires g, which schedules h, and pass 3 fires both. h was armed in
// pass 2 rather than spending pass 3 on arming.
TEST(SchedulerTest, ATargetScheduledDuringTheTimerPassIsArmedInThatPass) {
    Scheduler scheduler;
    Log log;
    Gear g("g", &log), h("h", &log);
    g.onTick = [&] { scheduler.schedule(TICK, &h, 0.0f, false); };
    scheduler.schedule(TICK, &g, 0.0f, false);
    scheduler.update(0.1f);
    scheduler.update(0.1f); // g fires and adds h, which is armed now
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"g.tick", "g.tick", "h.tick"}));
}

// A scale that is no number is refused, with a line in the log: it would
// make every delta one, so that no timer fired again and no action ended.
TEST(SchedulerTest, TimeScaleScalesTheDeltaOfUpdatesAndTimers) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Each case ends at 0.5. The valid scale is kept, and every NaN or infinity that follows is
    // refused with one log line.
    const struct {
        const char* name;
        std::vector<float> scales; // set in turn
        size_t lines;              // said in the log
    } cases[] = {
        {"0.5", {0.5f}, 0},
        {"0.5, then NaN", {0.5f, kNaN}, 1},
        {"0.5, then infinity", {0.5f, kInf}, 1},
        {"0.5, then minus infinity", {0.5f, -kInf}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        Log log;
        Gear gear("g", &log);
        Updater updater("u", nullptr);
        // The lines logged while the lambda runs are collected and returned.
        const std::vector<std::string> said = test::captureLog([&] {
            for (float scale : c.scales)
                scheduler.setTimeScale(scale);
        });
        EXPECT_EQ(said.size(), c.lines);
        EXPECT_EQ(scheduler.getTimeScale(), 0.5f);

        scheduler.scheduleUpdate(&updater, 0, false);
        scheduler.schedule(TICK, &gear, 0.0f, false);
        // The first pass arms the timer. In the second pass 0.2 times 0.5 reaches both the update
        // and the timer as 0.1.
        scheduler.update(0.2f);
        scheduler.update(0.2f);
        EXPECT_FLOAT_EQ(updater.lastDt, 0.1f);
        EXPECT_FLOAT_EQ(gear.lastElapsed, 0.1f);
    }
}

// Updates with a priority of at least minPriority are removed, and lower ones are kept. At -5, neg
// goes and sys stays, and at 4 all four updates remain. The timer is removed in every case.
TEST(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates) {
    const struct {
        int minPriority;
        Log remaining;
    } cases[] = {
        {INT_MIN, {}},
        {-5, {"sys"}},
        {-4, {"sys", "neg"}},
        {0, {"sys", "neg"}},
        {3, {"sys", "neg", "zero"}},
        {4, {"sys", "neg", "zero", "pos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minPriority);
        Scheduler scheduler;
        Log log;
        Updater sys("sys", &log), neg("neg", &log), zero("zero", &log), pos("pos", &log);
        Gear gear("g", &log);
        scheduler.scheduleUpdate(&sys, Scheduler::PRIORITY_SYSTEM, false);
        scheduler.scheduleUpdate(&neg, -5, false);
        scheduler.scheduleUpdate(&zero, 0, false);
        scheduler.scheduleUpdate(&pos, 3, false);
        scheduler.schedule(TICK, &gear, 0.0f, false);
        scheduler.update(0.1f);

        scheduler.unscheduleAllWithMinPriority(c.minPriority);
        log.clear();
        scheduler.update(0.1f);
        EXPECT_EQ(log, c.remaining); // the timer is gone in every case
    }
}

TEST(SchedulerTest, OperationsOnUnknownTargetsDoNothing) {
    Scheduler scheduler;
    Log log;
    Gear known("g", &log), unknown("x", &log);
    scheduler.schedule(TICK, &known, 0.0f, false);
    // TOCK was never scheduled on known, so removing it must not touch known's TICK.
    scheduler.unschedule(TOCK, &known);
    scheduler.unschedule(TICK, &unknown);
    scheduler.unschedule(TICK, nullptr);
    scheduler.unschedule(nullptr, &known);
    scheduler.unscheduleUpdate(&unknown);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.unscheduleAllForTarget(&unknown);
    scheduler.pauseTarget(&unknown);
    scheduler.resumeTarget(&unknown);
    EXPECT_FALSE(scheduler.isTargetPaused(&unknown));
    EXPECT_FALSE(scheduler.isScheduled(TICK, &unknown));
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    // Only known's timer ran, firing once after the arming pass, so none of the calls above
    // disturbed it or added anything.
    EXPECT_EQ(log, Log{"g.tick"});
}

TEST(SchedulerTest, QueuedFunctionsRunAfterUpdatesAndTimersInOrder) {
    Scheduler scheduler;
    Log log;
    Gear gear("g", &log);
    scheduler.scheduleUpdate(&gear, 0, false);
    scheduler.schedule(TICK, &gear, 0.0f, false);
    scheduler.update(0.1f);
    log.clear();
    // Queued functions run after the updates and timers of the pass, in the order they were
    // queued.
    scheduler.performFunctionInMainLoop([&] { log.push_back("f1"); });
    scheduler.performFunctionInMainLoop([&] {
        log.push_back("f2");
        // A function queued while the queue is running waits for the next pass rather than running
        // in this one.
        scheduler.performFunctionInMainLoop([&] { log.push_back("f3"); });
    });
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"g.update", "g.tick", "f1", "f2"}));
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (Log{"g.update", "g.tick", "f3"}));
}

// Four threads queue 2000 functions each while the main thread keeps calling update. The functions
// run inside update on the main thread, so seen needs no lock. Each thread's values must arrive
// once each and in order.
TEST(SchedulerTest, FunctionsQueuedFromOtherThreadsEachRunOnceInTheirOrder) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    Scheduler scheduler;
    std::vector<std::vector<int>> seen(THREADS); // touched on the main thread only
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                scheduler.performFunctionInMainLoop([&seen, t, i] { seen[t].push_back(i); });
            }
            finished.fetch_add(1);
        });
    }
    // Updating while the producers run shows that queueing and draining can overlap.
    while (finished.load() < THREADS)
        scheduler.update(0.016f);
    for (auto& thread : threads)
        thread.join();
    // After the joins, this last pass drains whatever was queued after the final update in the
    // loop.
    scheduler.update(0.016f);

    std::vector<int> expected(PER_THREAD);
    for (int i = 0; i < PER_THREAD; ++i)
        expected[i] = i;
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(seen[t], expected) << "thread " << t;
}

} // namespace
} // namespace ember
