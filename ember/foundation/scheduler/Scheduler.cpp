/*
 * Drives per-frame callbacks and selector timers, keyed by an opaque target pointer. Per-frame
 * entries live in three doubly linked lists split by the sign of their priority, indexed by
 * updateIndex_. Timer entries form one list in insertion order, indexed by timerTable_, and each
 * holds retained Timer pointers. update() runs the negative, zero and positive lists, then the
 * timers, then frees deferred removals and drains the mutex-guarded main-loop queue. While
 * inUpdatePass_ or runningTimerEntry_ is set, removals are deferred or guarded with extra retains
 * and flags, so the loops walking these lists never reach a freed entry.
 */
#include "ember/foundation/scheduler/Scheduler.h"

#include "ember/foundation/debug/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace ember {

// One per-frame callback. It is linked into the list its priority selects and indexed by target,
// so each target has at most one.
struct UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr; // key only
    int priority = 0;
    bool paused = false;
    // Set during a pass instead of unlinking; removePendingUpdates frees the entry once every list
    // has run.
    bool removalPending = false;
};

// All timers of one target, plus the state runTimers needs to survive removals made from inside a
// firing timer.
struct TimerHashEntry {
    std::vector<Timer*> timers; // retained
    void* target = nullptr;     // key only
    // The index of the timer now firing. A removal at or before it decrements it, so the loop's
    // increment lands on the next unvisited timer.
    int runIndex = 0;
    Timer* runningTimer = nullptr;
    // The running timer was removed; an extra retain holds it until its turn ends.
    bool runningTimerKept = false;
    bool paused = false;
    TimerHashEntry* prev = nullptr; // insertion order
    TimerHashEntry* next = nullptr;
};

namespace {

// Initial reservations only; the vectors grow past them.
constexpr size_t TIMER_CAPACITY = 10;
constexpr size_t QUEUE_CAPACITY = 30;

// A timer in its last firing no longer counts as scheduled under its selector.
TimerTargetSelector* findSelectorTimer(const TimerHashEntry* entry, SEL_SCHEDULE selector,
                                       size_t* index = nullptr) {
    // A linear scan. The dynamic_cast skips timers of other kinds, and only the first match is
    // returned.
    for (size_t i = 0; i < entry->timers.size(); ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(entry->timers[i]);
        if (timer && timer->getSelector() == selector && !timer->isFinishing()) {
            if (index) *index = i;
            return timer;
        }
    }
    return nullptr;
}

} // namespace

Scheduler::Scheduler() {
    mainLoopQueue_.reserve(QUEUE_CAPACITY);
}

Scheduler::~Scheduler() {
    // Outside a pass every removal is immediate, so nothing is left deferred.
    inUpdatePass_ = false;
    runningTimerEntry_ = nullptr;
    unscheduleAll();
}

void Scheduler::setTimeScale(float timeScale) {
    // Every delta would become NaN or infinite: no timer would fire again
    // and no action would end.
    if (!std::isfinite(timeScale)) {
        log("Scheduler: refused a time scale of %g; it stays %g", static_cast<double>(timeScale),
            static_cast<double>(timeScale_));
        return;
    }
    // Zero and negative finite scales are accepted; update multiplies each delta by this value.
    timeScale_ = timeScale;
}

// ---- per-frame updates ----

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                                 bool paused) {
    // A target that is already scheduled is changed in place rather than given a second entry.
    auto found = updateIndex_.find(target);
    if (found != updateIndex_.end()) {
        UpdateEntry* entry = found->second;
        // Compared with the entry's own priority, so a change always takes
        // effect outside a pass; during a pass the lists must not be relinked.
        if (entry->priority == priority || inUpdatePass_) {
            // Clears a removal requested earlier in the same pass, so unscheduling and then
            // rescheduling inside one callback keeps the entry.
            entry->removalPending = false;
            entry->paused = paused;
            return;
        }
        // Outside a pass, the old entry is unlinked and freed at once, then re-created in the new
        // priority's list.
        unscheduleUpdate(target);
    }

    // Every entry in the zero list shares one priority, so appending keeps them in scheduling
    // order.
    if (priority == 0) {
        appendIn(zeroUpdates_, callback, target, paused);
    } else {
        priorityIn(listFor(priority), callback, target, priority, paused);
    }
}

// An entry's priority never changes while it is linked, so it names its list.
Scheduler::UpdateList& Scheduler::listFor(int priority) {
    if (priority < 0) return negativeUpdates_;
    return priority == 0 ? zeroUpdates_ : positiveUpdates_;
}

namespace {

UpdateEntry* newUpdateEntry(const std::function<void(float)>& callback, void* target, int priority,
                            bool paused) {
    // With nothrow new, an allocation failure is logged and the request dropped instead of
    // throwing.
    auto* entry = new (std::nothrow) UpdateEntry;
    if (!entry) {
        log("Scheduler: out of memory for a per-frame update");
        return nullptr;
    }
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    return entry;
}

} // namespace

void Scheduler::priorityIn(UpdateList& list, const std::function<void(float)>& callback, void* target,
                           int priority, bool paused) {
    UpdateEntry* entry = newUpdateEntry(callback, target, priority, paused);
    if (!entry) return;
    UpdateEntry* before = list.head;
    // Walks past entries of equal or lower priority, so the list stays ascending with ties in
    // scheduling order. For example, inserting 5 into 1, 5, 9 lands between the 5 and the 9.
    while (before && before->priority <= priority)
        before = before->next;
    insertUpdate(list, before, entry);
}

void Scheduler::appendIn(UpdateList& list, const std::function<void(float)>& callback, void* target,
                         bool paused) {
    if (UpdateEntry* entry = newUpdateEntry(callback, target, 0, paused)) insertUpdate(list, nullptr, entry);
}

// Links entry in front of before (at the tail when before is null) and indexes it.
void Scheduler::insertUpdate(UpdateList& list, UpdateEntry* before, UpdateEntry* entry) {
    entry->next = before;
    // A null before links the entry after the tail. A null prev means the entry is now the head.
    entry->prev = before ? before->prev : list.tail;
    if (entry->prev) {
        entry->prev->next = entry;
    } else {
        list.head = entry;
    }
    if (before) {
        before->prev = entry;
    } else {
        list.tail = entry;
    }
    // operator[] overwrites any earlier mapping for the same target.
    updateIndex_[entry->target] = entry;
}

void Scheduler::unscheduleUpdate(void* target) {
    auto found = updateIndex_.find(target);
    if (found == updateIndex_.end()) return;
    // During a pass, runUpdates may be walking this very list, so the entry is only flagged and is
    // freed at the end of the pass.
    if (inUpdatePass_) {
        found->second->removalPending = true;
    } else {
        removeUpdateFromHash(found->second);
    }
}

void Scheduler::removeUpdateFromHash(UpdateEntry* entry) {
    // The list is recovered from the entry's own priority, which never changes while the entry is
    // linked.
    UpdateList& list = listFor(entry->priority);
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        list.head = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        list.tail = entry->prev;
    }
    // Erased by key before the delete, since the key is read from the entry.
    updateIndex_.erase(entry->target);
    delete entry;
}

// ---- timers ----

TimerHashEntry* Scheduler::findTimerEntry(void* target) const {
    auto found = timerTable_.find(target);
    return found == timerTable_.end() ? nullptr : found->second;
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    // A null selector or target is ignored without logging.
    if (!selector || !target) return;

    TimerHashEntry* entry = findTimerEntry(target);
    if (!entry) {
        // The first timer for this target appends a new entry at the tail, so targets run in the
        // order they first got a timer.
        entry = new (std::nothrow) TimerHashEntry;
        if (!entry) {
            log("Scheduler: out of memory for a timer");
            return;
        }
        entry->target = target;
        // The paused flag is taken only when the entry is created; later calls for an existing
        // target leave it as it is.
        entry->paused = paused;
        entry->timers.reserve(TIMER_CAPACITY);
        entry->prev = timerTail_;
        if (timerTail_) {
            timerTail_->next = entry;
        } else {
            timerHead_ = entry;
        }
        timerTail_ = entry;
        timerTable_[target] = entry;
    } else if (TimerTargetSelector* existing = findSelectorTimer(entry, selector)) {
        // Rescheduling an active selector only changes its interval; repeat, delay and paused are
        // ignored.
        existing->setInterval(interval);
        return;
    }

    auto* timer = new (std::nothrow) TimerTargetSelector;
    if (!timer) {
        log("Scheduler: out of memory for a timer");
        // Drops an entry left empty by this failure, unless runTimers is iterating it, since
        // freeing that entry would break the loop.
        if (entry->timers.empty() && entry != runningTimerEntry_) removeHashElement(entry);
        return;
    }
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    entry->timers.push_back(timer); // takes the creator's reference
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

// Identical to the other two-argument schedule: repeats forever with no delay.
void Scheduler::scheduleForever(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!selector || !target) return;
    TimerHashEntry* entry = findTimerEntry(target);
    if (!entry) return;
    size_t index = 0;
    // Only the first non-finishing timer with this selector is removed.
    if (findSelectorTimer(entry, selector, &index)) removeTimerAt(entry, index);
}

void Scheduler::unscheduleTimer(void* target, Timer* timer) {
    if (!timer) return;
    TimerHashEntry* entry = findTimerEntry(target);
    if (!entry) return;
    // Matched by pointer identity.
    auto found = std::find(entry->timers.begin(), entry->timers.end(), timer);
    if (found != entry->timers.end()) removeTimerAt(entry, found - entry->timers.begin());
}

void Scheduler::removeTimerAt(TimerHashEntry* entry, size_t index) {
    Timer* timer = entry->timers[index];
    // This removes the timer whose update() is still on the stack, so an extra retain keeps it
    // alive until runTimers releases it after update returns.
    if (timer == entry->runningTimer && !entry->runningTimerKept) {
        timer->retain();
        entry->runningTimerKept = true;
    }
    entry->timers.erase(entry->timers.begin() + static_cast<std::ptrdiff_t>(index));
    // Drops the reference the vector held.
    timer->release();
    // For example, with runIndex 2, removing index 1 makes it 1, so the loop's increment visits
    // the timer that slid into index 2. Removing the running timer itself also decrements.
    if (static_cast<int>(index) <= entry->runIndex) --entry->runIndex;

    if (entry->timers.empty()) {
        // The entry runTimers is iterating must stay allocated; the flag lets runTimers free it
        // after the entry's turn if it is still empty.
        if (entry == runningTimerEntry_) {
            runningEntryEmptied_ = true;
        } else {
            removeHashElement(entry);
        }
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    if (!selector || !target) return false;
    const TimerHashEntry* entry = findTimerEntry(target);
    return entry && findSelectorTimer(entry, selector);
}

void Scheduler::removeHashElement(TimerHashEntry* entry) {
    // Releases whatever references remain. The callers erase or clear first, so no timer is
    // released twice.
    for (Timer* timer : entry->timers)
        timer->release();
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        timerHead_ = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        timerTail_ = entry->prev;
    }
    timerTable_.erase(entry->target);
    delete entry;
}

// ---- whole-target and whole-scheduler operations ----

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    if (TimerHashEntry* entry = findTimerEntry(target)) {
        Timer* running = entry->runningTimer;
        // As in removeTimerAt, the running timer gets an extra retain before the blanket release,
        // so its update() can still return.
        if (running && !entry->runningTimerKept &&
            std::find(entry->timers.begin(), entry->timers.end(), running) != entry->timers.end()) {
            running->retain();
            entry->runningTimerKept = true;
        }
        for (Timer* timer : entry->timers)
            timer->release();
        entry->timers.clear();
        // As if each were removed one by one: timers scheduled from here on
        // start at index 0 and still run in this turn.
        entry->runIndex = -1;
        if (entry == runningTimerEntry_) {
            runningEntryEmptied_ = true;
        } else {
            removeHashElement(entry);
        }
    }
    // Also removes the target's per-frame update, deferred when inside a pass.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // next is read first because unscheduleAllForTarget may free the current entry. Timer entries
    // carry no priority, so every target's timers go regardless of minPriority.
    for (TimerHashEntry* entry = timerHead_; entry;) {
        TimerHashEntry* next = entry->next;
        unscheduleAllForTarget(entry->target);
        entry = next;
    }
    // A list is visited only if it can hold priorities at or above minPriority. For example,
    // minPriority 1 skips the negative and zero lists.
    if (minPriority < 0) unscheduleUpdatesOf(negativeUpdates_, minPriority);
    if (minPriority <= 0) unscheduleUpdatesOf(zeroUpdates_, minPriority);
    unscheduleUpdatesOf(positiveUpdates_, minPriority);
}

void Scheduler::unscheduleUpdatesOf(UpdateList& list, int minPriority) {
    for (UpdateEntry* entry = list.head; entry;) {
        UpdateEntry* next = entry->next;
        // unscheduleUpdate may free the entry outside a pass, which is why next was saved first.
        if (entry->priority >= minPriority) unscheduleUpdate(entry->target);
        entry = next;
    }
}

void Scheduler::pauseTarget(void* target) {
    // Pauses both the target's timers and its per-frame update. A target with neither is not
    // recorded, so pausing before scheduling has no effect.
    if (TimerHashEntry* entry = findTimerEntry(target)) entry->paused = true;
    auto found = updateIndex_.find(target);
    if (found != updateIndex_.end()) found->second->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (TimerHashEntry* entry = findTimerEntry(target)) entry->paused = false;
    auto found = updateIndex_.find(target);
    if (found != updateIndex_.end()) found->second->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    // When the target has timers, their entry's flag decides, even if the per-frame entry's flag
    // differs.
    if (const TimerHashEntry* entry = findTimerEntry(target)) return entry->paused;
    auto found = updateIndex_.find(target);
    return found != updateIndex_.end() && found->second->paused;
}

// ---- the pass ----

void Scheduler::update(float delta) {
    inUpdatePass_ = true;
    // Skips the multiply at a scale of exactly 1.
    const float dt = timeScale_ == 1.0f ? delta : delta * timeScale_;

    runUpdates(negativeUpdates_, dt);
    runUpdates(zeroUpdates_, dt);
    runUpdates(positiveUpdates_, dt);

    runTimers(dt);

    // Deferred removals are freed only after every list and every timer has run, because any
    // callback may unschedule entries in lists still to be walked.
    removePendingUpdates(negativeUpdates_);
    removePendingUpdates(zeroUpdates_);
    removePendingUpdates(positiveUpdates_);

    inUpdatePass_ = false;
    // Cleared before draining, so functions run from the queue see the scheduler outside a pass
    // and their removals take effect at once.
    runningTimerEntry_ = nullptr;

    drainMainLoopQueue();
}

void Scheduler::runUpdates(UpdateList& list, float dt) {
    // Entries stay linked for the whole pass, so the next link is read after
    // the call and sees entries inserted behind the current one.
    for (UpdateEntry* entry = list.head; entry; entry = entry->next) {
        // Paused and removal-flagged entries stay linked but are skipped.
        if (!entry->paused && !entry->removalPending) entry->callback(dt);
    }
}

void Scheduler::removePendingUpdates(UpdateList& list) {
    for (UpdateEntry* entry = list.head; entry;) {
        UpdateEntry* next = entry->next;
        if (entry->removalPending) removeUpdateFromHash(entry);
        entry = next;
    }
}

void Scheduler::runTimers(float dt) {
    for (TimerHashEntry* entry = timerHead_; entry;) {
        // Marks the entry so removals made by its own timers do not free it mid-loop.
        runningTimerEntry_ = entry;
        runningEntryEmptied_ = false;
        if (!entry->paused) {
            // runIndex lives in the entry so removeTimerAt can adjust it. size() is re-read on
            // every step, so timers appended during the turn still run.
            for (entry->runIndex = 0; entry->runIndex < static_cast<int>(entry->timers.size());
                 ++entry->runIndex) {
                Timer* timer = entry->timers[static_cast<size_t>(entry->runIndex)];
                entry->runningTimer = timer;
                entry->runningTimerKept = false;
                timer->update(dt);
                // Set when the timer was removed during its own update; the extra retain is
                // dropped now, which may destroy the timer.
                if (entry->runningTimerKept) {
                    entry->runningTimerKept = false;
                    timer->release();
                }
                entry->runningTimer = nullptr;
            }
        }
        // The running entry is never freed by its own timers, so its link is
        // valid here and sees targets added during its turn.
        TimerHashEntry* next = entry->next;
        runningTimerEntry_ = nullptr;
        // Freed only if a removal emptied it during the turn and it is still empty; timers added
        // after that keep it.
        if (runningEntryEmptied_ && entry->timers.empty()) removeHashElement(entry);
        runningEntryEmptied_ = false;
        entry = next;
    }
}

void Scheduler::performFunctionInMainLoop(const std::function<void()>& function) {
    // May be called from any thread; the function runs at the end of the next update, on the
    // thread that calls update.
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainLoopQueue_.push_back(function);
}

void Scheduler::drainMainLoopQueue() {
    std::vector<std::function<void()>> pending;
    {
        // Checked under the lock: other threads append at any time.
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (mainLoopQueue_.empty()) return;
        // The swap takes the whole queue at once and leaves mainLoopQueue_ empty for new arrivals.
        pending.swap(mainLoopQueue_);
    }
    // Outside the lock, so a function may queue more (they run next pass).
    for (auto& function : pending) {
        // Empty function objects are skipped rather than raising std::bad_function_call.
        if (function) function();
    }
}

} // namespace ember
