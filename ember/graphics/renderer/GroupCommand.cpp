/*
 * Assigns each group command a render queue id through a shared, reference-counted manager. Ids
 * are reused last-released-first, and new queues are created only when none are free. A command
 * keeps the manager retained, so its destructor can always hand its id back.
 */
#include "ember/graphics/renderer/GroupCommand.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"

namespace ember {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : renderer_(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

// When an id is free it is reused even if the renderer has detached. A new queue is requested only
// when the free list is empty, and -1 is returned without marking anything when there is no
// renderer to request it from.
int GroupCommandManager::getGroupID() {
    int id;
    if (!unusedIDs_.empty()) {
        id = unusedIDs_.back();
        unusedIDs_.pop_back();
    } else {
        if (!renderer_) return -1;
        id = renderer_->createRenderQueue();
    }
    groupMapping_[id] = true;
    return id;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    // An id given back twice would later be handed to two commands at once.
    if (!isGroupIDInUse(groupID)) return;
    // The entry is kept and marked false rather than erased, so a later getGroupID for the same id
    // just flips it back.
    groupMapping_[groupID] = false;
    unusedIDs_.push_back(groupID);
}

bool GroupCommandManager::isGroupIDInUse(int groupID) const {
    auto it = groupMapping_.find(groupID);
    return it != groupMapping_.end() && it->second;
}

// Takes the renderer from the frame context; the standalone context has none, which leaves the
// command without a manager and with id -1.
GroupCommand::GroupCommand() : GroupCommand(FrameContext::current()->getRenderer()) {}

GroupCommand::GroupCommand(Renderer* renderer) : RenderCommand(Kind::GROUP) {
    // Without a renderer or a manager, the command keeps no manager and id -1. Its destructor and
    // init then skip all id handling.
    if (!renderer || !renderer->getGroupCommandManager()) return;
    manager_ = renderer->getGroupCommandManager();
    manager_->retain();
    renderQueueID_ = manager_->getGroupID();
}

GroupCommand::~GroupCommand() {
    if (!manager_) return;
    manager_->releaseGroupID(renderQueueID_);
    manager_->release();
}

// Because the free list is last-in-first-out, releasing then taking usually returns the same id;
// for example, id 3 goes onto the list and is popped straight back. An id of -1 is not in use, so
// the release is skipped and a fresh id is taken.
void GroupCommand::init(float globalOrder) {
    globalOrder_ = globalOrder;
    if (!manager_) return;
    manager_->releaseGroupID(renderQueueID_);
    renderQueueID_ = manager_->getGroupID();
}

} // namespace ember
