#pragma once

#include "ember/foundation/math/BlendFunc.h"
#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/nodes/BlendProtocol.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/renderer/CustomCommand.h"

#include <string>

namespace ember {

// A layer filled with a colour per corner, drawn as one four-vertex strip by
// a custom command. Corners are in node space, in the order (0, 0), (w, 0),
// (0, h), (w, h); corner colours follow the same order, as floats 0..1.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black (0, 0, 0, 0) at the window size.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    // width and height in design points.
    static LayerColor* create(const Color4B& color, float width, float height);

    ~LayerColor() override;

    bool init() override;
    // The colour's rgb becomes the node's colour, its alpha the opacity; the
    // blend function becomes straight alpha.
    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    // "<LayerColor | Tag = %d>" with the tag.
    std::string getDescription() const override;
    // Resets the corners even when the size is unchanged.
    void setContentSize(const Size& size) override;
    // Queues the command and takes the corners through transform (the
    // model-view matrix), so the program needs only the projection.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }

    const Vec2* getCornerPositions() const { return cornerPositions_; }
    const Color4F* getCornerColors() const { return cornerColors_; }
    // The corners as last drawn, in the space the model-view matrix maps to.
    const Vec3* getWorldCorners() const { return worldCorners_; }

protected:
    LayerColor();

    // Every corner takes the displayed colour and opacity.
    void updateColor() override;
    // Runs when the renderer reaches the command.
    void onDraw();

    BlendFunc blendFunc_ = BlendFunc::PREMULTIPLIED_ALPHA;
    Vec2 cornerPositions_[4];
    Color4F cornerColors_[4];
    CustomCommand drawCommand_;
    Vec3 worldCorners_[4];
    // The model-view matrix and flags of the queued draw, read by onDraw.
    Mat4 drawTransform_;
    uint32_t drawFlags_ = 0;
};

} // namespace ember
