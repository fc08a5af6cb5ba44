/*
 * Routes events to listeners grouped by listener ID, each ID owning an EventListenerVector. That
 * vector splits priority-0 listeners, which are ordered by the draw order of their nodes, from
 * fixed-priority ones sorted by number: negatives run before the scene-graph listeners and
 * positives after them. Changes made during a dispatch are deferred. dispatchDepth_ counts nested
 * dispatches, new listeners wait in pendingListeners_, and removed ones are unregistered and
 * listed as stale. updateListeners at the outermost level then compacts the lists, adds the
 * pending listeners and releases the dropped ones. Sorting is lazy and driven by per-ID dirty
 * flags and dirty nodes. Touches go one by one to claiming listeners first, then what remains goes
 * to all-at-once listeners.
 */
#include "ember/graphics/events/EventDispatcher.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventListener.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/nodes/SceneRuntime.h"

#include <algorithm>
#include <new>

namespace ember {

namespace {

// Listener lists reserve room for this many on their first listener.
constexpr size_t kListenerReserve = 100;
// Room for listeners added while a dispatch is running, reserved once in the constructor.
constexpr size_t kPendingReserve = 50;

// A function-local static, so the pointer pushed onto dispatchingIDs_ stays valid for the life of
// the program.
const std::string& touchOneByOneID() {
    static const std::string id = EventListenerTouchOneByOne::LISTENER_ID;
    return id;
}

const std::string& touchAllAtOnceID() {
    static const std::string id = EventListenerTouchAllAtOnce::LISTENER_ID;
    return id;
}

void appendListener(std::vector<EventListener*>& list, EventListener* listener) {
    // The reserve happens only on the first push, so a list that empties and refills reserves
    // again.
    if (list.empty()) list.reserve(kListenerReserve);
    list.push_back(listener);
}

// Moves the unregistered listeners of the list to `dropped`, keeping the order
// of the others. The caller releases them.
void takeUnregistered(std::vector<EventListener*>& list, std::vector<EventListener*>& dropped) {
    // Registered listeners move to the front and kept marks the first unregistered one. For
    // example, [A reg, B unreg, C reg] becomes [A, C, B] and B goes to dropped.
    auto kept = std::stable_partition(list.begin(), list.end(),
                                      [](EventListener* listener) { return listener->isRegistered(); });
    dropped.insert(dropped.end(), kept, list.end());
    list.erase(kept, list.end());
}

// Counts the leading negative priorities, so it is only right on a list sorted ascending. For
// example, [-2, -1, 1, 5] gives 2, the boundary between fixed listeners run before and after the
// scene graph.
int countNegativePriorities(const std::vector<EventListener*>& list) {
    int count = 0;
    while (count < static_cast<int>(list.size()) && list[count]->getFixedPriority() < 0)
        ++count;
    return count;
}

void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners)
        listener->release();
}

} // namespace

// Priority 0 means scene-graph priority; any other value, negative or positive, goes to the fixed
// list.
void EventListenerVector::push_back(EventListener* listener) {
    if (listener->getFixedPriority() == 0) {
        appendListener(sceneGraphListeners_, listener);
    } else {
        appendListener(fixedListeners_, listener);
    }
}

// The three custom IDs recorded here survive removeAllEventListeners.
EventDispatcher::EventDispatcher() {
    pendingListeners_.reserve(kPendingReserve);
    dispatchingIDs_.reserve(8);
    touchScratch_.reserve(EventTouch::MAX_TOUCHES);
    internalCustomListenerIDs_.insert("event_come_to_foreground");
    internalCustomListenerIDs_.insert("event_come_to_background");
    internalCustomListenerIDs_.insert("event_renderer_recreated");
}

// Clearing the internal IDs first makes removeAllEventListeners remove their listeners too.
EventDispatcher::~EventDispatcher() {
    internalCustomListenerIDs_.clear();
    removeAllEventListeners();
    // Pending listeners under an ID with no entry yet are not reached above.
    std::vector<EventListener*> pending;
    pending.swap(pendingListeners_);
    // Each pending listener is marked unregistered before its retain from addEventListener is
    // released.
    for (EventListener* listener : pending)
        listener->setRegistered(false);
    releaseAll(pending);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A null or unavailable listener is ignored without a retain, so the caller keeps sole
    // ownership.
    if (!listener || !node || !listener->checkAvailable()) return;
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || !listener->checkAvailable()) return;
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; listener ignored");
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // Fixed-priority listeners have no node whose pause state applies, so they always start
    // unpaused.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places custom listeners after every negative fixed listener and every scene-graph
    // listener.
    if (listener) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // Inside a dispatch the lists must not grow, so the listener waits for updateListeners. The
    // retain below happens either way and is the dispatcher's one reference, released on removal.
    if (dispatchDepth_ > 0) {
        pendingListeners_.push_back(listener);
    } else {
        forceAddEventListener(listener);
    }
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const std::string& listenerID = listener->getListenerID();
    // operator[] creates an empty slot for a new ID, which the next line fills.
    auto& entry = listenerMap_[listenerID];
    if (!entry) entry = std::make_unique<EventListenerVector>();
    entry->push_back(listener);

    if (listener->getFixedPriority() != 0) {
        setDirty(listenerID, DIRTY_FIXED_PRIORITY);
        return;
    }
    setDirty(listenerID, DIRTY_SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    associateNodeAndEventListener(node, listener);
    // A listener on a running node is unpaused, and its subtree is marked for a scene-graph
    // re-sort at the next dispatch.
    if (node && node->isRunning()) resumeEventListenersForTarget(node, false);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    nodeListenersMap_[node].push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = nodeListenersMap_.find(node);
    if (found == nodeListenersMap_.end()) return;
    auto& listeners = found->second;
    auto position = std::find(listeners.begin(), listeners.end(), listener);
    if (position != listeners.end()) listeners.erase(position);
    // The empty entry is erased so that count() in setDirtyForNode and visitTarget only finds
    // nodes that still have listeners.
    if (listeners.empty()) nodeListenersMap_.erase(found);
}

EventListenerVector* EventDispatcher::findListeners(const std::string& listenerID) const {
    auto found = listenerMap_.find(listenerID);
    return found == listenerMap_.end() ? nullptr : found->second.get();
}

// Scans every ID's two lists. A listener already listed as stale skips the scan and goes straight
// to the pending check, since it may have been added back while still in its old list.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    // A stale entry was removed already; only a pending re-addition is left.
    for (auto entry = listenerMap_.begin(); !isStale(listener) && entry != listenerMap_.end(); ++entry) {
        EventListenerVector* listeners = entry->second.get();
        std::vector<EventListener*>* list = &listeners->getSceneGraphPriorityListeners();
        int flag = DIRTY_SCENE_GRAPH_PRIORITY;
        auto position = std::find(list->begin(), list->end(), listener);
        if (position == list->end()) {
            list = &listeners->getFixedPriorityListeners();
            flag = DIRTY_FIXED_PRIORITY;
            position = std::find(list->begin(), list->end(), listener);
            // Not under this ID; the search moves on to the next entry of the map.
            if (position == list->end()) continue;
        }

        // Held until the bookkeeping is done: releasing may destroy it, and its
        // destruction may call back into the dispatcher.
        listener->retain();
        listener->setRegistered(false);
        forgetClaimedTouches(listener);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // Outside a dispatch the listener is erased now and the registry's reference released.
        // During one it stays in place so the walk's indices hold, and dropStaleEntries erases and
        // releases it later.
        if (dispatchDepth_ == 0) {
            list->erase(position);
            listener->release();
        } else {
            staleListeners_.push_back(listener);
        }
        setDirty(entry->first, flag);
        // Reached only outside a dispatch, since a stale listener still fills its list.
        if (listeners->empty()) {
            dirtyFlags_.erase(entry->first);
            listenerMap_.erase(entry);
        }
        // Balances the retain above. The return follows the first match, because a listener sits
        // under one ID only.
        listener->release();
        return;
    }

    // A pending listener is in no list yet; only its queue slot and its retain from
    // addEventListener remain.
    auto pending = std::find(pendingListeners_.begin(), pendingListeners_.end(), listener);
    if (pending != pendingListeners_.end()) {
        listener->setRegistered(false);
        forgetClaimedTouches(listener);
        pendingListeners_.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

// Moves every matching pending listener into dropped, unregistered and with its claims cleared;
// the caller releases them.
void EventDispatcher::dropPendingListeners(const std::function<bool(EventListener*)>& matches,
                                           std::vector<EventListener*>& dropped) {
    for (auto pending = pendingListeners_.begin(); pending != pendingListeners_.end();) {
        if (matches(*pending)) {
            (*pending)->setRegistered(false);
            forgetClaimedTouches(*pending);
            dropped.push_back(*pending);
            pending = pendingListeners_.erase(pending);
        } else {
            ++pending;
        }
    }
}

void EventDispatcher::removeEventListenersForListenerID(const std::string& listenerIDRef) {
    // The caller's string may belong to a listener released below.
    const std::string listenerID = listenerIDRef;
    std::vector<EventListener*> dropped;

    auto found = listenerMap_.find(listenerID);
    if (found != listenerMap_.end()) {
        EventListenerVector* listeners = found->second.get();
        for (auto* list :
             {&listeners->getSceneGraphPriorityListeners(), &listeners->getFixedPriorityListeners()}) {
            // Both lists are processed the same way: each listener is unregistered, its claims are
            // forgotten and its node link is cut.
            for (EventListener* listener : *list) {
                listener->setRegistered(false);
                forgetClaimedTouches(listener);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                // During a dispatch the lists stay intact. The isStale check keeps each listener
                // listed only once.
                if (dispatchDepth_ > 0 && !isStale(listener)) staleListeners_.push_back(listener);
            }
            if (dispatchDepth_ == 0) {
                dropped.insert(dropped.end(), list->begin(), list->end());
                list->clear();
            }
        }
        // During a dispatch the map entry stays, and updateListeners erases it once
        // dropStaleEntries has emptied it.
        dirtyFlags_.erase(listenerID);
        if (dispatchDepth_ == 0) listenerMap_.erase(found);
    }

    // Pending listeners for this ID are dropped too, so a listener queued during a dispatch does
    // not arrive after the removal.
    dropPendingListeners(
        [&listenerID](EventListener* listener) { return listener->getListenerID() == listenerID; }, dropped);
    releaseAll(dropped);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    // The node's draw-order priority and dirty mark go first, so neither outlives its listeners.
    nodePriorityMap_.erase(target);
    dirtyNodes_.erase(target);

    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        // A copy, because removeEventListener erases from this very vector and may erase the map
        // entry itself.
        const std::vector<EventListener*> listeners = found->second;
        for (EventListener* listener : listeners)
            removeEventListener(listener);
    }

    std::vector<EventListener*> dropped;
    dropPendingListeners(
        [target](EventListener* listener) { return listener->getAssociatedNode() == target; }, dropped);
    // Dropped pending listeners never went through removeEventListener, so their node links are
    // cleared here.
    for (EventListener* listener : dropped)
        listener->setAssociatedNode(nullptr);
    releaseAll(dropped);

    if (!recursive || !target) return;
    // A released listener may let go of the last owner of a node; walk a
    // snapshot of the children rather than the live list.
    const std::vector<Node*> children(target->getChildren().begin(), target->getChildren().end());
    for (Node* child : children)
        removeEventListenersForTarget(child, true);
}

// IDs are collected before removal because removing erases entries from the map being iterated.
void EventDispatcher::removeAllEventListeners() {
    std::vector<std::string> listenerIDs;
    bool cleanMap = true;
    for (const auto& entry : listenerMap_) {
        // An internal ID keeps its entry, so the map cannot simply be cleared at the end.
        if (internalCustomListenerIDs_.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            listenerIDs.push_back(entry.first);
        }
    }
    for (const std::string& listenerID : listenerIDs)
        removeEventListenersForListenerID(listenerID);
    // During a dispatch, entries emptied above are erased later by updateListeners.
    if (cleanMap && dispatchDepth_ == 0) listenerMap_.clear();
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        for (EventListener* listener : found->second)
            listener->setPaused(true);
    }
    // Pending listeners for the node are paused too, so they join already paused.
    for (EventListener* listener : pendingListeners_) {
        if (listener->getAssociatedNode() == target) listener->setPaused(true);
    }
    if (!recursive || !target) return;
    for (Node* child : target->getChildren())
        pauseEventListenersForTarget(child, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        for (EventListener* listener : found->second)
            listener->setPaused(false);
    }
    for (EventListener* listener : pendingListeners_) {
        if (listener->getAssociatedNode() == target) listener->setPaused(false);
    }
    // Resuming marks the node and its subtree for a re-sort, which updateDirtyFlagForSceneGraph
    // turns into per-ID flags.
    setDirtyForNode(target);
    if (!recursive || !target) return;
    for (Node* child : target->getChildren())
        resumeEventListenersForTarget(child, true);
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) return;
    // Only nodes with listeners are recorded, but the recursion still passes through nodes without
    // listeners to reach their children.
    if (nodeListenersMap_.count(node) != 0) dirtyNodes_.insert(node);
    // A node's move carries its whole subtree along in the draw order.
    for (Node* child : node->getChildren())
        setDirtyForNode(child);
}

void EventDispatcher::setDirty(const std::string& listenerID, int flag) {
    // Flags accumulate by bitwise OR. For example, FIXED then SCENE_GRAPH leaves both bits set
    // until sortEventListeners clears them.
    dirtyFlags_[listenerID] |= flag;
}

// Runs at the start of each dispatch and turns each dirty node into a scene-graph flag on every ID
// its listeners use.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    for (Node* node : dirtyNodes_) {
        auto found = nodeListenersMap_.find(node);
        if (found == nodeListenersMap_.end()) continue;
        for (EventListener* listener : found->second) {
            setDirty(listener->getListenerID(), DIRTY_SCENE_GRAPH_PRIORITY);
        }
    }
    dirtyNodes_.clear();
}

bool EventDispatcher::isDispatching(const std::string& listenerID) const {
    // A linear search over the pointers to the IDs being walked, one or two per nesting level.
    for (const std::string* id : dispatchingIDs_) {
        if (*id == listenerID) return true;
    }
    return false;
}

// The emptiness test skips the search in the usual case of no deferred removals.
bool EventDispatcher::isStale(EventListener* listener) const {
    return !staleListeners_.empty() &&
           std::find(staleListeners_.begin(), staleListeners_.end(), listener) != staleListeners_.end();
}

// Deferred removal: each stale listener is erased from its ID's lists and moved to dropped for the
// caller to release.
void EventDispatcher::dropStaleEntries(std::vector<EventListener*>& dropped) {
    for (EventListener* listener : staleListeners_) {
        EventListenerVector* listeners = findListeners(listener->getListenerID());
        if (!listeners) continue;
        for (auto* list :
             {&listeners->getSceneGraphPriorityListeners(), &listeners->getFixedPriorityListeners()}) {
            auto position = std::find(list->begin(), list->end(), listener);
            if (position != list->end()) {
                list->erase(position);
                dropped.push_back(listener);
                // A listener sits in one list only, so the search stops at the first hit.
                break;
            }
        }
        // Removing a negative fixed listener shifts the boundary. For example, [-2, -1, 3] minus
        // -1 becomes [-2, 3] with a count of 1.
        listeners->setNegativeCount(countNegativePriorities(listeners->getFixedPriorityListeners()));
    }
    staleListeners_.clear();
}

void EventDispatcher::sortEventListeners(const std::string& listenerID) {
    // Re-sorting a list that an outer dispatch is walking would make it skip
    // or repeat listeners; the flags stay set for the next dispatch instead.
    if (isDispatching(listenerID)) return;
    auto found = dirtyFlags_.find(listenerID);
    if (found == dirtyFlags_.end() || found->second == DIRTY_NONE) return;
    const int flags = found->second;
    // The flags are cleared before sorting; the scene-graph bit may be set again below when no
    // scene runs.
    found->second = DIRTY_NONE;

    if (flags & DIRTY_FIXED_PRIORITY) sortEventListenersOfFixedPriority(listenerID);
    if (flags & DIRTY_SCENE_GRAPH_PRIORITY) {
        // Until a scene runs there is no draw order to sort by: the list keeps
        // its order and the flag stays set for a later dispatch.
        const SceneRuntime* runtime = SceneRuntime::current();
        Node* runningScene = runtime ? runtime->getRunningScene() : nullptr;
        if (runningScene) {
            sortEventListenersOfSceneGraphPriority(listenerID, runningScene);
        } else {
            setDirty(listenerID, DIRTY_SCENE_GRAPH_PRIORITY);
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const std::string& listenerID) {
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners) return;
    auto& fixed = listeners->getFixedPriorityListeners();
    // Stable, so equal priorities keep their order of registration.
    std::stable_sort(fixed.begin(), fixed.end(), [](EventListener* a, EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // The boundary is recomputed from the freshly sorted list.
    listeners->setNegativeCount(countNegativePriorities(fixed));
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode) {
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners || listeners->getSceneGraphPriorityListeners().empty()) return;

    // The priorities are rebuilt from scratch on every scene-graph sort, counting up from 1.
    nodePriorityIndex_ = 0;
    nodePriorityMap_.clear();
    visitTarget(rootNode, true);

    auto& sceneGraph = listeners->getSceneGraphPriorityListeners();
    // Front-most first; nodes off the tree count 0 and go last.
    std::stable_sort(sceneGraph.begin(), sceneGraph.end(), [this](EventListener* a, EventListener* b) {
        // operator[] yields 0 for a node not reached in the walk, which puts its listeners after
        // all others.
        return nodePriorityMap_[a->getAssociatedNode()] > nodePriorityMap_[b->getAssociatedNode()];
    });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The draw order: children behind the node (negative local Z), the node,
    // the children in front. Children are taken as stored, as the last visit
    // left them.
    const auto& children = node->getChildren();
    auto child = children.begin();
    for (; child != children.end() && (*child)->getLocalZOrder() < 0; ++child)
        visitTarget(*child, false);
    // Only nodes with listeners get a priority, grouped by global Z in the order the walk reaches
    // them.
    if (nodeListenersMap_.count(node) != 0) globalZOrderNodeMap_[node->getGlobalZOrder()].push_back(node);
    for (; child != children.end(); ++child)
        visitTarget(*child, false);

    if (!isRootNode) return;
    // Lower global Z first; within one global Z, in the order the walk reached
    // the nodes. Later means drawn later, so a higher priority.
    for (auto& bucket : globalZOrderNodeMap_) {
        for (Node* bucketNode : bucket.second)
            nodePriorityMap_[bucketNode] = ++nodePriorityIndex_;
    }
    // The buckets are emptied so the next sort starts clean.
    globalZOrderNodeMap_.clear();
}

// These are statics, so dispatchingIDs_ may hold pointers to them. A custom event's ID is its own
// name, valid while the event lives.
const std::string& EventDispatcher::getListenerID(Event* event) {
    static const std::string keyboard = "__em_keyboard";
    static const std::string acceleration = "__em_acceleration";
    static const std::string mouse = "__em_mouse";
    static const std::string focus = "__em_focus_event";
    static const std::string controller = "__em_controller";
    static const std::string none;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return keyboard;
    case Event::Type::ACCELERATION:
        return acceleration;
    case Event::Type::MOUSE:
        return mouse;
    case Event::Type::FOCUS:
        return focus;
    case Event::Type::GAME_CONTROLLER:
        return controller;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    // Touch events and unmatched types get the empty ID; touches are dispatched separately under
    // the two touch listener IDs.
    return none;
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack only for this call.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    // While the dispatcher is disabled, no listener runs and no deferred update happens.
    if (!enabled_) {
        // Claims of an ended touch must go even when no listener hears of it.
        if (event->getType() == Event::Type::TOUCH) forgetEndedTouches(static_cast<EventTouch*>(event));
        return;
    }
    // Dirty nodes become per-ID flags before the depth rises, so the sort below sees them.
    updateDirtyFlagForSceneGraph();
    ++dispatchDepth_;

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    } else {
        const std::string& listenerID = getListenerID(event);
        sortEventListeners(listenerID);
        // The ID is pushed after sorting, so a nested dispatch of the same ID skips re-sorting the
        // list being walked.
        dispatchingIDs_.push_back(&listenerID);
        if (EventListenerVector* listeners = findListeners(listenerID)) {
            dispatchEventToListeners(listeners, [event](EventListener* listener) {
                event->setCurrentTarget(listener->getAssociatedNode());
                if (listener->onEvent_) listener->onEvent_(event);
                // Returning true ends the walk once a listener stops the event.
                return event->isStopped();
            });
        }
        dispatchingIDs_.pop_back();
        // Runs before the depth drops, so only the outermost dispatch (depth 1) passes the check
        // in updateListeners.
        updateListeners(event);
    }

    --dispatchDepth_;
}

template <typename OnEvent>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, OnEvent&& onEvent) {
    // The lists do not change during a walk (additions wait, removals only
    // unregister), so indices stay valid across callbacks.
    auto& fixed = listeners->getFixedPriorityListeners();
    auto& sceneGraph = listeners->getSceneGraphPriorityListeners();
    auto takesPart = [this](EventListener* listener) {
        return listener->isEnabled() && !listener->isPaused() && listener->isRegistered() &&
               !isStale(listener);
    };

    // index carries over from the negative fixed listeners to the remaining, positive, fixed
    // listeners after the scene-graph ones.
    size_t index = 0;
    // Clamped into [0, fixed.size()] before use as a loop bound.
    const size_t negativeEnd =
        std::min(fixed.size(), static_cast<size_t>(std::max(listeners->getNegativeCount(), 0)));
    for (; index < negativeEnd; ++index) {
        if (takesPart(fixed[index]) && onEvent(fixed[index])) return;
    }
    for (size_t i = 0; i < sceneGraph.size(); ++i) {
        if (takesPart(sceneGraph[i]) && onEvent(sceneGraph[i])) return;
    }
    for (; index < fixed.size(); ++index) {
        if (takesPart(fixed[index]) && onEvent(fixed[index])) return;
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const std::string& oneByOneID = touchOneByOneID();
    const std::string& allAtOnceID = touchAllAtOnceID();
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    EventListenerVector* oneByOne = findListeners(oneByOneID);
    EventListenerVector* allAtOnce = findListeners(allAtOnceID);
    // With no touch listeners at all, ended touches still lose their claims.
    if (!oneByOne && !allAtOnce) {
        forgetEndedTouches(event);
        return;
    }
    const bool bothKinds = oneByOne && allAtOnce;

    // A nested touch dispatch must not overwrite the outer one's working copy.
    std::vector<Touch*> nestedRemaining;
    // Depth 1 is the outermost dispatch, which reuses the member buffer reserved in the
    // constructor.
    std::vector<Touch*>& remaining = dispatchDepth_ == 1 ? touchScratch_ : nestedRemaining;
    // A working copy: touches swallowed by one-by-one listeners are erased from it, and the rest
    // go to the all-at-once listeners.
    remaining = event->getTouches();

    // Both IDs are pushed, so a nested dispatch re-sorts neither.
    dispatchingIDs_.push_back(&oneByOneID);
    dispatchingIDs_.push_back(&allAtOnceID);

    if (oneByOne) {
        // Tracks where the current touch sits in remaining. For example, with [T0, T1, T2] and T1
        // swallowed, the index goes 0 to 1, T1 is erased, and 1 now points at T2, so a swallow
        // does not advance it.
        size_t remainingIndex = 0;
        for (size_t t = 0; t < event->getTouches().size(); ++t) {
            Touch* touch = event->getTouches()[t];
            bool swallowed = false;
            dispatchEventToListeners(oneByOne, [&](EventListener* listener) {
                return dispatchTouchToListener(listener, touch, event, remaining, remainingIndex, bothKinds,
                                               swallowed);
            });
            // A stopped event also skips the touches not yet dispatched.
            if (event->isStopped()) break;
            if (!swallowed) ++remainingIndex;
        }
    }

    // All-at-once listeners run only if some touch survived swallowing and the event was not
    // stopped.
    if (allAtOnce && !remaining.empty() && !event->isStopped()) {
        dispatchEventToListeners(allAtOnce, [&](EventListener* listener) {
            auto* touchListener = static_cast<EventListenerTouchAllAtOnce*>(listener);
            if (!touchListener->isRegistered()) return false;
            event->setCurrentTarget(touchListener->getAssociatedNode());
            const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                callback = &touchListener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &touchListener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &touchListener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &touchListener->onTouchesCancelled;
                break;
            }
            // A listener without a callback for this code is skipped but does not stop the walk.
            if (callback && *callback) (*callback)(remaining, event);
            return event->isStopped();
        });
    }

    dispatchingIDs_.pop_back();
    dispatchingIDs_.pop_back();
    // Claims on the ended touches are dropped from every one-by-one listener, including those that
    // never saw the end.
    forgetEndedTouches(event);
    updateListeners(event);
}

// On BEGAN the listener claims the touch when onTouchBegan returns true. Later codes reach only
// listeners that hold the claim, and ENDED or CANCELLED drops it.
bool EventDispatcher::dispatchTouchToListener(EventListener* listener, Touch* touch, EventTouch* event,
                                              std::vector<Touch*>& remaining, size_t remainingIndex,
                                              bool bothKinds, bool& swallowed) {
    auto* touchListener = static_cast<EventListenerTouchOneByOne*>(listener);
    if (!touchListener->isRegistered()) return false;
    event->setCurrentTarget(touchListener->getAssociatedNode());

    auto& claimed = touchListener->claimedTouches_;
    bool isClaimed = false;
    const EventTouch::EventCode code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        if (touchListener->onTouchBegan) {
            isClaimed = touchListener->onTouchBegan(touch, event);
            // The callback may have removed the listener, which already cleared its claims;
            // recording the claim now would leave it behind.
            if (isClaimed && touchListener->isRegistered()) claimed.push_back(touch);
        }
    } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
        isClaimed = true;
        switch (code) {
        case EventTouch::EventCode::MOVED:
            if (touchListener->onTouchMoved) touchListener->onTouchMoved(touch, event);
            break;
        case EventTouch::EventCode::ENDED:
            if (touchListener->onTouchEnded) touchListener->onTouchEnded(touch, event);
            break;
        case EventTouch::EventCode::CANCELLED:
            if (touchListener->onTouchCancelled) touchListener->onTouchCancelled(touch, event);
            break;
        case EventTouch::EventCode::BEGAN:
            break;
        }
        if ((code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) &&
            touchListener->isRegistered()) {
            auto position = std::find(claimed.begin(), claimed.end(), touch);
            if (position != claimed.end()) claimed.erase(position);
        }
    }

    // The deferred update runs once after the whole walk, never inside it.
    if (event->isStopped()) return true;

    // Swallowing needs a claim: the touch leaves remaining so all-at-once listeners miss it, and
    // the true return ends this touch's walk.
    if (isClaimed && touchListener->isRegistered() && touchListener->isSwallowTouches()) {
        if (bothKinds && remainingIndex < remaining.size()) {
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(remainingIndex));
        }
        swallowed = true;
        return true;
    }
    return false;
}

void EventDispatcher::forgetClaimedTouches(EventListener* listener) {
    // A listener leaving the registry never hears the end of the touches it
    // claimed; kept, they would match a later finger's touch at the same
    // address once the listener is registered again.
    if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return;
    static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches_.clear();
}

void EventDispatcher::forgetEndedTouches(EventTouch* event) {
    const EventTouch::EventCode code = event->getEventCode();
    // Only an ending touch is freed, so other codes leave claims alone.
    if (code != EventTouch::EventCode::ENDED && code != EventTouch::EventCode::CANCELLED) return;

    // A listener paused or removed before the touch ended never saw the end;
    // the GL view frees the touch now, and a later finger could reuse the
    // address and be taken for the claimed one.
    auto forget = [event](EventListener* listener) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches_;
        for (Touch* touch : event->getTouches()) {
            auto position = std::find(claimed.begin(), claimed.end(), touch);
            if (position != claimed.end()) claimed.erase(position);
        }
    };
    // Both the listed and the pending one-by-one listeners are covered.
    if (EventListenerVector* listeners = findListeners(touchOneByOneID())) {
        for (EventListener* listener : listeners->getSceneGraphPriorityListeners())
            forget(listener);
        for (EventListener* listener : listeners->getFixedPriorityListeners())
            forget(listener);
    }
    for (EventListener* listener : pendingListeners_)
        forget(listener);
}

void EventDispatcher::updateListeners(Event* event) {
    // Nested dispatches leave all changes to the outermost one.
    if (dispatchDepth_ > 1) return;

    std::vector<EventListener*> dropped;
    // First, so that a listener removed and added back is listed once.
    dropStaleEntries(dropped);
    // Compacts only the IDs just dispatched, moving any listener still unregistered there into
    // dropped.
    auto compact = [this, &dropped](const std::string& listenerID) {
        EventListenerVector* listeners = findListeners(listenerID);
        if (!listeners) return;
        takeUnregistered(listeners->getSceneGraphPriorityListeners(), dropped);
        auto& fixed = listeners->getFixedPriorityListeners();
        takeUnregistered(fixed, dropped);
        // The boundary is recounted after unregistered fixed listeners are gone.
        listeners->setNegativeCount(countNegativePriorities(fixed));
    };
    if (event->getType() == Event::Type::TOUCH) {
        compact(touchOneByOneID());
        compact(touchAllAtOnceID());
    } else {
        compact(getListenerID(event));
    }

    // Erases every ID left empty, including those emptied by removals deferred during the
    // dispatch.
    for (auto entry = listenerMap_.begin(); entry != listenerMap_.end();) {
        if (entry->second->empty()) {
            dirtyFlags_.erase(entry->first);
            entry = listenerMap_.erase(entry);
        } else {
            ++entry;
        }
    }

    // Pending listeners are added in the order they were queued. Their retain was taken in
    // addEventListener, so none is taken here.
    for (size_t i = 0; i < pendingListeners_.size(); ++i)
        forceAddEventListener(pendingListeners_[i]);
    pendingListeners_.clear();

    // Last: a listener's destruction may call back into the dispatcher.
    releaseAll(dropped);
}

} // namespace ember
