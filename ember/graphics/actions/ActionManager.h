#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace ember {

class Action;
class Node;

// Keeps every node's running actions and steps them once per frame. The
// director owns one (made with new (std::nothrow), not autoreleased) and
// registers update() with the scheduler at the system priority, so actions
// step before every other per-frame update.
//
// Each node with actions has an entry that retains the node and its actions.
// Entries are stepped in the order they were made. Actions and nodes may be
// added or removed from inside an action's step, or from the stop of an
// action that finished: the action being stepped stays alive until its step
// (and stop) returns, and an entry emptied during its own step is deleted
// only after its loop.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Retains the action and starts it on the target at once. A target seen
    // for the first time takes the paused flag; a known target keeps its own.
    // A null action or target, or an action already held here, is refused.
    void addAction(Action* action, Node* target, bool paused);

    // Releases the actions without stopping them. Unknown or null: nothing.
    void removeAllActionsFromTarget(Node* target);
    // Removes the action from its start target's entry; nothing when absent.
    void removeAction(Action* action);
    // Removes the target's first action with the tag; nothing when none.
    void removeActionByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    // Actions held for the target, paused or not, including any just finished
    // during the current step that have not yet left.
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // Steps every action of every entry that is not paused; dt in seconds,
    // NaN or infinity counting as 0. A finished action is stopped and
    // released in the same call.
    void update(float dt);

private:
    struct TargetEntry;

    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(size_t index, TargetEntry* entry);
    void deleteEntry(TargetEntry* entry);
    void compactTargets();

    // Entries in the order they were made. A slot deleted during update() is
    // left null and closed after the pass, so indices stay valid throughout.
    std::vector<TargetEntry*> targets_;
    std::unordered_map<const Node*, TargetEntry*> entryByTarget_;
    size_t holes_ = 0;
    // An index walk over targets_ is running (update or destruction): slots
    // are not closed until it ends.
    bool walking_ = false;
    TargetEntry* currentTarget_ = nullptr;
    bool currentTargetSalvaged_ = false;
};

} // namespace ember
