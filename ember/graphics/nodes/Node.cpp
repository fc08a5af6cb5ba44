/*
 * Implements the scene-graph node's tree, life cycle and service relays. Children sit in a
 * retained list, are stamped from a process-wide arrival counter when added or reordered, and are
 * stable-sorted lazily by local z and stamp. Adding to a running node enters the child; removing
 * exits it, optionally cleans it up, clears its parent and releases it, holding it across
 * callbacks that may change the list. Life-cycle calls walk children by index and hold each one,
 * while actions, timers and listeners go to the services taken at construction. Colour and opacity
 * cascade down as each level's real values times the parent's displayed ones.
 */
#include "ember/graphics/nodes/Node.h"

#include "ember/graphics/actions/ActionManager.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/ComponentContainer.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/shaders/GLProgramState.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace ember {

// Starting at 1 means a node never stamped (0) sorts before any stamped sibling at the same local
// z.
int64_t Node::globalOrderOfArrival_ = 1;

namespace {

// setName stores this with the name, and getChildByName compares hashes first and the strings only
// when they agree.
size_t hashName(const std::string& name) {
    return std::hash<std::string>{}(name);
}

} // namespace

Node::Node() {
    // Without a current runtime the services stay null, and the relays below, each checking for
    // null, do nothing.
    if (SceneRuntime* runtime = SceneRuntime::current()) {
        director_ = runtime->getDirector();
        safeAssign(scheduler_, runtime->getScheduler());
        safeAssign(actionManager_, runtime->getActionManager());
        safeAssign(eventDispatcher_, runtime->getEventDispatcher());
    }
}

Node::~Node() {
    safeRelease(userObject_);
    setGLProgramState(nullptr);
    // Children outliving this node through other owners must not point back.
    for (Node* child : children_)
        child->setParent(nullptr);
    // Components are removed before their container is deleted.
    removeAllComponents();
    delete componentContainer_;
    componentContainer_ = nullptr;
    // Actions and timers are dropped while the services are still held, before the releases below.
    if (actionManager_) actionManager_->removeAllActionsFromTarget(this);
    if (scheduler_) scheduler_->unscheduleAllForTarget(this);
    safeRelease(actionManager_);
    safeRelease(scheduler_);
    if (eventDispatcher_) eventDispatcher_->removeEventListenersForTarget(this, false);
    safeRelease(eventDispatcher_);
}

bool Node::init() {
    return true;
}

std::string Node::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", tag_);
    return text;
}

// Z order

void Node::setLocalZOrder(int localZOrder) {
    // An unchanged value returns here, so the node keeps its arrival stamp and its place.
    if (localZOrder_ == localZOrder) return;
    // The parent hears of the change before the new value is stored: a
    // parent whose reorderChild skips a child already at that z (a batch)
    // would otherwise never re-sort it.
    if (parent_) parent_->reorderChild(this, localZOrder);
    localZOrder_ = localZOrder;
    if (eventDispatcher_) eventDispatcher_->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (globalZOrder_ == globalZOrder) return;
    globalZOrder_ = globalZOrder;
    if (eventDispatcher_) eventDispatcher_->setDirtyForNode(this);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    reorderChildDirty_ = true;
    // The fresh stamp puts the child after the siblings already at that z. Take A (z 1, stamp 5)
    // and B (z 0, stamp 7): A moved to 0 gets stamp 9, so the next sort gives B, A.
    child->orderOfArrival_ = nextOrderOfArrival();
    child->localZOrder_ = localZOrder;
}

int64_t Node::nextOrderOfArrival() {
    // Post-increment: the caller gets the current value and the next caller one more.
    return globalOrderOfArrival_++;
}

void Node::sortAllChildren() {
    // The sort is skipped unless an add or a reorder marked the list.
    if (!reorderChildDirty_) return;
    // Stable, so siblings whose stamps tie (a batch node resets them) keep
    // their order from one sort to the next.
    std::stable_sort(children_.begin(), children_.end(), nodeComparisonLess);
    reorderChildDirty_ = false;
}

// Children

bool Node::canAdopt(const Node* child) const {
    if (!child) {
        log("Node: refused to add a null child");
        return false;
    }
    if (child->parent_) {
        log("Node: refused to add %s: it already has a parent", child->getDescription().c_str());
        return false;
    }
    // A child that has a parent was refused above, so this loop only catches the root of this
    // node's tree, or this node itself when it has no parent; adopting either would make a cycle.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->parent_) {
        if (ancestor == child) {
            log("Node: refused to add %s under itself", child->getDescription().c_str());
            return false;
        }
    }
    return true;
}

void Node::addChild(Node* child) {
    if (!canAdopt(child)) return;
    // Keeps the child's own local z and name; the called overload runs canAdopt again.
    addChild(child, child->localZOrder_, child->name_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!canAdopt(child)) return;
    addChild(child, localZOrder, child->name_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child)) return;
    // The tag overload sets the tag and leaves the name. The name overload sets the name and
    // leaves the tag, since INVALID_TAG is ignored while setTag is false.
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child)) return;
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (children_.empty()) children_.reserve(4);
    marks_.transformUpdated = true;
    // The new child must be sorted among its siblings before the next visit.
    reorderChildDirty_ = true;
    children_.pushBack(child);
    child->localZOrder_ = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    // setParent also marks the child's transform dirty.
    child->setParent(this);
    // Stamped after every existing child, so among siblings of equal z it comes last.
    child->orderOfArrival_ = nextOrderOfArrival();

    // A child joining a running node enters now, and it hears that the transition finished only
    // when this node already has.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
    showCascadedValues(child);
}

void Node::showCascadedValues(Node* child) {
    // From a node that cascades none, its own: it may still show a former
    // parent's.
    if (cascadeColorEnabled_) {
        // Refreshes this node and, through the cascade, every child, the new one included.
        updateCascadeColor();
    } else if (child->displayedColor_ != child->realColor_) {
        child->updateCascadeColor();
    }
    if (cascadeOpacityEnabled_) {
        updateCascadeOpacity();
    } else if (child->displayedOpacity_ != child->realOpacity_) {
        child->updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        // Returns the first match in stored order; tags need not be unique, and the order changes
        // at the next sort.
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    size_t hash = hashName(name);
    for (Node* child : children_) {
        if (child->nameHash_ == hash && child->name_ == name) return child;
    }
    return nullptr;
}

void Node::setParent(Node* parent) {
    parent_ = parent;
    markTransformDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (children_.empty()) return;
    // A linear search; -1 for a node that is not a child leaves everything as it is.
    ssize_t index = children_.getIndex(child);
    if (index >= 0) detachChild(child, static_cast<size_t>(index), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::detachChild(Node* child, size_t index, bool doCleanup) {
    // Held across the callbacks, which may remove or move the child.
    child->retain();
    // The child exits before cleanup, so its onExit still finds its actions and timers.
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    ssize_t at = static_cast<ssize_t>(index);
    // The callbacks may have moved the child within the list, so its index is looked up again; -1
    // means they already removed it.
    if (children_.at(at) != child) at = children_.getIndex(child);
    if (at >= 0) children_.erase(at);
    child->release();
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    if (children_.empty()) return;
    // The callbacks may remove or add siblings: walk a retaining copy and
    // skip any child that has already left.
    Vector<Node*> leaving(children_);
    for (Node* child : leaving) {
        // Skips a sibling that an earlier callback already removed or moved elsewhere.
        if (child->parent_ != this) continue;
        if (running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    // Children added by the callbacks stay.
    Vector<Node*> staying;
    // Keeps every child whose parent is still this node, which covers those the callbacks added;
    // the children cleared in the loop drop out.
    for (Node* child : children_) {
        if (child->parent_ == this) staying.pushBack(child);
    }
    children_.swap(staying);
}

void Node::setName(const std::string& name) {
    nameHash_ = hashName(name);
    name_ = name;
}

void Node::setUserObject(Ref* userObject) {
    safeAssign(userObject_, userObject);
}

// Life cycle. Children are walked by index, re-reading the count, and each
// is held across its call: a callback may add or remove siblings.

void Node::onEnter() {
    // The hook runs before any child enters.
    if (onEnterCallback_) onEnterCallback_();
    transitionFinished_ = false;
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->onEnter();
        child->release();
    }
    // running_ is set only after the children. A child that a callback adds during the loop is
    // then not entered by addChild, as this node is not yet running, and the loop, which reads the
    // count again, enters it once.
    resume();
    running_ = true;
}

void Node::onEnterTransitionDidFinish() {
    if (onEnterTransitionDidFinishCallback_) onEnterTransitionDidFinishCallback_();
    transitionFinished_ = true;
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->onEnterTransitionDidFinish();
        child->release();
    }
}

void Node::onExitTransitionDidStart() {
    if (onExitTransitionDidStartCallback_) onExitTransitionDidStartCallback_();
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->onExitTransitionDidStart();
        child->release();
    }
}

void Node::onExit() {
    if (onExitCallback_) onExitCallback_();
    // Because the node stops running before its children exit, a child added during their onExit
    // is not entered.
    pause();
    running_ = false;
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->onExit();
        child->release();
    }
}

void Node::cleanup() {
    if (actionManager_) actionManager_->removeAllActionsFromTarget(this);
    if (scheduler_) scheduler_->unscheduleAllForTarget(this);
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->cleanup();
        child->release();
    }
}

Scene* Node::getScene() const {
    // A node without a parent, even a scene, answers null.
    if (!parent_) return nullptr;
    const Node* root = parent_;
    while (root->parent_)
        root = root->parent_;
    // Null when the root is not a Scene.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// Services

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == eventDispatcher_) return;
    // Listeners registered with the old dispatcher are removed, not moved to the new one.
    if (eventDispatcher_) eventDispatcher_->removeEventListenersForTarget(this, false);
    safeAssign(eventDispatcher_, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == actionManager_) return;
    // Running actions stop on the old manager; they do not carry over.
    stopAllActions();
    safeAssign(actionManager_, actionManager);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == scheduler_) return;
    // Likewise, the timers and update are dropped from the old scheduler, not moved.
    unscheduleAllCallbacks();
    safeAssign(scheduler_, scheduler);
}

Action* Node::runAction(Action* action) {
    // The action is added paused when the node is not running, and onEnter's resume starts it. It
    // is returned even with no manager.
    if (actionManager_) actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    if (actionManager_) actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (actionManager_) actionManager_->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (actionManager_) actionManager_->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return actionManager_ ? actionManager_->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    return actionManager_ ? actionManager_->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (scheduler_) scheduler_->scheduleUpdate(this, priority, !running_);
}

void Node::unscheduleUpdate() {
    if (scheduler_) scheduler_->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector) {
    schedule(selector, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    if (scheduler_) scheduler_->schedule(selector, this, interval, REPEAT_FOREVER, 0.0f, !running_);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    if (scheduler_) scheduler_->schedule(selector, this, 0.0f, 0, delay, !running_);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (!selector || !scheduler_) return;
    scheduler_->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks() {
    if (scheduler_) scheduler_->unscheduleAllForTarget(this);
}

// Only this node is paused; onExit reaches the children itself.
void Node::pause() {
    if (scheduler_) scheduler_->pauseTarget(this);
    if (actionManager_) actionManager_->pauseTarget(this);
    if (eventDispatcher_) eventDispatcher_->pauseEventListenersForTarget(this, false);
}

void Node::resume() {
    if (scheduler_) scheduler_->resumeTarget(this);
    if (actionManager_) actionManager_->resumeTarget(this);
    if (eventDispatcher_) eventDispatcher_->resumeEventListenersForTarget(this, false);
}

void Node::update(float dt) {
    // Components run only from this base update, so an override of update that does not call it
    // leaves them idle.
    if (componentContainer_ && !componentContainer_->isEmpty()) componentContainer_->visit(dt);
}

// Colour and opacity

void Node::setOpacity(uint8_t opacity) {
    // The displayed value set here is provisional: updateCascadeOpacity recomputes it from the
    // parent.
    realOpacity_ = displayedOpacity_ = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Truncated: real 200 under parent 128 gives 200 * 128 / 255 = 100.39, stored as 100.
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255.0);
    updateColor();
    // With cascading off, the children keep what they showed; disableCascadeOpacity is what resets
    // them.
    if (!cascadeOpacityEnabled_) return;
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (cascadeOpacityEnabled_ == enabled) return;
    cascadeOpacityEnabled_ = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as 255, so the displayed value equals the real one.
    if (parent_ && parent_->isCascadeOpacityEnabled()) parentOpacity = parent_->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    // Unlike colour, the node's own opacity returns to its real value, and its children get 255 so
    // that they show theirs.
    displayedOpacity_ = realOpacity_;
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    realColor_ = displayedColor_ = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // (255, 128, 0) under parent (128, 128, 128) gives (128, 64, 0): 128 * 128 / 255 = 64.25
    // truncates to 64.
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255.0);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255.0);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255.0);
    updateColor();
    if (!cascadeColorEnabled_) return;
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColorEnabled_ == enabled) return;
    cascadeColorEnabled_ = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (parent_ && parent_->isCascadeColorEnabled()) parentColor = parent_->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    // The node keeps its own tinted colour; only the children are freed.
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedColor(Color3B::WHITE);
}

// Components

bool Node::addComponent(Component* component) {
    // The container is made on the first add; when that allocation fails, the component is not
    // added.
    if (!componentContainer_) {
        componentContainer_ = new (std::nothrow) ComponentContainer(this);
        if (!componentContainer_) {
            log("Node: could not allocate a component container");
            return false;
        }
    }
    return componentContainer_->add(component);
}

bool Node::removeComponent(const std::string& name) {
    // Without a container the answer is false.
    return componentContainer_ && componentContainer_->remove(name);
}

bool Node::removeComponent(Component* component) {
    return componentContainer_ && componentContainer_->remove(component);
}

void Node::removeAllComponents() {
    if (componentContainer_) componentContainer_->removeAll();
}

Component* Node::getComponent(const std::string& name) const {
    return componentContainer_ ? componentContainer_->get(name) : nullptr;
}

// Shader program state and physics

void Node::setGLProgramState(GLProgramState* glProgramState) {
    // The same state skips the release and retain.
    if (glProgramState == glProgramState_) return;
    safeAssign(glProgramState_, glProgramState);
}

void Node::setGLProgram(GLProgram* program) {
    // A state already on this program is kept, not replaced by the shared one.
    if (glProgramState_ && glProgramState_->getGLProgram() == program) return;
    // The state is shared by every node drawing with the program.
    safeAssign(glProgramState_, GLProgramState::getOrCreateWithGLProgram(program));
}

GLProgram* Node::getGLProgram() const {
    return glProgramState_ ? glProgramState_->getGLProgram() : nullptr;
}

void Node::setPhysicsBody(PhysicsBody* body) {
    // Null passes silently, while any body is logged and dropped.
    if (body) log("Node: physics bodies are not supported; the body is ignored");
}

} // namespace ember
