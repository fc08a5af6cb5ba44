#pragma once

#include "ember/graphics/renderer/RenderCommand.h"

#include <functional>

namespace ember {

// Runs a callback at its place in the draw order. The renderer flushes its
// batches first, so the callback may change any GL state it goes through the
// state cache for. Callbacks that draw add their own calls to the renderer's
// counters.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder, const Mat4& modelView, uint32_t flags);
    // Sets only the global order.
    void init(float globalOrder);

    // Calls the callback when one is set.
    void execute();

    void setCallback(std::function<void()> callback) { callback_ = std::move(callback); }
    const std::function<void()>& getCallback() const { return callback_; }

private:
    std::function<void()> callback_;
};

} // namespace ember
