/*
 * A command that only carries an order and a callback; the renderer runs the callback in sequence.
 */
#include "ember/graphics/renderer/CustomCommand.h"

namespace ember {

CustomCommand::CustomCommand() : RenderCommand(Kind::CUSTOM) {}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder, const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
}

// The other fields of the base keep whatever an earlier init gave them.
void CustomCommand::init(float globalOrder) {
    globalOrder_ = globalOrder;
}

void CustomCommand::execute() {
    if (callback_) callback_();
}

} // namespace ember
