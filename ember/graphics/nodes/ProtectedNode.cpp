/*
 * Keeps a second list of children, protectedChildren_, beside Node's ordinary ones. Each protected
 * child is parented to this node and given an order-of-arrival stamp when added or reordered.
 * Those changes set reorderProtectedChildDirty_, and visitContents sorts both lists before handing
 * the protected children to visitInOrder. Life-cycle calls, cleanup, cascaded colour and opacity,
 * and the camera mask reach the node first and then its protected children. Walks that run
 * callbacks hold each child with retain and release, because a callback may change the list.
 */
#include "ember/graphics/nodes/ProtectedNode.h"

#include <algorithm>
#include <new>

namespace ember {

namespace {

// Runs call on every node of list, by index and re-reading the count, each
// held across its call: a callback may add or remove siblings.
template <class Call> void forEachHeld(Vector<Node*>& list, Call call) {
    for (ssize_t i = 0; i < list.size(); ++i) {
        Node* node = list.at(i);
        node->retain();
        call(node);
        node->release();
    }
}

} // namespace

ProtectedNode* ProtectedNode::create() {
    return initAndAutorelease(new (std::nothrow) ProtectedNode(), &ProtectedNode::init);
}

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode() {
    // Protected children outliving this node through other owners must not
    // point back.
    for (Node* child : protectedChildren_)
        child->setParent(nullptr);
}

void ProtectedNode::stampArrival(Node* child) {
    child->setOrderOfArrival(nextOrderOfArrival());
}

// Adding and removing

void ProtectedNode::addProtectedChild(Node* child) {
    if (!child) return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child)) return;
    if (protectedChildren_.empty()) protectedChildren_.reserve(4);
    // Marks the list for sorting on the next visit; until then pushBack leaves it in arrival
    // order.
    reorderProtectedChildDirty_ = true;
    protectedChildren_.pushBack(child);
    // Before the parent is set, so the child's reorder goes nowhere.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    stampArrival(child);

    // A child that joins a running node is entered at once, and is told the enter transition
    // finished only if this node's transition already has.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
    showCascadedValues(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    // Returns the first match in list order; with duplicate tags, sorting decides which one that
    // is.
    for (Node* child : protectedChildren_) {
        if (child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool doCleanup) {
    // Held across the callbacks, which may remove or move the child.
    child->retain();
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    // The index is looked up after the callbacks, which may have moved or removed the child; if
    // the child is gone, nothing is erased.
    ssize_t at = protectedChildren_.getIndex(child);
    if (at >= 0) protectedChildren_.erase(at);
    child->release();
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || protectedChildren_.empty()) return;
    // A node that is not one of the protected children is left alone.
    if (protectedChildren_.getIndex(child) >= 0) detachProtectedChild(child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    if (protectedChildren_.empty()) return;
    // Walk a retaining copy and skip any child that has already left.
    Vector<Node*> leaving(protectedChildren_);
    for (Node* child : leaving) {
        if (child->getParent() != this) continue;
        if (running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    // Protected children added by the callbacks stay.
    Vector<Node*> staying;
    for (Node* child : protectedChildren_) {
        if (child->getParent() == this) staying.pushBack(child);
    }
    protectedChildren_.swap(staying);
}

// Order

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    // Takes any child without checking that it is protected; the new arrival stamp and z order
    // count at the next sort.
    reorderProtectedChildDirty_ = true;
    stampArrival(child);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::reorderChild(Node* child, int localZOrder) {
    // Only a protected child of this node is handled here; anything else goes to
    // Node::reorderChild.
    if (!child || child->getParent() != this || !protectedChildren_.contains(child)) {
        Node::reorderChild(child, localZOrder);
        return;
    }
    reorderProtectedChildDirty_ = true;
    stampArrival(child);
    child->setLocalZOrderRaw(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!reorderProtectedChildDirty_) return;
    // stable_sort keeps nodes that compare equal in their current list order.
    std::stable_sort(protectedChildren_.begin(), protectedChildren_.end(), nodeComparisonLess);
    reorderProtectedChildDirty_ = false;
}

// Visit

bool ProtectedNode::prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
    // Unlike Node, whose camera check covers its own drawing only, a masked-out ProtectedNode
    // fails prepareVisit, so neither it nor any child is visited. visitContents therefore passes
    // true.
    return isVisitableByVisitingCamera() && Node::prepareVisit(parentTransform, parentFlags, flags);
}

void ProtectedNode::visitContents(Renderer* renderer, uint32_t flags) {
    // Both lists are sorted before the walk, the protected one only when it is marked dirty.
    sortAllChildren();
    sortAllProtectedChildren();
    visitInOrder(renderer, flags, true, protectedChildren_);
}

// Life cycle: the node (with its ordinary children) first, then the
// protected children, so they enter after the node resumed and exit after it
// paused.

void ProtectedNode::onEnter() {
    Node::onEnter();
    forEachHeld(protectedChildren_, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachHeld(protectedChildren_, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachHeld(protectedChildren_, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachHeld(protectedChildren_, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachHeld(protectedChildren_, [](Node* child) { child->cleanup(); });
}

// Colour, opacity and camera mask

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // Protected children cascade from this node's displayed opacity as just updated, not from
    // parentOpacity.
    const uint8_t opacity = getDisplayedOpacity();
    for (Node* child : protectedChildren_)
        child->updateDisplayedOpacity(opacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    const Color3B color = getDisplayedColor();
    for (Node* child : protectedChildren_)
        child->updateDisplayedColor(color);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // With cascading off, protected children are reset to full opacity rather than to this node's.
    for (Node* child : protectedChildren_)
        child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    // Likewise, protected children are reset to white.
    for (Node* child : protectedChildren_)
        child->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    // Protected children take the mask only with applyChildren, as ordinary ones do.
    if (!applyChildren) return;
    for (Node* child : protectedChildren_)
        child->setCameraMask(mask, applyChildren);
}

} // namespace ember
