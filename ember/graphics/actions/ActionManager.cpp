#include "ember/graphics/actions/ActionManager.h"

#include "ember/graphics/actions/Action.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/nodes/Node.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace ember {

struct ActionManager::TargetEntry {
    std::vector<Action*> actions; // retained
    Node* target = nullptr;       // retained while the entry exists
    size_t slot = 0;              // index in targets_
    // Signed: removing the first action during its own step moves it to -1.
    ptrdiff_t actionIndex = 0;
    Action* currentAction = nullptr;
    // The current action left the array during its own step and holds an
    // extra reference until the step returns.
    bool currentActionSalvaged = false;
    bool paused = false;
};

namespace {

ptrdiff_t indexOf(const std::vector<Action*>& actions, const Action* action) {
    auto it = std::find(actions.begin(), actions.end(), action);
    return it == actions.end() ? -1 : it - actions.begin();
}

// Last to first, as the array would release them.
void releaseAll(std::vector<Action*>& actions) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        (*it)->release();
    actions.clear();
}

} // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    walking_ = true;
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i]) removeAllActionsFromTarget(targets_[i]->target);
    }
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const {
    auto it = entryByTarget_.find(target);
    return it == entryByTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager: refused to add a null %s", action ? "target" : "action");
        return;
    }
    // The same object running twice would be stepped twice per frame and
    // outlive its removal from the other entry.
    if (TargetEntry* holder = findEntry(action->getOriginalTarget())) {
        if (indexOf(holder->actions, action) >= 0) {
            log("ActionManager: refused to add an action that is already running");
            return;
        }
    }

    TargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = new (std::nothrow) TargetEntry();
        if (!entry) {
            log("ActionManager: out of memory for a new target");
            return;
        }
        entry->paused = paused;
        target->retain();
        entry->target = target;
        entry->slot = targets_.size();
        targets_.push_back(entry);
        entryByTarget_.emplace(target, entry);
    }
    if (entry->actions.capacity() == 0) entry->actions.reserve(4);
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;

    if (entry->currentAction && !entry->currentActionSalvaged &&
        indexOf(entry->actions, entry->currentAction) >= 0) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    // Settle the entry before releasing anything: releases may call back in.
    std::vector<Action*> removed;
    removed.swap(entry->actions);
    if (entry == currentTarget_) {
        currentTargetSalvaged_ = true;
    } else {
        deleteEntry(entry);
    }
    releaseAll(removed);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry) return;
    ptrdiff_t index = indexOf(entry->actions, action);
    if (index >= 0) removeActionAtIndex(static_cast<size_t>(index), entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (tag == Action::INVALID_TAG) {
        log("ActionManager: no action can be removed by the invalid tag");
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::INVALID_TAG) return nullptr;
    TargetEntry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (Action* action : entry->actions) {
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    return entry ? entry->actions.size() : 0;
}

void ActionManager::removeActionAtIndex(size_t index, TargetEntry* entry) {
    Action* action = entry->actions[index];
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        action->retain();
        entry->currentActionSalvaged = true;
    }
    entry->actions.erase(entry->actions.begin() + static_cast<ptrdiff_t>(index));
    // Keeps the stepping loop from skipping the action that moved into place.
    if (entry->actionIndex >= static_cast<ptrdiff_t>(index)) --entry->actionIndex;

    if (entry->actions.empty()) {
        if (entry == currentTarget_) {
            currentTargetSalvaged_ = true;
        } else {
            deleteEntry(entry);
        }
    }
    action->release();
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::deleteEntry(TargetEntry* entry) {
    // Unlinked first: releasing the target may destroy it, and its destructor
    // asks this manager to remove its actions again.
    entryByTarget_.erase(entry->target);
    targets_[entry->slot] = nullptr;
    ++holes_;
    Node* target = entry->target;
    std::vector<Action*> leftovers;
    leftovers.swap(entry->actions);
    delete entry;
    if (!walking_ && holes_ * 2 >= targets_.size()) compactTargets();

    releaseAll(leftovers);
    target->release();
}

void ActionManager::compactTargets() {
    size_t kept = 0;
    for (TargetEntry* entry : targets_) {
        if (!entry) continue;
        entry->slot = kept;
        targets_[kept++] = entry;
    }
    targets_.resize(kept);
    holes_ = 0;
}

void ActionManager::update(float dt) {
    if (walking_) {
        log("ActionManager: update called while stepping; ignored");
        return;
    }
    // One NaN or infinite delta would stay in every running action's elapsed
    // time for good: none would end or let its node go.
    if (!std::isfinite(dt)) dt = 0.0f;
    // Deleting an entry releases its node, which may hold the last reference
    // to this manager.
    retain();
    walking_ = true;
    // Entries made during the pass are appended and reached in this pass.
    for (size_t i = 0; i < targets_.size(); ++i) {
        TargetEntry* entry = targets_[i];
        if (!entry) continue;
        currentTarget_ = entry;
        currentTargetSalvaged_ = false;

        if (!entry->paused) {
            // The size is read again after every step: steps may add or
            // remove actions of this entry.
            for (entry->actionIndex = 0; entry->actionIndex < static_cast<ptrdiff_t>(entry->actions.size());
                 ++entry->actionIndex) {
                entry->currentAction = entry->actions[static_cast<size_t>(entry->actionIndex)];
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);

                if (entry->currentActionSalvaged) {
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    Action* finished = entry->currentAction;
                    finished->stop();
                    entry->currentAction = nullptr;
                    if (entry->currentActionSalvaged) {
                        // Its stop removed it (with its node's actions, say)
                        // and perhaps ran it again: it is settled already.
                        finished->release();
                    } else {
                        removeAction(finished);
                    }
                }
                entry->currentAction = nullptr;
            }
        }

        currentTarget_ = nullptr;
        if (currentTargetSalvaged_ && entry->actions.empty()) deleteEntry(entry);
    }
    currentTarget_ = nullptr;
    walking_ = false;
    if (holes_ > 0) compactTargets();
    release();
}

} // namespace ember
