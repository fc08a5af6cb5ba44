#pragma once

namespace ember {

class Ref;

// What Animate needs from its target: a node that can show sprite frames
// (a sprite) implements this beside Node. Frames pass as Ref so the
// animation code does not depend on the sprite module; the implementer
// casts them back to its frame class.
class SpriteFrameDisplay {
public:
    virtual ~SpriteFrameDisplay() = default;

    // The frame on show now, for putting back when an animation that
    // restores it stops; may be a fresh autoreleased frame, or null.
    virtual Ref* getDisplayedSpriteFrame() = 0;
    // Shows frame, never null.
    virtual void showSpriteFrame(Ref* frame) = 0;
};

} // namespace ember
