// Layout: clipping its children by stencil or by scissor.

#include "ember/widgets/Layout.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/math/AffineTransform.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/DrawNode.h"
#include "ember/graphics/nodes/DrawPrimitives.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/view/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace ember::ui {

// -1 outside any stencil clip. Each stencil clip's before command raises it and its after command
// lowers it as the renderer runs them, so during drawing it is the zero-based nesting depth,
// shared by all layouts.
int Layout::stencilLayer_ = -1;

void Layout::setClippingEnabled(bool enabled) {
    // An unchanged value does nothing. The flag alone is enough for scissor clipping. Stencil
    // clipping needs a DrawNode: it is entered by hand if the layout is running, since it is not a
    // child, then retained and drawn at the current size. It is released on disable or in the
    // destructor.
    if (enabled == clippingEnabled_) return;
    clippingEnabled_ = enabled;
    if (clippingType_ != ClippingType::STENCIL) return;
    if (enabled) {
        clippingStencil_ = DrawNode::create();
        if (!clippingStencil_) {
            log("Layout: no stencil shape, clipping stays off");
            clippingEnabled_ = false;
            return;
        }
        if (running_) clippingStencil_->onEnter();
        clippingStencil_->retain();
        setStencilClippingSize();
    } else if (clippingStencil_) {
        if (running_) clippingStencil_->onExit();
        safeRelease(clippingStencil_);
    }
}

void Layout::setClippingType(ClippingType type) {
    // Clipping is disabled and re-enabled around the change so the stencil node is released or
    // created for the new type. For example, STENCIL to SCISSOR with clipping on releases the node
    // and restores the flag with no node.
    if (type == clippingType_) return;
    const bool enabled = clippingEnabled_;
    setClippingEnabled(false);
    clippingType_ = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize() {
    if (!clippingEnabled_ || clippingType_ != ClippingType::STENCIL || !clippingStencil_) return;
    // The content rectangle in node space; for example, 300x200 gives (0,0), (300,0), (300,200),
    // (0,200).
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(contentSize_.width, 0),
                          Vec2(contentSize_.width, contentSize_.height), Vec2(0, contentSize_.height)};
    // Its colour never reaches the screen. Either the stencil test fails every fragment
    // (GL_NEVER), or, in the fallback, colour writes are off.
    const Color4F green(0, 1, 0, 1);
    clippingStencil_->clear();
    clippingStencil_->drawPolygon(rect, 4, green, 0, green);
}

const Rect& Layout::getClippingRect() {
    // Cached until something marks it dirty.
    if (!clippingRectDirty_) return clippingRect_;
    // The node-space origin is the content box's corner whatever the anchor.
    Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // Scaled by the a and d terms only. For example, a 100x50 layout at scale 2 gives 200x100, and
    // one mirrored with scale x -1 at world x 400 gives width -100, which becomes x 300 and width
    // 100.
    float scissorWidth = contentSize_.width * t.a;
    float scissorHeight = contentSize_.height * t.d;
    // A mirrored layout spans leftwards (downwards) from its origin.
    if (scissorWidth < 0) {
        worldPos.x += scissorWidth;
        scissorWidth = -scissorWidth;
    }
    if (scissorHeight < 0) {
        worldPos.y += scissorHeight;
        scissorHeight = -scissorHeight;
    }

    // Found afresh each time: a former clipping parent may be gone.
    clippingParent_ = nullptr;
    // Climbs only through consecutive Layout ancestors. The first non-Layout parent ends the
    // search, and the nearest clipping one wins.
    for (Node* parent = parent_; parent;) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            clippingParent_ = layout;
            break;
        }
        parent = layout->getParent();
    }

    if (!clippingParent_) {
        clippingRect_ = Rect(worldPos.x, worldPos.y, scissorWidth, scissorHeight);
    } else {
        // The parent computes or reuses its own rectangle, recursively. For example, a child at x
        // 50 with width 100 inside a parent at x 80 with width 200 gives x 80 and width 70. Sizes
        // are floored at 0 when the two rectangles do not overlap.
        const Rect parentRect = clippingParent_->getClippingRect();
        float finalX = worldPos.x;
        float finalWidth = scissorWidth;
        if (worldPos.x < parentRect.origin.x) {
            finalX = parentRect.origin.x;
            finalWidth = scissorWidth + (worldPos.x - parentRect.origin.x);
        }
        const float rightOver = worldPos.x + scissorWidth - (parentRect.origin.x + parentRect.size.width);
        if (rightOver > 0) finalWidth -= rightOver;
        float finalHeight = scissorHeight;
        const float topOver = worldPos.y + scissorHeight - (parentRect.origin.y + parentRect.size.height);
        if (topOver > 0) finalHeight -= topOver;
        float finalY = worldPos.y;
        if (worldPos.y < parentRect.origin.y) {
            finalHeight += worldPos.y - parentRect.origin.y;
            finalY = parentRect.origin.y;
        }
        if (finalWidth < 0) finalWidth = 0;
        if (finalHeight < 0) finalHeight = 0;
        clippingRect_ = Rect(finalX, finalY, finalWidth, finalHeight);
    }
    clippingRectDirty_ = false;
    return clippingRect_;
}

// Visits

void Layout::visitContents(Renderer* renderer, uint32_t flags) {
    // Only the stencil type needs this bracketing; scissor commands are added around the whole
    // visit instead.
    if (clippingEnabled_ && clippingType_ == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, flags);
    } else {
        ProtectedNode::visitContents(renderer, flags);
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, uint32_t flags) {
    // One group, so the stencil state brackets exactly this subtree.
    groupCommand_.init(globalZOrder_);
    renderer->addCommand(&groupCommand_);
    renderer->pushGroup(groupCommand_.getRenderQueueID());

    beforeVisitCmdStencil_.init(globalZOrder_);
    renderer->addCommand(&beforeVisitCmdStencil_);
    if (clippingStencil_) clippingStencil_->visit(renderer, modelViewTransform_, flags);
    afterDrawStencilCmd_.init(globalZOrder_);
    renderer->addCommand(&afterDrawStencilCmd_);

    ProtectedNode::visitContents(renderer, flags);

    afterVisitCmdStencil_.init(globalZOrder_);
    renderer->addCommand(&afterVisitCmdStencil_);
    renderer->popGroup();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    beforeVisitCmdScissor_.init(globalZOrder_);
    renderer->addCommand(&beforeVisitCmdScissor_);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    afterVisitCmdScissor_.init(globalZOrder_);
    renderer->addCommand(&afterVisitCmdScissor_);
}

// Stencil commands, run at draw time in nesting order

void Layout::onBeforeVisitStencil() {
    // Raised first, so the outermost clip uses layer 0, which is bit 0.
    ++stencilLayer_;
    GLint stencilBits = 0;
    // Queried each time, because the bound framebuffer decides. With 8 bits, the ninth nested clip
    // is layer 8 and falls back.
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // One bit per level: past the buffer's bits (or the mask's 32) there is
    // none left, and the layout clips to its rectangle by scissor instead.
    stencilFallback_ = stencilLayer_ >= stencilBits || stencilLayer_ >= 32;
    if (stencilFallback_) {
        if (!stencilFallbackLogged_) {
            log("Layout: stencil clip %d levels deep, past the %d stencil bits: clipping to its rectangle by "
                "scissor",
                stencilLayer_ + 1, static_cast<int>(stencilBits));
            stencilFallbackLogged_ = true;
        }
        // The stencil shape drawn next must leave no trace.
        GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        // These masks are saved so onAfterDrawStencil can restore them. A stencil write mask of 0
        // keeps the shape from touching outer clips' bits.
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        for (int i = 0; i < 4; ++i)
            savedColorMask_[i] = colorMask[i] != GL_FALSE;
        GLboolean depthWriteMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
        currentDepthWriteMask_ = depthWriteMask != GL_FALSE;
        GLint writeMask = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        currentStencilWriteMask_ = static_cast<uint32_t>(writeMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilMask(0);
        // The scissor box is restored in onAfterVisitStencil. Outer stencil clips still apply,
        // because the stencil test state is left as it was.
        saveScissor();
        glEnable(GL_SCISSOR_TEST);
        applyScissor();
        return;
    }

    // For layer 2: mask is 0b100, the lower layers are 0b011, and mask_layer_le_ is 0b111.
    const uint32_t mask = 1u << stencilLayer_;
    const uint32_t maskLessThanCurrentLayer = mask - 1;
    mask_layer_le_ = mask | maskLessThanCurrentLayer;

    GLint value = 0;
    // All stencil state is saved so that later siblings draw under the enclosing clip's state
    // again.
    currentStencilEnabled_ = glIsEnabled(GL_STENCIL_TEST) != GL_FALSE;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    currentStencilWriteMask_ = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    currentStencilFunc_ = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_REF, &currentStencilRef_);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    currentStencilValueMask_ = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    currentStencilFail_ = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    currentStencilPassDepthFail_ = static_cast<uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    currentStencilPassDepthPass_ = static_cast<uint32_t>(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    currentDepthWriteMask_ = depthWriteMask != GL_FALSE;
    // Depth writes are off, so neither the clearing quad nor the shape changes depth.
    glDepthMask(GL_FALSE);

    // Clear this layer's bit everywhere, then let the stencil shape set it.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    // GL_NEVER fails every fragment, and the fail op ZERO under write mask `mask` clears only this
    // bit. No colour is drawn.
    drawFullScreenQuadClearStencil();
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    // The shape's failing fragments now write the reference value's bit where the shape covers.
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::onAfterDrawStencil() {
    // Depth writes are restored before the children in both paths.
    glDepthMask(currentDepthWriteMask_ ? GL_TRUE : GL_FALSE);
    if (stencilFallback_) {
        glColorMask(savedColorMask_[0], savedColorMask_[1], savedColorMask_[2], savedColorMask_[3]);
        glStencilMask(currentStencilWriteMask_);
        return;
    }
    // Children draw only where the bits of this and every outer layer are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(mask_layer_le_), mask_layer_le_);
    // KEEP ensures the children never change the stencil bits.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil() {
    // The fallback flag is reset for the next visit. The layer is lowered in both paths, matching
    // the raise.
    if (stencilFallback_) {
        restoreScissor();
        stencilFallback_ = false;
    } else {
        glStencilFunc(currentStencilFunc_, currentStencilRef_, currentStencilValueMask_);
        glStencilOp(currentStencilFail_, currentStencilPassDepthFail_, currentStencilPassDepthPass_);
        glStencilMask(currentStencilWriteMask_);
        if (!currentStencilEnabled_) glDisable(GL_STENCIL_TEST);
    }
    --stencilLayer_;
}

void Layout::drawFullScreenQuadClearStencil() {
    // Identity matrices make the -1..1 quad cover the whole viewport in clip space. Both stacks
    // are popped afterwards. Without a program, nothing is drawn.
    GLProgram* program = DrawPrimitives::getProgram();
    if (!program) return;
    director_->pushMatrix(MatrixStackKind::MODELVIEW);
    director_->loadIdentityMatrix(MatrixStackKind::MODELVIEW);
    director_->pushMatrix(MatrixStackKind::PROJECTION);
    director_->loadIdentityMatrix(MatrixStackKind::PROJECTION);

    static const GLfloat vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    static const GLfloat white[] = {1, 1, 1, 1};
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4fv(program->getUniformLocation("u_color"), white, 1);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Unbinding makes the attribute pointer refer to the client-side vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (Renderer* renderer = director_->getRenderer()) {
        // The extra draw is counted in the renderer's statistics.
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }

    director_->popMatrix(MatrixStackKind::PROJECTION);
    director_->popMatrix(MatrixStackKind::MODELVIEW);
}

// Scissor commands: each clip puts back the box (or no scissor) that was in
// force before it, so an enclosing clip holds again for what follows.

void Layout::saveScissor() {
    // Nested scissor clips each save the box in force before them and put it back afterwards.
    savedScissorEnabled_ = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, savedScissorBox_);
}

void Layout::restoreScissor() {
    glScissor(savedScissorBox_[0], savedScissorBox_[1], savedScissorBox_[2], savedScissorBox_[3]);
    // The box is put back even when scissoring was off; the test is then disabled as well.
    if (!savedScissorEnabled_) glDisable(GL_SCISSOR_TEST);
}

namespace {

// The part of a clip inside the window, in points. GL takes the box in ints
// and refuses one it cannot hold (an enormous or NaN layout), which would
// leave the box before it in force. A clip that is not a number is empty.
Rect clipInsideWindow(const Rect& clip, const Rect& window) {
    const float left = clip.getMinX(), right = clip.getMaxX();
    const float bottom = clip.getMinY(), top = clip.getMaxY();
    if (std::isnan(left) || std::isnan(right) || std::isnan(bottom) || std::isnan(top))
        return Rect(window.origin, Size::ZERO);
    // For a window spanning 0..480, a clip from -20 to 100 gives 0..100, and a clip from 500 to
    // 600 gives 480..480, so the width is 0. Each far edge is clamped to at least the near edge,
    // so sizes are never negative.
    const float x0 = std::clamp(left, window.getMinX(), window.getMaxX());
    const float x1 = std::clamp(right, x0, window.getMaxX());
    const float y0 = std::clamp(bottom, window.getMinY(), window.getMaxY());
    const float y1 = std::clamp(top, y0, window.getMaxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

void Layout::applyScissor() {
    // The window is the frame in points, offset by the viewport origin; a 960x640 frame at scale 2
    // with origin (0,0) gives (0, 0, 480, 320). Without a GL view, the window size is used and the
    // points go to glScissor cast to int.
    if (GLView* view = director_->getOpenGLView()) {
        // The whole frame, in points.
        const Rect& viewPort = view->getViewPortRect();
        const Size& frame = view->getFrameSize();
        const float scaleX = view->getScaleX(), scaleY = view->getScaleY();
        const Rect window(-viewPort.origin.x / scaleX, -viewPort.origin.y / scaleY, frame.width / scaleX,
                          frame.height / scaleY);
        const Rect clip = clipInsideWindow(getClippingRect(), window);
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    } else {
        const Rect clip = clipInsideWindow(getClippingRect(), Rect(Vec2::ZERO, director_->getWinSize()));
        glScissor(static_cast<GLint>(clip.origin.x), static_cast<GLint>(clip.origin.y),
                  static_cast<GLsizei>(clip.size.width), static_cast<GLsizei>(clip.size.height));
    }
}

void Layout::onBeforeVisitScissor() {
    // The enclosing box is saved first, so onAfterVisitScissor can bring it back.
    saveScissor();
    glEnable(GL_SCISSOR_TEST);
    applyScissor();
}

void Layout::onAfterVisitScissor() {
    restoreScissor();
}

} // namespace ember::ui
