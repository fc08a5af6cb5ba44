#include "ember/graphics/nodes/Node.h"

#include "ember/animation/ActionManager.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/director/Director.h"
#include "ember/foundation/director/Scheduler.h"
#include "ember/foundation/events/EventDispatcher.h"
#include "ember/graphics/nodes/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ember {

int Node::globalOrderOfArrival_ = 1;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

bool nodeComparisonLess(const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

size_t hashName(const std::string& name) {
    return std::hash<std::string>{}(name);
}

} // namespace

Node::Node() : director_(Director::getInstance()) {
    if (director_) {
        safeAssign(scheduler_, director_->getScheduler());
        safeAssign(actionManager_, director_->getActionManager());
        safeAssign(eventDispatcher_, director_->getEventDispatcher());
    }
}

Node::~Node() {
    safeRelease(userObject_);
    // Children outliving this node through other owners must not point back.
    for (Node* child : children_)
        child->setParent(nullptr);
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

void Node::markTransformDirty() {
    inverseDirty_ = true;
    transformDirty_ = true;
    transformUpdated_ = true;
}

// Z order

void Node::setLocalZOrder(int localZOrder) {
    if (localZOrder_ == localZOrder) return;
    localZOrder_ = localZOrder;
    if (parent_) parent_->reorderChild(this, localZOrder);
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
    child->orderOfArrival_ = globalOrderOfArrival_++;
    child->localZOrder_ = localZOrder;
}

void Node::sortAllChildren() {
    if (!reorderChildDirty_) return;
    // Stable, so siblings whose stamps tie (a batch node resets them) keep
    // their order from one sort to the next.
    std::stable_sort(children_.begin(), children_.end(), nodeComparisonLess);
    reorderChildDirty_ = false;
}

// Placement

void Node::setScaleX(float scaleX) {
    if (scaleX_ == scaleX) return;
    scaleX_ = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (scaleY_ == scaleY) return;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (scaleZ_ == scaleZ) return;
    scaleZ_ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (scaleX_ == scale && scaleY_ == scale && scaleZ_ == scale) return;
    scaleX_ = scaleY_ = scaleZ_ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (scaleX_ == scaleX && scaleY_ == scaleY) return;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (position_.x == x && position_.y == y) return;
    position_.set(x, y);
    markTransformDirty();
    usingNormalizedPosition_ = false;
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = position_.x;
    if (y) *y = position_.y;
}

void Node::setPositionX(float x) {
    setPosition(x, position_.y);
}

void Node::setPositionY(float y) {
    setPosition(position_.x, y);
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(position_.x, position_.y, positionZ_);
}

void Node::setPositionZ(float z) {
    if (positionZ_ == z) return;
    markTransformDirty();
    positionZ_ = z;
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (normalizedPosition_.equals(position)) return;
    normalizedPosition_ = position;
    usingNormalizedPosition_ = true;
    normalizedPositionDirty_ = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (skewX_ == skewX) return;
    skewX_ = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (skewY_ == skewY) return;
    skewY_ = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(anchorPoint_)) return;
    anchorPoint_ = anchorPoint;
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(contentSize_)) return;
    contentSize_ = contentSize;
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    contentSizeDirty_ = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (visible_) markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignoreAnchorPointForPosition_ == ignore) return;
    ignoreAnchorPointForPosition_ = ignore;
    markTransformDirty();
}

// Rotation

void Node::setRotation(float rotation) {
    // Both skew rotations are compared: one may differ after setRotationSkewY.
    if (rotationZ_X_ == rotation && rotationZ_Y_ == rotation) return;
    rotationZ_X_ = rotationZ_Y_ = rotation;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (rotationX_ == rotation.x && rotationY_ == rotation.y && rotationZ_X_ == rotation.z &&
        rotationZ_Y_ == rotation.z) {
        return;
    }
    rotationX_ = rotation.x;
    rotationY_ = rotation.y;
    rotationZ_X_ = rotationZ_Y_ = rotation.z;
    markTransformDirty();
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const {
    return Vec3(rotationX_, rotationY_, rotationZ_X_);
}

void Node::setRotationQuat(const Quaternion& quat) {
    rotationQuat_ = quat;
    updateRotation3D();
    markTransformDirty();
}

void Node::setRotationSkewX(float rotationX) {
    if (rotationZ_X_ == rotationX) return;
    rotationZ_X_ = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (rotationZ_Y_ == rotationY) return;
    rotationZ_Y_ = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::updateRotationQuat() {
    // Half angles in radians. Unequal skew rotations are applied by the
    // matrix, so the quaternion then carries no z rotation.
    float halfX = rotationX_ * 0.5f * kRadiansPerDegree;
    float halfY = rotationY_ * 0.5f * kRadiansPerDegree;
    float halfZ = rotationZ_X_ == rotationZ_Y_ ? -rotationZ_X_ * 0.5f * kRadiansPerDegree : 0.0f;
    float sx = std::sin(halfX), cx = std::cos(halfX);
    float sy = std::sin(halfY), cy = std::cos(halfY);
    float sz = std::sin(halfZ), cz = std::cos(halfZ);
    rotationQuat_.x = sx * cy * cz - cx * sy * sz;
    rotationQuat_.y = cx * sy * cz + sx * cy * sz;
    rotationQuat_.z = cx * cy * sz - sx * sy * cz;
    rotationQuat_.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const Quaternion& q = rotationQuat_;
    rotationX_ =
        std::atan2(2.0f * (q.y * q.z + q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kDegreesPerRadian;
    // Rounding can push the sine just past 1, where asin gives NaN.
    float sinY = std::clamp(2.0f * (q.y * q.w - q.x * q.z), -1.0f, 1.0f);
    rotationY_ = std::asin(sinY) * kDegreesPerRadian;
    // atan2 keeps the quadrant: a plain atan folds 120 degrees onto -60.
    rotationZ_X_ = -std::atan2(2.0f * (q.x * q.y + q.z * q.w), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
                   kDegreesPerRadian;
    rotationZ_Y_ = rotationZ_X_;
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
    addChild(child, child->localZOrder_, child->name_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!canAdopt(child)) return;
    addChild(child, localZOrder, child->name_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child)) return;
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child)) return;
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (children_.empty()) children_.reserve(4);
    transformUpdated_ = true;
    reorderChildDirty_ = true;
    children_.pushBack(child);
    child->localZOrder_ = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->orderOfArrival_ = globalOrderOfArrival_++;

    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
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
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    ssize_t at = static_cast<ssize_t>(index);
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
    if (onEnterCallback_) onEnterCallback_();
    transitionFinished_ = false;
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        child->retain();
        child->onEnter();
        child->release();
    }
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

// Visit and draw

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw() {
    draw(director_->getRenderer(), modelViewTransform_, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit() {
    visit(director_->getRenderer(), director_->getMatrix(MatrixStackKind::MODELVIEW), FLAGS_TRANSFORM_DIRTY);
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // A normalized position needs a parent to measure against; without one
    // it waits until the node has one.
    if (usingNormalizedPosition_ && parent_ &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || normalizedPositionDirty_)) {
        const Size& parentSize = parent_->contentSize_;
        position_.set(normalizedPosition_.x * parentSize.width, normalizedPosition_.y * parentSize.height);
        markTransformDirty();
        normalizedPositionDirty_ = false;
    }
    uint32_t flags = parentFlags;
    if (transformUpdated_) flags |= FLAGS_TRANSFORM_DIRTY;
    if (contentSizeDirty_) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // The node's own placement is not applied yet: the subtree shares the
    // parent's matrix.
    if (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) modelViewTransform_ = parentTransform;
    transformUpdated_ = false;
    contentSizeDirty_ = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    director_->pushMatrix(MatrixStackKind::MODELVIEW);
    director_->loadMatrix(MatrixStackKind::MODELVIEW, modelViewTransform_);

    ssize_t i = 0;
    if (!children_.empty()) {
        sortAllChildren();
        for (; i < children_.size(); ++i) {
            Node* child = children_.at(i);
            if (child->localZOrder_ >= 0) break;
            child->visit(renderer, modelViewTransform_, flags);
        }
    }
    draw(renderer, modelViewTransform_, flags);
    for (; i < children_.size(); ++i)
        children_.at(i)->visit(renderer, modelViewTransform_, flags);

    director_->popMatrix(MatrixStackKind::MODELVIEW);
}

Scene* Node::getScene() const {
    if (!parent_) return nullptr;
    const Node* root = parent_;
    while (root->parent_)
        root = root->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    cameraMask_ = mask;
    if (!applyChildren) return;
    for (Node* child : children_)
        child->setCameraMask(mask, applyChildren);
}

// Services

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == eventDispatcher_) return;
    if (eventDispatcher_) eventDispatcher_->removeEventListenersForTarget(this, false);
    safeAssign(eventDispatcher_, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == actionManager_) return;
    stopAllActions();
    safeAssign(actionManager_, actionManager);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == scheduler_) return;
    unscheduleAllCallbacks();
    safeAssign(scheduler_, scheduler);
}

Action* Node::runAction(Action* action) {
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

void Node::update(float) {}

} // namespace ember
