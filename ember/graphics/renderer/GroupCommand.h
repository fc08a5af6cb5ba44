#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <unordered_map>
#include <vector>

namespace ember {

class Renderer;

// Hands out render queue ids to group commands. Released ids are reused,
// most recently released first; new queues are asked of the renderer only
// when no id is free. Queues are never destroyed while the renderer lives.
class GroupCommandManager : public Ref {
public:
    // renderer makes the queues; it owns this manager and detaches itself
    // when it is destroyed.
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // -1 when the renderer is gone.
    int getGroupID();
    void releaseGroupID(int groupID);

    bool isGroupIDInUse(int groupID) const;

private:
    friend class Renderer;

    std::unordered_map<int, bool> groupMapping_;
    std::vector<int> unusedIDs_;
    Renderer* renderer_;
};

// Stands for a whole render queue at its place in the draw order. A node
// adds the command, pushes its queue id on the renderer's group stack,
// visits its children (their commands land in that queue) and pops.
class GroupCommand : public RenderCommand {
public:
    // Takes a queue id from the frame context's renderer.
    GroupCommand();
    // Takes a queue id from the given renderer.
    explicit GroupCommand(Renderer* renderer);
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Sets the global order (2D, no flags), gives the queue id back and takes
    // one again.
    void init(float globalOrder);

    int getRenderQueueID() const { return renderQueueID_; }

private:
    GroupCommandManager* manager_ = nullptr; // retained, so ids can always go back
    int renderQueueID_ = -1;
};

} // namespace ember
