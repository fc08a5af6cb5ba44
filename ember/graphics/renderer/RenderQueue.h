#pragma once

#include "ember/graphics/renderer/RenderCommand.h"

#include <cstddef>
#include <vector>

namespace ember {

// The commands of one queue, filed into five lists by global order and 3D
// state. Holds pointers only; the commands belong to their nodes.
class RenderQueue {
public:
    enum QueueGroup : int {
        GLOBALZ_NEG = 0,    // global order below 0
        OPAQUE_3D = 1,      // 3D, global order 0, not transparent
        TRANSPARENT_3D = 2, // 3D, global order 0, transparent
        GLOBALZ_ZERO = 3,   // 2D, global order 0
        GLOBALZ_POS = 4,    // global order above 0
        QUEUE_COUNT = 5,
    };

    RenderQueue();

    // A global order that is neither below nor above 0 (zero or NaN) files
    // the command by its 3D state.
    void append(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        QueueGroup group = GLOBALZ_ZERO;
        if (z < 0.0f) {
            group = GLOBALZ_NEG;
        } else if (z > 0.0f) {
            group = GLOBALZ_POS;
        } else if (command->is3D()) {
            group = command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
        }
        commands_[group].push_back(command);
        // A single quad, the common case, has nothing to count.
        if (command->getKind() == RenderCommand::Kind::QUAD && !command->getSingleQuad())
            countQuadsBeyondOne(group, command);
    }

    // append for a command of one quad known to be 2-D and of global order
    // 0. Growing is out of line: a list with room takes the command straight
    // from a register, which push_back alone would first store for its own
    // growth.
    void appendToZero(RenderCommand* command) {
        std::vector<RenderCommand*>& zero = commands_[GLOBALZ_ZERO];
        if (zero.end() == zero.begin() + zero.capacity()) {
            growAndAppend(&zero, command);
            return;
        }
        zero.push_back(command);
    }

    // Lists 0 and 4 by global order, smaller first; list 2 by depth, larger
    // first; lists 1 and 3 keep the order of submission. Equal keys keep
    // their submission order.
    void sort();

    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return commands_[group]; }
    size_t getSubQueueSize(QueueGroup group) const { return commands_[group].size(); }
    // The quads the list's quad commands hold beyond one each: with the
    // list's length, a bound on the quads any part of it draws.
    size_t getQuadsBeyondOne(QueueGroup group) const { return quadsBeyondOne_[group]; }
    size_t size() const;

    // Empties every list; capacity is kept so a steady frame allocates nothing.
    void clear();

    // Records and restores the depth test, cull face and depth write state
    // around a visit of this queue. GL calls: main thread, with a context.
    void saveRenderState();
    void restoreRenderState() const;

private:
    static void growAndAppend(std::vector<RenderCommand*>* list, RenderCommand* command);
    void countQuadsBeyondOne(QueueGroup group, const RenderCommand* quadCommand);

    std::vector<RenderCommand*> commands_[QUEUE_COUNT];
    size_t quadsBeyondOne_[QUEUE_COUNT] = {};
    bool cullEnabled_ = false;
    bool depthTestEnabled_ = false;
    bool depthWriteEnabled_ = false;
};

} // namespace ember
