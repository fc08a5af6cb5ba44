#pragma once

#include "ember/foundation/base/Ref.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

// The listeners registered under one listener ID, in two lists: those ordered
// by a fixed priority, and those ordered by their node's place in the scene
// graph (fixed priority 0). The fixed list, once sorted, holds the negative
// priorities first.
class EventListenerVector {
public:
    bool empty() const { return fixedListeners_.empty() && sceneGraphListeners_.empty(); }
    size_t size() const { return fixedListeners_.size() + sceneGraphListeners_.size(); }

    // Appends to the scene-graph list when the fixed priority is 0, otherwise
    // to the fixed list.
    void push_back(EventListener* listener);

    std::vector<EventListener*>& getFixedPriorityListeners() { return fixedListeners_; }
    std::vector<EventListener*>& getSceneGraphPriorityListeners() { return sceneGraphListeners_; }

    // Number of negative priorities at the front of the sorted fixed list,
    // which is where the priorities above 0 begin.
    int getNegativeCount() const { return negativeCount_; }
    void setNegativeCount(int count) { negativeCount_ = count; }

private:
    std::vector<EventListener*> fixedListeners_;
    std::vector<EventListener*> sceneGraphListeners_;
    int negativeCount_ = 0;
};

// Registry of event listeners and router of events to them. Holds one reference
// to every registered or pending listener; never retains nodes (a node removes
// its listeners when it dies).
//
// Order of a dispatch: fixed priorities below 0 ascending, then scene-graph
// listeners front-most node first, then fixed priorities above 0 ascending.
// Listeners added during a dispatch wait until the outermost dispatch ends;
// listeners removed during one are skipped at once and leave their list then.
class EventDispatcher : public Ref {
public:
    // Starts disabled: dispatching does nothing until setEnabled(true).
    EventDispatcher();
    ~EventDispatcher() override;

    // Binds the listener to the node and orders it by the node's draw order.
    // It stays paused until its node runs. Unavailable listeners are ignored.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Orders the listener by the number (lower first); 0 is reserved for
    // scene-graph listeners and is refused. The listener is not paused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener at fixed priority 1. Returned in every case; an
    // unavailable one (empty callback) is returned unregistered.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Null, or a listener registered nowhere, does nothing.
    void removeEventListener(EventListener* listener);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // Keeps listeners under the internal custom IDs.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    // Marks the node and its subtree for re-sorting at their IDs' next dispatch.
    void setDirtyForNode(Node* node);

    void setEnabled(bool isEnabled) { enabled_ = isEnabled; }
    bool isEnabled() const { return enabled_; }

    // Callbacks may dispatch further events and add, remove, pause or resume
    // listeners.
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

private:
    enum DirtyFlag : int {
        DIRTY_NONE = 0,
        DIRTY_FIXED_PRIORITY = 1,
        DIRTY_SCENE_GRAPH_PRIORITY = 2,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void removeEventListenersForListenerID(const std::string& listenerID);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    EventListenerVector* findListeners(const std::string& listenerID) const;

    void setDirty(const std::string& listenerID, int flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const std::string& listenerID);
    void sortEventListenersOfFixedPriority(const std::string& listenerID);
    void sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    bool isDispatching(const std::string& listenerID) const;
    bool isStale(EventListener* listener) const;
    // Takes the stale entries out of their lists into `dropped`.
    void dropStaleEntries(std::vector<EventListener*>& dropped);

    template <typename OnEvent>
    void dispatchEventToListeners(EventListenerVector* listeners, OnEvent&& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    bool dispatchTouchToListener(EventListener* listener, Touch* touch, EventTouch* event,
                                 std::vector<Touch*>& remaining, size_t remainingIndex, bool bothKinds,
                                 bool& swallowed);
    void forgetEndedTouches(EventTouch* event);
    static void forgetClaimedTouches(EventListener* listener);
    // Unregisters the listeners waiting to join that match, moving them to
    // dropped for the caller to release once its bookkeeping is done.
    void dropPendingListeners(const std::function<bool(EventListener*)>& matches,
                              std::vector<EventListener*>& dropped);
    void updateListeners(Event* event);

    static const std::string& getListenerID(Event* event);

    std::unordered_map<std::string, std::unique_ptr<EventListenerVector>> listenerMap_;
    std::unordered_map<std::string, int> dirtyFlags_;
    std::unordered_map<Node*, std::vector<EventListener*>> nodeListenersMap_;
    std::unordered_map<Node*, int> nodePriorityMap_;
    std::map<float, std::vector<Node*>> globalZOrderNodeMap_; // scratch of the priority walk
    std::vector<EventListener*> pendingListeners_;            // each holds our reference
    // Listeners removed during a dispatch whose list entries still stand (each
    // entry keeps its reference) until the outermost dispatch ends. Such an
    // entry never runs again, even when the listener is added back meanwhile.
    std::vector<EventListener*> staleListeners_;
    std::set<Node*> dirtyNodes_;
    int dispatchDepth_ = 0;
    bool enabled_ = false;
    int nodePriorityIndex_ = 0;
    std::set<std::string> internalCustomListenerIDs_;
    // IDs whose lists are being walked; they are never re-sorted meanwhile.
    std::vector<const std::string*> dispatchingIDs_;
    std::vector<Touch*> touchScratch_; // working copy of the outermost touch dispatch
};

} // namespace ember
