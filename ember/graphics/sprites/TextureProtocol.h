#pragma once

#include "ember/graphics/nodes/BlendProtocol.h"

namespace ember {

class Texture2D;

// A node that draws from one texture and blends it with a settable blend
// function. Whether the texture is retained is up to the implementer.
class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override = default;

    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace ember
