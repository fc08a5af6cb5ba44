#include "ember/graphics/nodes/Node.h"

#include "ember/graphics/actions/ActionManager.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/ComponentContainer.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/shaders/GLProgramState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <regex>

namespace ember {

int64_t Node::globalOrderOfArrival_ = 1;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

bool nodeComparisonLess(const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// dst = parent * local, for a local matrix of the 2-D form (see
// compute2DTransform): the full product's sums in the same order, less the
// terms that are zero. dst may be parent.
void multiplyBy2DTransform(const Mat4& parent, const Mat4& local, Mat4* dst) {
    const float* p = parent.m;
    const float a = local.m[0], b = local.m[1], c = local.m[4], d = local.m[5];
    const float sz = local.m[10], tx = local.m[12], ty = local.m[13];
    float product[16];
    for (int row = 0; row < 4; ++row) {
        product[row] = p[row] * a + p[4 + row] * b;
        product[4 + row] = p[row] * c + p[4 + row] * d;
        product[8 + row] = p[8 + row] * sz;
        product[12 + row] = (p[row] * tx + p[4 + row] * ty) + p[12 + row];
    }
    std::memcpy(dst->m, product, sizeof(product));
}

size_t hashName(const std::string& name) {
    return std::hash<std::string>{}(name);
}

} // namespace

Node::Node() {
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
    removeAllComponents();
    delete componentContainer_;
    componentContainer_ = nullptr;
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
    child->orderOfArrival_ = nextOrderOfArrival();
    child->localZOrder_ = localZOrder;
}

int64_t Node::nextOrderOfArrival() {
    return globalOrderOfArrival_++;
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
    child->orderOfArrival_ = nextOrderOfArrival();

    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
    // The newcomer takes the cascaded values at once.
    if (cascadeColorEnabled_) updateCascadeColor();
    if (cascadeOpacityEnabled_) updateCascadeOpacity();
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
    draw(FrameContext::current()->getRenderer(), modelViewTransform_, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit() {
    const FrameContext* frame = FrameContext::current();
    visit(frame->getRenderer(), frame->getMatrix(MatrixStackKind::MODELVIEW), FLAGS_TRANSFORM_DIRTY);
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
    // Unchanged frames keep last frame's matrix.
    if (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) {
        const Mat4& local = getNodeToParentTransform();
        if (&local == &transform_ && transformIs2D_) {
            multiplyBy2DTransform(parentTransform, local, &modelViewTransform_);
            modelViewIs2D_ = true;
        } else {
            Mat4::multiply(parentTransform, local, &modelViewTransform_);
            modelViewIs2D_ = false;
        }
    }
    transformUpdated_ = false;
    contentSizeDirty_ = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    FrameContext* frame = FrameContext::current();
    frame->pushMatrix(MatrixStackKind::MODELVIEW);
    frame->loadMatrix(MatrixStackKind::MODELVIEW, modelViewTransform_);

    // The camera mask decides about this node's own drawing only; children
    // are visited whatever it says.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    ssize_t i = 0;
    if (!children_.empty()) {
        sortAllChildren();
        for (; i < children_.size(); ++i) {
            Node* child = children_.at(i);
            if (child->localZOrder_ >= 0) break;
            child->visit(renderer, modelViewTransform_, flags);
        }
    }
    if (visibleByCamera) draw(renderer, modelViewTransform_, flags);
    for (; i < children_.size(); ++i)
        children_.at(i)->visit(renderer, modelViewTransform_, flags);

    frame->popMatrix(MatrixStackKind::MODELVIEW);
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (camera->getCameraFlag() & cameraMask_) != 0;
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

void Node::update(float dt) {
    if (componentContainer_ && !componentContainer_->isEmpty()) componentContainer_->visit(dt);
}

// Transforms

const Mat4& Node::getNodeToParentTransform() const {
    if (transformDirty_ || translationDirty_) computeNodeToParentTransform();
    return transform_;
}

void Node::computeNodeToParentTransform() const {
    if (!transformDirty_ && transformIs2D_) {
        updateTranslation2D(&transform_);
    } else {
        if (!transformIs2D_) transform_ = Mat4::IDENTITY;
        transformIs2D_ = compute2DTransform(&transform_);
        if (!transformIs2D_) computeFullTransform(&transform_);
    }
    transformDirty_ = false;
    translationDirty_ = false;
}

bool Node::compute2DTransform(Mat4* out) const {
    // A rotation in the x-y plane only: the quaternion's x and y are zero.
    if (skewX_ != 0.0f || skewY_ != 0.0f || positionZ_ != 0.0f || rotationQuat_.x != 0.0f ||
        rotationQuat_.y != 0.0f || rotationZ_X_ != rotationZ_Y_ || useAdditionalTransform_) {
        return false;
    }
    // The full path's operations in the same order, less the terms that
    // are zero here, so both give the same floats.
    const float z2 = rotationQuat_.z + rotationQuat_.z;
    const float zz = rotationQuat_.z * z2;
    const float wz = rotationQuat_.w * z2;
    const float cosine = 1.0f - zz;
    const float sine = wz;
    const float minusSine = 0.0f - wz;
    const float anchorX = anchorPointInPoints_.x * scaleX_;
    const float anchorY = anchorPointInPoints_.y * scaleY_;
    Placement2D& p = placement2D_;
    p.anchorX = anchorX;
    p.anchorY = anchorY;
    p.turnedAnchorX = cosine * -anchorX + minusSine * -anchorY;
    p.turnedAnchorY = sine * -anchorX + cosine * -anchorY;
    // As Vec2::equals(Vec2::ZERO) judges it.
    p.hasAnchor = !(std::fabs(anchorPointInPoints_.x) < FLT_EPSILON && std::fabs(anchorPointInPoints_.y) < FLT_EPSILON);
    float* m = out->m;
    m[0] = cosine * scaleX_;
    m[1] = sine * scaleX_;
    m[4] = minusSine * scaleY_;
    m[5] = cosine * scaleY_;
    m[10] = scaleZ_;
    updateTranslation2D(out);
    return true;
}

void Node::computeFullTransform(Mat4* out) const {
    float x = position_.x;
    float y = position_.y;
    const float z = positionZ_;
    if (ignoreAnchorPointForPosition_) {
        x += anchorPointInPoints_.x;
        y += anchorPointInPoints_.y;
    }
    const bool needsSkew = skewX_ != 0.0f || skewY_ != 0.0f;
    // The anchor in scaled points: rotation and scale turn about it.
    const Vec2 anchor(anchorPointInPoints_.x * scaleX_, anchorPointInPoints_.y * scaleY_);
    if (!needsSkew && !anchorPointInPoints_.equals(Vec2::ZERO)) {
        x -= anchor.x;
        y -= anchor.y;
    }
    Mat4 translation;
    Mat4::createTranslation(x + anchor.x, y + anchor.y, z, &translation);

    Mat4::createRotation(rotationQuat_, out);
    if (rotationZ_X_ != rotationZ_Y_) {
        // Unequal skew rotations turn the two axes apart; the quaternion
        // then holds no z rotation, so this mix is the whole of it.
        const float p = rotationZ_X_ * kRadiansPerDegree;
        const float q = rotationZ_Y_ * kRadiansPerDegree;
        const float cosP = std::cos(p), sinP = std::sin(p);
        const float cosQ = std::cos(q), sinQ = std::sin(q);
        float* m = out->m;
        for (int column = 0; column < 3; ++column) {
            const float row0 = m[column * 4];
            const float row1 = m[column * 4 + 1];
            m[column * 4] = cosQ * row0 + sinP * row1;
            m[column * 4 + 1] = -sinQ * row0 + cosP * row1;
        }
    }
    Mat4::multiply(translation, *out, out);
    out->translate(-anchor.x, -anchor.y, 0.0f);

    float* m = out->m;
    if (scaleX_ != 1.0f) {
        m[0] *= scaleX_;
        m[1] *= scaleX_;
        m[2] *= scaleX_;
    }
    if (scaleY_ != 1.0f) {
        m[4] *= scaleY_;
        m[5] *= scaleY_;
        m[6] *= scaleY_;
    }
    if (scaleZ_ != 1.0f) {
        m[8] *= scaleZ_;
        m[9] *= scaleZ_;
        m[10] *= scaleZ_;
    }

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(skewY_ * kRadiansPerDegree);
        skew.m[4] = std::tan(skewX_ * kRadiansPerDegree);
        out->multiply(skew);
        const Vec2& a = anchorPointInPoints_;
        if (!a.equals(Vec2::ZERO)) {
            m[12] -= m[0] * a.x + m[4] * a.y;
            m[13] -= m[1] * a.x + m[5] * a.y;
        }
    }

    if (useAdditionalTransform_) out->multiply(additionalTransform_);
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineTransformFromMat4(getNodeToParentTransform());
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    transform_ = transform;
    transformIs2D_ = false;
    transformDirty_ = false;
    translationDirty_ = false;
    transformUpdated_ = true;
    // The cached inverse belongs to the matrix being replaced.
    inverseDirty_ = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (inverseDirty_) {
        inverse_ = getNodeToParentTransform().getInversed();
        inverseDirty_ = false;
    }
    return inverse_;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineTransformFromMat4(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 transform = getNodeToParentTransform();
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        Mat4::multiply(ancestor->getNodeToParentTransform(), transform, &transform);
    return transform;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform transform = getNodeToParentAffineTransform();
    for (const Node* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        transform = affineTransformConcat(transform, ancestor->getNodeToParentAffineTransform());
    return transform;
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return affineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform) {
        additionalTransform_ = *additionalTransform;
        useAdditionalTransform_ = true;
    } else {
        useAdditionalTransform_ = false;
    }
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec4 point(worldPoint.x, worldPoint.y, 0.0f, 1.0f);
    getWorldToNodeTransform().transformVector(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec4 point(nodePoint.x, nodePoint.y, 0.0f, 1.0f);
    getNodeToWorldTransform().transformVector(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorPointInPoints_;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorPointInPoints_);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

Rect Node::getBoundingBox() const {
    const Rect rect(0.0f, 0.0f, contentSize_.width, contentSize_.height);
    return rectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform() {
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateTransform();
}

// Name search

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (!callback) return;
    bool recursive = false;
    std::string pattern = name;
    if (name.size() >= 3) {
        if (pattern.compare(0, 2, "//") == 0) {
            recursive = true;
            pattern.erase(0, 2);
        }
        // Judged on what is left after "//", so "//.." cannot cut past the
        // start of the text.
        const std::string parent = "/..";
        if (name.size() >= 4 && pattern.size() >= parent.size() &&
            pattern.compare(pattern.size() - parent.size(), parent.size(), parent) == 0) {
            pattern.erase(pattern.size() - parent.size());
            pattern.insert(0, "[[:alnum:]]+/");
        }
    }
    // A malformed pattern throws from the regular-expression library; it
    // must not end the program.
    try {
        if (recursive) {
            doEnumerateRecursive(this, pattern, callback);
        } else {
            doEnumerate(pattern, callback);
        }
    } catch (const std::regex_error& error) {
        log("Node: invalid name pattern \"%s\": %s", name.c_str(), error.what());
    }
}

bool Node::doEnumerate(const std::string& pattern, const std::function<bool(Node*)>& callback) const {
    const size_t slash = pattern.find('/');
    const bool hasRest = slash != std::string::npos;
    const std::string level = hasRest ? pattern.substr(0, slash) : pattern;
    const std::string rest = hasRest ? pattern.substr(slash + 1) : std::string();
    const std::regex expression(level);

    // The callback may add or remove children: walk by index and hold the
    // child while it is searched.
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        if (!std::regex_match(child->name_, expression)) continue;
        child->retain();
        const bool stop = hasRest ? child->doEnumerate(rest, callback) : callback(child);
        child->release();
        if (stop) return true;
    }
    return false;
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& pattern,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(pattern, callback)) return true;
    for (ssize_t i = 0; i < node->children_.size(); ++i) {
        Node* child = node->children_.at(i);
        child->retain();
        const bool stop = doEnumerateRecursive(child, pattern, callback);
        child->release();
        if (stop) return true;
    }
    return false;
}

// Colour and opacity

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = displayedOpacity_ = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255.0);
    updateColor();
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
    if (parent_ && parent_->isCascadeOpacityEnabled()) parentOpacity = parent_->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    displayedOpacity_ = realOpacity_;
    for (ssize_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    realColor_ = displayedColor_ = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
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
    if (glProgramState == glProgramState_) return;
    safeAssign(glProgramState_, glProgramState);
}

void Node::setGLProgram(GLProgram* program) {
    if (glProgramState_ && glProgramState_->getGLProgram() == program) return;
    // The state is shared by every node drawing with the program.
    safeAssign(glProgramState_, GLProgramState::getOrCreateWithGLProgram(program));
}

GLProgram* Node::getGLProgram() const {
    return glProgramState_ ? glProgramState_->getGLProgram() : nullptr;
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body) log("Node: physics bodies are not supported; the body is ignored");
}

} // namespace ember
