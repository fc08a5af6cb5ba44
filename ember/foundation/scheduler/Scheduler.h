#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/scheduler/Timer.h"

#include <climits>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ember {

struct UpdateEntry;
struct TimerHashEntry;

// Runs per-frame callbacks in priority order, member-function timers grouped
// by target, and functions handed over from other threads. Targets are keys
// only: nothing is retained, so a target must unschedule itself before it dies.
// Main thread only, except performFunctionInMainLoop.
//
// Changes during a pass:
// - Per-frame entries are never unlinked during a pass (removal only marks
//   them and the pass frees them at its end), so the walk reads each entry's
//   next link after its callback returns. One rule follows for entries added
//   during a pass: an entry that lands after the current position runs in this
//   same pass, one that lands before it waits for the next. Reading the link
//   before the call would instead skip an entry inserted right behind the
//   current one while running one inserted further on, depending only on where
//   the neighbours happen to be.
// - Timers are removed at once; the running one is kept alive until its turn
//   ends and the loop index is corrected so the next timer is not skipped.
//   Targets and timers added during a pass are reached in the same pass (where
//   their first update only arms them).
class Scheduler : public Ref {
public:
    // The action manager's priority: steps before every other per-frame update.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return timeScale_; }
    // Factor applied to every delta; 1 after construction. NaN or infinity
    // is refused with a line in the log and the factor kept.
    void setTimeScale(float timeScale);

    // Per-frame updates. Lower priorities run first; equal priorities in
    // registration order. One entry per target: registering again only changes
    // the paused state, unless the priority differs and no pass is running, in
    // which case the entry is replaced.
    template <class T> void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                          bool paused);
    // Immediate outside a pass; during a pass the entry stops running at once
    // and is freed at the pass's end.
    void unscheduleUpdate(void* target);

    // Timers. interval and delay in seconds; repeat r fires r + 1 times, or
    // REPEAT_FOREVER. paused applies only when the target has no timers yet.
    // Scheduling a selector the target already has changes only its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void scheduleForever(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    // Removes this very timer of the target (found by identity); nothing if it
    // is no longer scheduled. Timers call it to cancel themselves.
    void unscheduleTimer(void* target, Timer* timer);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    // Timers and the per-frame update of one target; a null target does nothing.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, and the per-frame updates with priority >= minPriority.
    void unscheduleAllWithMinPriority(int minPriority);

    // Applies to both the target's timers and its per-frame update.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // One pass: per-frame updates, then timers, then queued functions. delta in
    // seconds, before the time scale.
    void update(float delta);

    // Any thread. The function runs on the main thread at the end of the next
    // update; functions it queues run at the pass after.
    void performFunctionInMainLoop(const std::function<void()>& function);

private:
    struct UpdateList {
        UpdateEntry* head = nullptr;
        UpdateEntry* tail = nullptr;
    };

    UpdateList& listFor(int priority);
    void priorityIn(UpdateList& list, const std::function<void(float)>& callback, void* target, int priority,
                    bool paused);
    void appendIn(UpdateList& list, const std::function<void(float)>& callback, void* target, bool paused);
    void insertUpdate(UpdateList& list, UpdateEntry* before, UpdateEntry* entry);
    void removeUpdateFromHash(UpdateEntry* entry);
    void unscheduleUpdatesOf(UpdateList& list, int minPriority);
    void runUpdates(UpdateList& list, float dt);
    void removePendingUpdates(UpdateList& list);

    TimerHashEntry* findTimerEntry(void* target) const;
    void removeTimerAt(TimerHashEntry* entry, size_t index);
    void removeHashElement(TimerHashEntry* entry);
    void runTimers(float dt);
    void drainMainLoopQueue();

    float timeScale_ = 1.0f;
    UpdateList negativeUpdates_;
    UpdateList zeroUpdates_;
    UpdateList positiveUpdates_;
    std::unordered_map<void*, UpdateEntry*> updateIndex_; // owns the entries

    // Lookup by target; timerHead_/timerTail_ chain the same entries in
    // insertion order, the order timers run in.
    std::unordered_map<void*, TimerHashEntry*> timerTable_;
    TimerHashEntry* timerHead_ = nullptr;
    TimerHashEntry* timerTail_ = nullptr;
    TimerHashEntry* runningTimerEntry_ = nullptr;
    bool runningEntryEmptied_ = false;
    bool inUpdatePass_ = false;

    std::vector<std::function<void()>> mainLoopQueue_; // guarded by queueMutex_
    mutable std::mutex queueMutex_;
};

} // namespace ember
