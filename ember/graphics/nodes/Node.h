#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Vector.h"
#include "ember/foundation/scheduler/Timer.h"
#include "ember/foundation/math/AffineTransform.h"
#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Lanes.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Quaternion.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/renderer/MovingQuad.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace ember {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class FrameContext;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

// The element of the scene graph and the base of everything placed or drawn.
//
// Ownership: a parent retains its children; a child does not retain its
// parent. Every node retains the runtime's (the director's) scheduler,
// action manager and event dispatcher, taken when it is constructed, and relays its timers,
// actions and listeners to them. Lengths are design points, angles degrees,
// positions in the parent's space with the origin at the bottom left.
//
// A node is detached, attached (in a tree that is not running) or running
// (between its onEnter and onExit). Adding a child to a running node enters
// the child at once; detaching it from a running node exits it.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Bits of the flags passed down a visit.
    enum : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1,
        FLAGS_CONTENT_SIZE_DIRTY = 2,
        FLAGS_RENDER_AS_3D = 8,
    };

    ~Node() override;

    // "<Node | Tag = %d" with the tag.
    virtual std::string getDescription() const;

    // Drawing order among siblings: lower first, then by arrival. A change
    // goes through the parent's reorderChild, so the node also comes after
    // the siblings that already have the new value.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only: the parent is not told to reorder.
    virtual void setLocalZOrderRaw(int localZOrder) { localZOrder_ = localZOrder; }
    virtual int getLocalZOrder() const { return localZOrder_; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return globalZOrder_; }
    // Tie-break among siblings of equal local z; stamped from a process-wide
    // counter whenever a child is added or reordered. 64 bits: a long-running
    // program must never wrap it, or new children would sort before old ones.
    void setOrderOfArrival(int64_t orderOfArrival) { orderOfArrival_ = orderOfArrival; }
    int64_t getOrderOfArrival() const { return orderOfArrival_; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return scaleX_; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return scaleY_; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return scaleZ_; }
    virtual void setScale(float scale);
    // The x scale.
    virtual float getScale() const { return scaleX_; }
    virtual void setScale(float scaleX, float scaleY);

    // Position of the anchor point in the parent's space.
    virtual void setPosition(const Vec2& position);
    // Position as a fraction of the parent's content size, applied at visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return position_; }
    virtual const Vec2& getNormalizedPosition() const { return normalizedPosition_; }
    // Inline: the common way to move things every frame.
    virtual void setPosition(float x, float y) {
        if (position_.x == x && position_.y == y) return;
        position_.set(x, y);
        // A clean 2-D matrix only needs its translation again.
        if (marks_.transformIs2D && !marks_.transformDirty) {
            marks_.translationDirty = true;
            marks_.inverseDirty = true;
            marks_.transformUpdated = true;
            marks_.usingNormalizedPosition = false;
        } else {
            setTransformMarks();
            marks_.usingNormalizedPosition = false;
        }
    }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return position_.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return position_.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float z);
    virtual void setZCoordinate(float z) { setPositionZ(z); }
    virtual float getPositionZ() const { return positionZ_; }
    virtual float getZCoordinate() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return skewX_; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return skewY_; }

    // Anchor as a fraction of the content size.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual const Vec2& getAnchorPointInPoints() const { return anchorPointInPoints_; }
    // Untransformed size of the node.
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return contentSize_; }

    // An invisible node and its whole subtree are not visited.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return visible_; }

    // Clockwise for positive angles; sets both skew rotations.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return rotationZ_X_; }
    // (about x, about y, in the x-y plane).
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return rotationQuat_; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return rotationZ_X_; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return rotationZ_Y_; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // With this set the position places the node's origin, not its anchor.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    // The child is retained. A null child, this node or one of its ancestors,
    // or a node that already has a parent is refused (and logged): detach it
    // from its parent first.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls callback with each child whose whole name matches name, an
    // ECMAScript regular expression, until the callback answers true.
    // "a/b" matches the children b of the children a; a leading "//" searches
    // the whole subtree, each node's own children before their subtrees; a
    // trailing "/.." matches the rest under any alphanumerically named child.
    // An invalid expression is logged and matches nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    // Children in their stored order: insertion order until the next visit
    // sorts them.
    virtual Vector<Node*>& getChildren() { return children_; }
    virtual const Vector<Node*>& getChildren() const { return children_; }
    virtual ssize_t getChildrenCount() const { return children_.size(); }
    // Not retained. Only the tree operations should call this.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return parent_; }
    virtual const Node* getParent() const { return parent_; }

    // removeChild with cleanup on the parent; nothing without a parent. The
    // node may be destroyed by the call.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Exits the child when this node is running, cleans it up when asked,
    // clears its parent and releases it. Nothing when it is not a child.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Gives the child a new arrival stamp and local z; the order takes effect
    // at the next sort.
    virtual void reorderChild(Node* child, int localZOrder);
    // Stable sort by local z, then arrival; only when a change marked it.
    virtual void sortAllChildren();

    virtual int getTag() const { return tag_; }
    virtual void setTag(int tag) { tag_ = tag; }
    virtual const std::string& getName() const { return name_; }
    virtual void setName(const std::string& name);
    // Not owned.
    virtual void* getUserData() { return userData_; }
    virtual const void* getUserData() const { return userData_; }
    virtual void setUserData(void* userData) { userData_ = userData; }
    // Retained.
    virtual Ref* getUserObject() { return userObject_; }
    virtual const Ref* getUserObject() const { return userObject_; }
    virtual void setUserObject(Ref* userObject);

    // The shader program state that drawing subclasses draw with; retained.
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return glProgramState_; }
    // Switches to the shared state of program (none for null).
    virtual void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;

    virtual bool isRunning() const { return running_; }
    // Children enter first, then the node resumes and becomes running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    // The node pauses and stops running first, then its children exit.
    virtual void onExit();
    // Removes the node's actions, timers and update, then its children's.
    // Event listeners stay registered.
    virtual void cleanup();

    // Queues the node's own render commands; empty here. transform is the
    // node's model-view matrix, flags the FLAGS_ bits of this visit.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // Skips an invisible node; otherwise runs the visit's steps below
    // (prepareVisit, the model-view scope, visitContents), by default:
    // visits the children of negative local z, draws the node, then visits
    // the rest. parentTransform is the parent's model-view matrix.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // With the frame context's renderer, this node's matrix and the transform flag.
    // Not virtual, so subclasses overriding the full forms hide nothing.
    void draw();
    // With the frame context's renderer and model-view top, and the transform flag.
    void visit();
    // True when no camera is rendering, or when the rendering camera's flag
    // shares a bit with this node's camera mask.
    bool isVisitableByVisitingCamera() const;

    // The root of the node's tree when it is a scene; null without a parent.
    virtual Scene* getScene() const;

    // Node space -> parent space, recomputed only after a placement change.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    // Replaces the computed matrix until the next placement change.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    // Node space -> the space of the root of the node's tree.
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }
    // Applied after the node's own placement; null stops using it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform) {
        setAdditionalTransform(&additionalTransform);
    }

    // World points are in the root's space, node points in this node's space
    // with the origin at its bottom-left corner; the AR forms measure node
    // points from the anchor point instead.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The touch's scene location in node space; a null touch gives (0, 0).
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;

    // The content rectangle in the parent's space (axis-aligned bounds).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }
    // Batch hook: sprites in a batch refresh their quads; here it only
    // recurses.
    virtual void updateTransform();

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return actionManager_; }
    virtual const ActionManager* getActionManager() const { return actionManager_; }
    // Starts the action on this node, paused while the node is not running.
    // Returns the action.
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    size_t getNumberOfRunningActions() const;

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return scheduler_; }
    virtual const Scheduler* getScheduler() const { return scheduler_; }

    // Timers and the per-frame update; each starts paused while the node is
    // not running. Intervals and delays in seconds.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    // A null selector is ignored.
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();

    // Continue or hold the node's timers, actions and listeners (this node
    // only, not its children).
    virtual void resume();
    virtual void pause();
    // The per-frame hook run by scheduleUpdate; dt in seconds.
    virtual void update(float dt);

    // Real values are the node's own; displayed ones are multiplied by the
    // parent's displayed values when the parent cascades them (channel *
    // parent / 255, truncated).
    virtual uint8_t getOpacity() const { return realOpacity_; }
    virtual uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return cascadeOpacityEnabled_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return realColor_; }
    virtual const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return cascadeColorEnabled_; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // Components are owned through a container made on the first add. The
    // removals answer false when there is no container.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    Component* getComponent(const std::string& name) const;

    // Physics is not part of this engine: only null is accepted, so the
    // node never has a body.
    virtual void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return nullptr; }

    // Bit set of the cameras that draw this node.
    unsigned short getCameraMask() const { return cameraMask_; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

    // Optional hooks run first in the matching life-cycle operation.
    void setOnEnterCallback(const std::function<void()>& callback) { onEnterCallback_ = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { onExitCallback_ = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        onEnterTransitionDidFinishCallback_ = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        onExitTransitionDidStartCallback_ = callback;
    }

    // The model-view matrix of the last visit.
    const Mat4& getModelViewTransform() const { return modelViewTransform_; }

    virtual bool init();

protected:
    // Takes the runtime's services; subclasses' factories create nodes.
    Node();

    // Pushes the frame's model-view stack and loads a node's matrix, for
    // the node's drawing and its children; pops the stack when it ends.
    // Does nothing when not engaged.
    class ModelViewScope {
    public:
        explicit ModelViewScope(const Mat4& modelView, bool engaged = true);
        ~ModelViewScope();
        ModelViewScope(const ModelViewScope&) = delete;
        ModelViewScope& operator=(const ModelViewScope&) = delete;

    private:
        FrameContext* frame_;
    };

    // The steps of visit that differ from class to class, in the order it
    // runs them, each only when the one before went on.
    //
    // Makes the node's matrices for this visit and the flags for its
    // children; false skips the node and its subtree. *flags holds the
    // parent's flags until it is set. Here processParentFlags, always going
    // on.
    virtual bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
        *flags = processParentFlags(parentTransform, parentFlags);
        return true;
    }
    // After prepareVisit skipped the subtree: the changes flags carry reached
    // none of it, so the node's next visit passes them on (a later camera's
    // pass in the same frame, say). The matrix is made again then, whole.
    void keepChangesForNextVisit(uint32_t flags) {
        if (flags & FLAGS_TRANSFORM_DIRTY) marks_.transformUpdated = true;
        if (flags & FLAGS_CONTENT_SIZE_DIRTY) marks_.contentSizeDirty = true;
        if (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) marks_.modelViewIs2D = false;
    }
    // Whether the node's drawing or its children read the director's
    // model-view stack, so that visit loads the node's matrix onto it.
    virtual bool usesModelViewStack() const { return true; }
    // The children and the node's own drawing, inside the model-view scope.
    // Here the ordered walk, drawing the node when the visiting camera
    // takes it (children are visited whatever it says).
    virtual void visitContents(Renderer* renderer, uint32_t flags);

    // What a walk over a node's children knows for all of them when a
    // child that has only moved may be visited the short way: the node's
    // matrix is unchanged and 2-D (flags without FLAGS_TRANSFORM_DIRTY and
    // FLAGS_RENDER_AS_3D), a camera visits and its pass is open.
    struct ChildWalk {
        // The node whose visit the walk has called, with the walk's
        // renderer and flags and the parent's model-view matrix; null
        // around the parent's own drawing. Another visit of that node
        // while this is set can only come from the node's own code.
        const Node* child;
        // The culling window's centre and half extents, or null when
        // nothing is culled.
        const MovingQuad::HalfWindow* halfWindow;
        unsigned short cameraFlag;
    };
    // The walk of visitInOrder whose children are being visited, when it
    // is such a walk; else null. A child checks that it was visited by it:
    // the walk's child is itself.
    static const ChildWalk* currentChildWalk() { return childWalk_; }

    // A second list for visitInOrder: none.
    struct NoNodes {
        ssize_t size() const { return 0; }
        Node* at(ssize_t) const { return nullptr; }
    };
    // The ordered walk, lists sorted beforehand: the children, then the
    // nodes of second, of negative local z; the node's own draw when
    // drawSelf; then the rest of second and the rest of the children.
    // Each list keeps its own order; second is a sequence with size() and
    // at(), read again at every step as the children are.
    template <typename List>
    void visitInOrder(Renderer* renderer, uint32_t flags, bool drawSelf, const List& second) {
        ChildWalk walk;
        const ChildWalk* outer = childWalk_;
        childWalk_ = beginChildWalk(renderer, flags, &walk) ? &walk : nullptr;
        auto visitChild = [&](Node* node) {
            walk.child = node;
            node->visit(renderer, modelViewTransform_, flags);
        };
        // A visit may add or remove children: the array is read again at
        // every step, by index, which the loop bounds already.
        ssize_t i = 0;
        for (; i < children_.size(); ++i) {
            Node* child = children_.begin()[i];
            if (child->localZOrder_ >= 0) break;
            visitChild(child);
        }
        ssize_t j = 0;
        for (; j < second.size(); ++j) {
            Node* node = second.at(j);
            if (node->localZOrder_ >= 0) break;
            visitChild(node);
        }
        // The node's own drawing is no child's visit.
        walk.child = nullptr;
        if (drawSelf) draw(renderer, modelViewTransform_, flags);
        for (; j < second.size(); ++j)
            visitChild(second.at(j));
        for (;; ++i) {
            const auto at = children_.begin() + i;
            const auto end = children_.end();
            if (at >= end) break;
            if (end - at > VISIT_AHEAD) at[VISIT_AHEAD]->prefetchForVisit();
            visitChild(*at);
        }
        childWalk_ = outer;
    }
    // Children are asked for their lines this many visits ahead: a walk over
    // thousands of nodes finds few of them in the caches, and a visit waits
    // for each line it reads.
    static constexpr ssize_t VISIT_AHEAD = 8;
    // The lines a moved node's visit reads: the first (vtable pointer,
    // position, marks), the one that begins with the model-view translation,
    // and the second after that, where a sprite's moving quad begins (the
    // visit writes its translation).
    void prefetchForVisit() const {
        const char* translation = reinterpret_cast<const char*>(&modelViewTransform_.m[12]);
        __builtin_prefetch(this);
        __builtin_prefetch(translation);
        __builtin_prefetch(translation + 128);
    }
    // Fills walk for a walk over this node's children with flags when it
    // is one where a child may be visited the short way.
    bool beginChildWalk(Renderer* renderer, uint32_t flags, ChildWalk* walk) const;

    // Exits, cleans up and releases the child at index.
    void detachChild(Node* child, size_t index, bool doCleanup);
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    bool canAdopt(const Node* child) const;
    // After child joined this node: it shows the colour and opacity this
    // node cascades, or its own.
    void showCascadedValues(Node* child);
    // The process-wide arrival counter's value, which then advances; every
    // added or reordered child (protected ones too) is stamped with it.
    static int64_t nextOrderOfArrival();

    // Sets the three marks that make the transform be recomputed, and
    // tells the subclass.
    void markTransformDirty() {
        setTransformMarks();
        placementChanged();
    }
    // The marks alone, as a move through setPosition sets them.
    void setTransformMarks() {
        marks_.inverseDirty = true;
        marks_.transformDirty = true;
        marks_.transformUpdated = true;
    }
    // Runs after every change of the placement (or of the node-to-parent
    // matrix set in its place) but a move through setPosition(float, float),
    // which a subclass sees through its own override, so that moving calls
    // nothing: for a subclass that keeps something made from the placement
    // outside the visit. Empty here.
    virtual void placementChanged() {}
    void updateRotationQuat();
    void updateRotation3D();
    // Folds the parent's flags with this node's own changes.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    void computeNodeToParentTransform() const;
    // Node space -> parent space for any placement (3-D rotation, skew, z,
    // the additional transform).
    void computeFullTransform(Mat4* out) const;
    // The same for a node with no 3-D rotation, no skew, no z and no
    // additional transform, where the matrix has the 2-D form: only m[0],
    // m[1], m[4], m[5], m[10], m[12] and m[13] are written, the rest must
    // already be the identity's. False, with nothing written, for any other
    // node. Agrees with computeFullTransform to the last bit for finite
    // values.
    bool compute2DTransform(Mat4* out) const;
    // Rewrites m[12] and m[13] of a matrix of the 2-D form from the
    // position, with what compute2DTransform kept of the rest.
    void updateTranslation2D(Mat4* out) const {
        const Lanes translation = translation2D();
        out->m[12] = translation[0];
        out->m[13] = translation[1];
    }
    // The same translation, x and y at once, each as the full path sums it,
    // with the steps that it skips for this node made with values that
    // change no float.
    Lanes translation2D() const {
        const Placement2D& p = placement2D_;
        return (((loadPair(&position_.x) + loadPair(p.ignoredAnchor)) - loadPair(p.subtractedAnchor)) +
                loadPair(p.anchor)) +
               loadPair(p.turnedAnchor);
    }
    // processParentFlags for a node that has only moved since its last
    // visit, under its parent's own, unchanged matrix, and whose class
    // leaves getNodeToParentTransform as it is: only the translations of
    // the node's matrices are made again. Answers the flags for the
    // children; false, with nothing done, in any other case.
    bool processMoveOnly(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
        if (!hasOnlyMoved() || (parentFlags & FLAGS_TRANSFORM_DIRTY) || !parent_ ||
            &parentTransform != &parent_->modelViewTransform_) {
            return false;
        }
        moveOnly(parentTransform);
        *flags = parentFlags | FLAGS_TRANSFORM_DIRTY;
        return true;
    }
    // Whether only the position changed since the node's matrices, of the
    // 2-D form, were made.
    bool hasOnlyMoved() const {
        return marksAre(Marks{true, false, true, true, true, false, true, true},
                        Marks{true, false, true, false, false, false, true, false});
    }
    // Whether nothing of the placement changed since they were made: the
    // marks of hasOnlyMoved but for the move (the translation of transform_
    // may be made again or not yet).
    bool hasStayed() const {
        return marksAre(Marks{false, false, true, true, true, false, true, true},
                        Marks{false, false, false, false, false, false, true, false});
    }
    // processMoveOnly's work once it has decided. transform_'s translation
    // is left to getNodeToParentTransform (translationDirty stays set), so
    // the visit writes only the product's.
    void moveOnly(const Mat4& parentTransform) {
        const Lanes translation = translation2D();
        // The translation column of the product with the parent's matrix,
        // summed as Mat4::multiply sums it; the other columns still hold.
        const float* p = parentTransform.m;
        storeLanes((loadLanes(p) * broadcastLane<0>(translation) +
                    loadLanes(p + 4) * broadcastLane<1>(translation)) +
                       loadLanes(p + 12),
                   modelViewTransform_.m + 12);
        marks_.transformUpdated = false;
    }

    // Name search steps; each answers true when the callback asked to stop.
    bool doEnumerate(const std::string& pattern, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& pattern,
                              const std::function<bool(Node*)>& callback) const;

    // Cascade steps: take the parent's displayed value, or hand white or
    // full opacity to the children.
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Runs after every change of the displayed colour or opacity; drawing
    // subclasses refresh their vertex colours here.
    virtual void updateColor() {}

    // Side by side: moving a node writes the first four in one store, and
    // hasOnlyMoved reads all eight as one word.
    struct Marks {
        // Only the position changed since transform_, of the 2-D form, was
        // made.
        bool translationDirty = false;
        bool inverseDirty = true;
        bool transformUpdated = true;
        bool usingNormalizedPosition = false;
        bool transformDirty = true;
        // transform_ was made by compute2DTransform.
        bool transformIs2D = false;
        // modelViewTransform_ is the parent's matrix times a transform_ of
        // the 2-D form.
        bool modelViewIs2D = false;
        bool contentSizeDirty = true;
    };
    static_assert(sizeof(Marks) == sizeof(uint64_t), "the marks fill one word");
    // Whether the marks set in decide have the values in value, all read as
    // one word.
    bool marksAre(const Marks& decide, const Marks& value) const {
        uint64_t mask, wanted, marks;
        std::memcpy(&mask, &decide, sizeof(mask));
        std::memcpy(&wanted, &value, sizeof(wanted));
        std::memcpy(&marks, &marks_, sizeof(marks));
        return (marks & mask) == wanted;
    }
    // The members are laid out for a moved node's frame, in two cache lines
    // besides what most frames leave alone (nodes are aligned to one):
    // first, in the line of the vtable pointer, which every virtual call
    // reads anyway, what moving a node writes and its visit checks (Ref
    // leaves the line's last 36 bytes to them); last the line that begins
    // with modelViewTransform_'s translation, which the visit writes, and
    // ends with what the visit reads of a drawing subclass's moving quad.
    // The const getters make the matrices on demand.
    Vec2 position_;
    mutable Marks marks_;
    bool visible_ = true;
    bool ignoreAnchorPointForPosition_ = false;
    unsigned short cameraMask_ = 1;
    Node* parent_ = nullptr;
    // A mark of a subclass's own that its setPosition reads, here so that
    // moving a node reads no other line (a sprite's: marked dirty for its
    // batch).
    bool subclassMoveMark_ = false;
    // The marks of a drawing subclass's moving quad (a sprite's), here as
    // its visit reads them whenever the node has moved.
    MovingQuad::Marks movingQuadMarks_;

    float rotationX_ = 0.0f;
    float rotationY_ = 0.0f;
    float rotationZ_X_ = 0.0f; // rotation in the x-y plane applied to the x axis
    float rotationZ_Y_ = 0.0f; // and to the y axis
    Quaternion rotationQuat_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float scaleZ_ = 1.0f;
    float positionZ_ = 0.0f;
    Vec2 normalizedPosition_;
    bool normalizedPositionDirty_ = false;
    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    Vec2 anchorPoint_;
    Size contentSize_;
    mutable Mat4 inverse_;
    Mat4 additionalTransform_;
    bool useAdditionalTransform_ = false;
    // The runtime's director, not retained: the layers above, which know it,
    // reach it through this.
    Director* director_ = nullptr;
    int tag_ = INVALID_TAG;
    float globalZOrder_ = 0.0f;
    std::string name_;
    size_t nameHash_ = 0;
    Ref* userObject_ = nullptr;
    int64_t orderOfArrival_ = 0;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;
    bool running_ = false;
    bool reorderChildDirty_ = false;
    bool transitionFinished_ = false;
    ComponentContainer* componentContainer_ = nullptr; // owned
    uint8_t displayedOpacity_ = 255;
    uint8_t realOpacity_ = 255;
    Color3B displayedColor_ = Color3B::WHITE;
    Color3B realColor_ = Color3B::WHITE;
    bool cascadeColorEnabled_ = false;
    bool cascadeOpacityEnabled_ = false;
    std::function<void()> onEnterCallback_;
    std::function<void()> onExitCallback_;
    std::function<void()> onEnterTransitionDidFinishCallback_;
    std::function<void()> onExitTransitionDidStartCallback_;

    Vector<Node*> children_;
    // Filled on demand by the const getters.
    mutable Mat4 transform_;
    int localZOrder_ = 0;
    void* userData_ = nullptr;
    // A line with the first three columns of modelViewTransform_.
    alignas(64) GLProgramState* glProgramState_ = nullptr; // retained
    Vec2 anchorPointInPoints_;
    // The parent's matrix times transform_, made by the visit; a moved
    // node's visit writes only its last column.
    Mat4 modelViewTransform_;
    // What the translation of the 2-D form takes from the rest of the
    // placement, as (x, y) pairs.
    struct Placement2D {
        // The anchor in scaled points, and turned.
        float anchor[2] = {0.0f, 0.0f};
        float turnedAnchor[2] = {0.0f, 0.0f};
        // Added to the position: the anchor in points when the position
        // ignores it, else -0, which leaves every float as it is.
        float ignoredAnchor[2] = {-0.0f, -0.0f};
        // Then taken from it: the scaled anchor when there is one, else +0,
        // which leaves every float as it is.
        float subtractedAnchor[2] = {0.0f, 0.0f};
    };
    mutable Placement2D placement2D_;
    // And that moving quad's window-test box, which the same visit reads.
    MovingQuad::WindowTestBox movingQuadBox_{};

private:
    // Process-wide arrival stamp, starting at 1.
    static int64_t globalOrderOfArrival_;
    // Process-wide, as there is one visit at a time.
    static const ChildWalk* childWalk_;
};

// The order of siblings: local z, then order of arrival.
inline bool nodeComparisonLess(const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

} // namespace ember
