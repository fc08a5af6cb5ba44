// Node: the visit, drawing, and the cameras that take a node.

#include "ember/graphics/nodes/Node.h"

#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"

namespace ember {

// Visit and draw

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw() {
    // Draws with the model-view matrix from the last visit and the current frame's renderer,
    // always passing FLAGS_TRANSFORM_DIRTY.
    draw(FrameContext::current()->getRenderer(), modelViewTransform_, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit() {
    const FrameContext* frame = FrameContext::current();
    // Starts from the top of the frame's model-view stack with FLAGS_TRANSFORM_DIRTY, so this node
    // rebuilds its model-view matrix.
    visit(frame->getRenderer(), frame->getMatrix(MatrixStackKind::MODELVIEW), FLAGS_TRANSFORM_DIRTY);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips its children too. When prepareVisit declines, the flags are kept for the
    // next visit instead of being lost.
    if (!visible_) return;
    uint32_t flags = parentFlags;
    if (!prepareVisit(parentTransform, parentFlags, &flags)) {
        keepChangesForNextVisit(flags);
        return;
    }
    // The matrix is pushed and loaded only when usesModelViewStack() says so, and the destructor
    // pops it when visitContents returns.
    ModelViewScope scope(modelViewTransform_, usesModelViewStack());
    visitContents(renderer, flags);
}

void Node::visitContents(Renderer* renderer, uint32_t flags) {
    // The camera mask decides about this node's own drawing only.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!children_.empty()) sortAllChildren();
    visitInOrder(renderer, flags, visibleByCamera, NoNodes());
}

const Node::ChildWalk* Node::childWalk_ = nullptr;

bool Node::beginChildWalk(Renderer* renderer, uint32_t flags, ChildWalk* walk) const {
    // There is no walk without a renderer, or when the transform changed or the node renders as
    // 3D.
    if (!renderer || (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_RENDER_AS_3D))) return false;
    const Camera* camera = Camera::getVisitingCamera();
    // There is also none without a visiting camera or a known half culling window.
    if (!camera || !Renderer::knowsHalfCullingWindow(&walk->halfWindow)) return false;
    walk->child = nullptr;
    walk->cameraFlag = camera->getCameraFlag();
    return true;
}

Node::ModelViewScope::ModelViewScope(const Mat4& modelView, bool engaged)
    : frame_(engaged ? FrameContext::current() : nullptr) {
    if (!frame_) return;
    frame_->pushMatrix(MatrixStackKind::MODELVIEW);
    frame_->loadMatrix(MatrixStackKind::MODELVIEW, modelView);
}

Node::ModelViewScope::~ModelViewScope() {
    if (frame_) frame_->popMatrix(MatrixStackKind::MODELVIEW);
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    // With no visiting camera the node is visible; otherwise the camera's flag must share a bit
    // with the mask.
    return !camera || (camera->getCameraFlag() & cameraMask_) != 0;
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    cameraMask_ = mask;
    if (!applyChildren) return;
    // Recurses through ordinary children only.
    for (Node* child : children_)
        child->setCameraMask(mask, applyChildren);
}

} // namespace ember
