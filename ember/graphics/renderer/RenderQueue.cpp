/*
 * Holds a queue's command pointers in five lists, plus a per-list count of extra quads that the
 * renderer reads as a bound on what the lists draw. Renderer sorts each queue before visiting it
 * and clears it after rendering. It brackets a visit with saveRenderState and restoreRenderState.
 */
#include "ember/graphics/renderer/RenderQueue.h"

#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace ember {

RenderQueue::RenderQueue() = default;

// Reached from appendToZero only when the list is full, which keeps the reallocating push_back out
// of the inline path.
void RenderQueue::growAndAppend(std::vector<RenderCommand*>* list, RenderCommand* command) {
    list->push_back(command);
}

void RenderQueue::countQuadsBeyondOne(QueueGroup group, const RenderCommand* quadCommand) {
    const ssize_t quads = static_cast<const QuadCommand*>(quadCommand)->getQuadCount();
    // A command of 5 quads adds 4; a command of 0 or 1 quads adds nothing.
    if (quads > 1) quadsBeyondOne_[group] += static_cast<size_t>(quads - 1);
}

void RenderQueue::sort() {
    // Stable sorts keep frames deterministic for equal keys.
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(commands_[GLOBALZ_NEG].begin(), commands_[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(commands_[GLOBALZ_POS].begin(), commands_[GLOBALZ_POS].end(), byGlobalOrder);
    // Larger depth first: the farthest transparent commands are drawn before the nearer ones.
    std::stable_sort(
        commands_[TRANSPARENT_3D].begin(), commands_[TRANSPARENT_3D].end(),
        [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
}

size_t RenderQueue::size() const {
    size_t total = 0;
    for (const auto& list : commands_)
        total += list.size();
    return total;
}

void RenderQueue::clear() {
    for (auto& list : commands_)
        list.clear();
    for (size_t& quads : quadsBeyondOne_)
        quads = 0;
}

void RenderQueue::saveRenderState() {
    // Read back from GL so that restoreRenderState can undo the visit's depth and cull changes.
    depthTestEnabled_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    cullEnabled_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    depthWriteEnabled_ = depthWrite == GL_TRUE;
}

void RenderQueue::restoreRenderState() const {
    if (cullEnabled_) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (depthTestEnabled_) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(depthWriteEnabled_ ? GL_TRUE : GL_FALSE);
}

} // namespace ember
