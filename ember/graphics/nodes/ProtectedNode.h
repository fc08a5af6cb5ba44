#pragma once

#include "ember/foundation/base/Vector.h"
#include "ember/graphics/nodes/Node.h"

#include <cstdint>

namespace ember {

// A node with a second, protected child list, for the parts a widget draws
// itself (backgrounds, frames) apart from the children its users add.
// Protected children have this node as their parent but are not among its
// children: getChildren, removeChild and removeFromParent do not see them, so
// a protected child is removed through removeProtectedChild only.
//
// Visit order: ordinary then protected children of negative local z, the
// node itself, then protected and finally ordinary children of local z 0 or
// more. An invisible node, or one the visiting camera does not draw, skips
// its whole subtree. Life-cycle calls and the colour and opacity cascade
// reach the protected children after the ordinary ones.
class ProtectedNode : public Node {
public:
    // Autoreleased; null when initialisation fails.
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // With the child's own local z and tag, or the given z and its tag.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // Retains the child. Refuses (and logs) what addChild refuses.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    // Nothing when child is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // A protected child's own setLocalZOrder lands here too: it marks the
    // protected list for sorting, not the ordinary one.
    void reorderChild(Node* child, int localZOrder) override;
    // Stable sort by local z, then arrival; only when a change marked it.
    virtual void sortAllProtectedChildren();

    Vector<Node*>& getProtectedChildren() { return protectedChildren_; }
    const Vector<Node*>& getProtectedChildren() const { return protectedChildren_; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    // Protected children receive the displayed value whatever the cascade
    // flags of this node.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    ProtectedNode();

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    // Exits, cleans up, unparents and releases a protected child.
    void detachProtectedChild(Node* child, bool doCleanup);
    // Gives child a fresh stamp from the process-wide arrival counter.
    void stampArrival(Node* child);
    // The visiting camera decides for the whole subtree.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override;
    // Both lists sorted, then walked with the protected children as the
    // second list; the node always draws.
    void visitContents(Renderer* renderer, uint32_t flags) override;

    Vector<Node*> protectedChildren_;
    bool reorderProtectedChildDirty_ = false;
};

} // namespace ember
