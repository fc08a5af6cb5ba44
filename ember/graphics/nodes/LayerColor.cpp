/*
 * Fills a rectangle with one colour per corner. The init chain sets the colour, the size and the
 * position-colour program; setContentSize rewrites the node-space corners and updateColor the
 * corner colours. Each frame, draw stores the model-view matrix, queues the custom command and
 * maps the corners to world space on the CPU. When the renderer later runs the command, onDraw
 * hands those world corners and colours to GL as client-side arrays, so draw must have run before
 * onDraw reads them.
 */
#include "ember/graphics/nodes/LayerColor.h"

#include "ember/graphics/renderer/FrameContext.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <new>

namespace ember {

// The corner arrays go to GL as tightly packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "world corners are 3 packed floats");
static_assert(sizeof(Color4F) == 4 * sizeof(float), "corner colours are 4 packed floats");

LayerColor* LayerColor::create() {
    return initAndAutorelease(new (std::nothrow) LayerColor(), &LayerColor::init);
}

LayerColor* LayerColor::create(const Color4B& color) {
    return initAndAutorelease(new (std::nothrow) LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return initAndAutorelease(new (std::nothrow) LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

LayerColor::LayerColor() {
    // Set once: a callback made per frame would allocate in the draw loop.
    drawCommand_.setCallback([this] { onDraw(); });
}

LayerColor::~LayerColor() = default;

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    const FrameContext* frame = FrameContext::current();
    // With no current frame context the size is zero, so all four corners sit at (0, 0) and the
    // layer covers nothing until setContentSize is called.
    Size size = frame ? frame->getWinSize() : Size::ZERO;
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // Straight alpha suits the corner colours, whose rgb updateColor never multiplies by alpha; it
    // overrides the member's premultiplied default.
    blendFunc_ = BlendFunc::STRAIGHT_ALPHA;
    realColor_ = displayedColor_ = Color3B(color.r, color.g, color.b);
    realOpacity_ = displayedOpacity_ = color.a;
    for (Vec2& corner : cornerPositions_)
        corner = Vec2::ZERO;
    // This call is virtual, so in a LayerGradient it runs the gradient's updateColor; that is why
    // that class stores its end colour, opacities and vector before calling here.
    updateColor();
    setContentSize(Size(width, height));
    // Null while no GL context has been current; such a layer draws nothing.
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", tag_);
    return text;
}

void LayerColor::setContentSize(const Size& size) {
    // This order suits GL_TRIANGLE_STRIP: triangles 0-1-2 and 1-2-3 cover the rectangle, where a
    // ring order would draw two crossing triangles. For 100 x 50 the corners are (0, 0), (100, 0),
    // (0, 50), (100, 50).
    cornerPositions_[0].set(0.0f, 0.0f);
    cornerPositions_[1].set(size.width, 0.0f);
    cornerPositions_[2].set(0.0f, size.height);
    cornerPositions_[3].set(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Each channel is scaled on its own, with no premultiplying: displayed (255, 128, 0) at
    // opacity 128 gives (1, 0.502, 0, 0.502).
    const Color4F color(displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f,
                        displayedOpacity_ / 255.0f);
    for (Color4F& corner : cornerColors_)
        corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Kept because the command runs later, when the renderer reaches it; onDraw reads these, not
    // the caller's matrix.
    drawTransform_ = transform;
    drawFlags_ = flags;
    drawCommand_.init(globalZOrder_, transform, flags);
    // Without a renderer nothing is queued, yet the world corners below are still updated.
    if (renderer) renderer->addCommand(&drawCommand_);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(cornerPositions_[i].x, cornerPositions_[i].y, positionZ_, 1.0f);
        transform.transformVector(&corner);
        // Divides by w, which an affine transform leaves at 1: a translation by (10, 20) takes
        // corner (100, 0, 0) to (110, 20, 0).
        worldCorners_[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw() {
    GLProgram* program = glProgramState_ ? glProgramState_->getGLProgram() : nullptr;
    // While no program is set, nothing is drawn or counted.
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(drawTransform_);

    // Client-side arrays: no VAO and no array buffer may be bound, or GL
    // would take the pointers as offsets into them.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, worldCorners_);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, cornerColors_);
    GL::blendFunc(blendFunc_.src, blendFunc_.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    const FrameContext* frame = FrameContext::current();
    // The counts go to the current frame context's renderer and are skipped when there is none.
    Renderer* renderer = frame ? frame->getRenderer() : nullptr;
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

} // namespace ember
