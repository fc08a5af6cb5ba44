/*
 * Renders part of the scene into an offscreen texture. initWithWidthAndHeight builds a texture, a
 * framebuffer object and an optional depth/stencil renderbuffer, then wraps the texture in a
 * flipped sprite child. begin, the beginWithClear forms and end run at visit time: they push
 * matrices and a render group and queue custom commands. Those commands' callbacks (onBegin,
 * onClear, onClearDepth, onEnd) do the GL binding, viewport setup and clears only when the
 * renderer reaches them. begun_ pairs each begin with one end, and newImage reads pixels at once
 * while saveToFile defers the read to a queued command.
 */
#include "ember/graphics/nodes/RenderTexture.h"

#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Image.h"
#include "host/app/PngWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace ember {

namespace {

// The current frame's renderer, which receives every command this file queues.
Renderer* currentRenderer() {
    return FrameContext::current()->getRenderer();
}

// A texture of that size and format with zeroed pixels; null on failure.
Texture2D* makeTargetTexture(Texture2D::PixelFormat format, int wide, int high) {
    // Four bytes for each pixel whatever the format; for example, 256 x 128 gives 131072 zero
    // bytes. The buffer only seeds the upload and is freed once initWithData returns.
    const size_t bytes = static_cast<size_t>(wide) * static_cast<size_t>(high) * 4;
    void* zeros = std::calloc(bytes, 1);
    if (!zeros) return nullptr;
    // The caller takes this texture's reference and must release it when done, as the failure
    // paths in initWithWidthAndHeight do.
    auto* texture = new (std::nothrow) Texture2D();
    const bool made =
        texture && texture->initWithData(zeros, static_cast<ssize_t>(bytes), format, wide, high);
    std::free(zeros);
    if (!made) {
        delete texture;
        return nullptr;
    }
    return texture;
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     uint32_t depthStencilFormat) {
    return initAndAutorelease(new (std::nothrow) RenderTexture(), &RenderTexture::initWithWidthAndHeight,
                              width, height, format, depthStencilFormat);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height) {
    return create(width, height, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture::RenderTexture() {
    // The commands run this node's passes; the node outlives every frame it
    // queued them in.
    beginCommand_.setCallback([this] { onBegin(); });
    endCommand_.setCallback([this] { onEnd(); });
    clearCommand_.setCallback([this] { onClear(); });
    // Shares onClear with clearCommand_: both read clearColor_, clearDepth_, clearStencil_ and
    // clearFlags_ when the renderer runs the command, not when it was queued.
    beginWithClearCommand_.setCallback([this] { onClear(); });
    clearDepthCommand_.setCallback([this] { onClearDepth(); });
}

// releaseGL frees the GL names and the copy texture; the main texture goes with sprite_, which
// holds it.
RenderTexture::~RenderTexture() {
    releaseGL();
    safeRelease(sprite_);
}

// Names are zeroed after deletion, so a second call (a re-init or the destructor) deletes nothing
// twice.
void RenderTexture::releaseGL() {
    safeRelease(textureCopy_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depthRenderBuffer_) glDeleteRenderbuffers(1, &depthRenderBuffer_);
    framebuffer_ = 0;
    depthRenderBuffer_ = 0;
}

// Example: 100 x 50 points at scale 2 give a 200 x 100 pixel texture and fullViewport_, while
// rtTextureRect_ and fullRect_ stay 100 x 50 in points.
bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           uint32_t depthStencilFormat) {
    if (width <= 0 || height <= 0) return false;
    const float scale = FrameContext::current()->getContentScaleFactor();
    const double wideExact = static_cast<double>(width) * scale;
    const double highExact = static_cast<double>(height) * scale;
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    // The limit is 0 until the GPU was asked; a size beyond it would give a
    // framebuffer GL cannot complete (or a texture it cannot allocate).
    if (!(wideExact >= 1 && highExact >= 1) || wideExact > maxSize || highExact > maxSize) {
        log("RenderTexture: %d x %d points is no texture size this GPU takes (limit %d pixels)", width,
            height, maxSize);
        return false;
    }
    // Truncates toward zero: 101 points at scale 1.5 is 151.5, so the texture gets 151 pixels.
    const int wide = static_cast<int>(wideExact);
    const int high = static_cast<int>(highExact);
    rtTextureRect_ = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    fullRect_ = rtTextureRect_;
    fullViewport_ = Rect(0, 0, static_cast<float>(wide), static_cast<float>(high));

    // The current bindings are saved and put back below, so creating a texture mid-frame leaves
    // the framebuffer being drawn into bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer_);
    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);
    // Drops the GL objects of an earlier successful init, so re-initialising the same node does
    // not keep them alive.
    releaseGL();

    pixelFormat_ = format;
    Texture2D* texture = makeTargetTexture(format, wide, high);
    if (!texture) return false;
    // The copy has the same size and is the scratch target onBegin switches to and clears; failing
    // to make it fails the whole init.
    if (Configuration::getInstance()->checkForGLExtension("GL_QCOM")) {
        textureCopy_ = makeTargetTexture(format, wide, high);
        if (!textureCopy_) {
            texture->release();
            return false;
        }
    }

    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &depthRenderBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderBuffer_);
        // Sized in pixels like the colour texture, since every attachment of a complete
        // framebuffer must have the same size.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, wide, high);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderBuffer_);
        // Only the packed depth-stencil format is also attached as the stencil buffer;
        // DEPTH_COMPONENT16 gives depth alone.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depthRenderBuffer_);
        }
    }
    const bool complete =
        framebuffer_ != 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Bindings are restored before the failure check, so both outcomes leave the caller's state as
    // it was.
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer_));
    if (!complete) {
        // Drawing into an incomplete framebuffer draws nothing and reports
        // nothing: refuse it here instead.
        log("RenderTexture: GL does not accept the %d x %d framebuffer", wide, high);
        texture->release();
        releaseGL();
        return false;
    }

    texture_ = texture;
    texture_->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture_);
    texture_->release(); // the sprite holds it now
    // Without a sprite, nothing holds the texture after that release, so texture_ is cleared
    // before failing.
    if (!sprite) {
        texture_ = nullptr;
        releaseGL();
        return false;
    }
    setSprite(sprite);
    sprite_->setFlippedY(true);
    sprite_->setBlendFunc(BlendFunc::PREMULTIPLIED_ALPHA);
    // Auto draw is turned off on every init. Children other than the sprite reach the texture only
    // through an explicit begin/end or after setAutoDraw(true).
    autoDraw_ = false;
    return true;
}

void RenderTexture::setSprite(Sprite* sprite) {
    // Checked first so that setting the current sprite again does not release it before it is
    // retained.
    if (sprite == sprite_) return;
    if (sprite_) {
        removeChild(sprite_, true);
        sprite_->release();
    }
    sprite_ = sprite;
    if (sprite_) {
        sprite_->retain();
        addChild(sprite_);
    }
}

// Reloads the runtime's projection, then multiplies in an orthographic box scaled by the
// window-to-texture ratio on each axis. For example, a 1024 x 768 pixel window and a 512 x 512
// texture give ratios 2 and 1.5, hence a box of ±0.5 by ±0.667.
void RenderTexture::applyTextureProjection() {
    SceneRuntime* runtime = SceneRuntime::current();
    runtime->setProjection(runtime->getProjection());
    FrameContext* frame = FrameContext::current();
    const Size window = frame->getWinSizeInPixels();
    const Size texture = texture_->getContentSizeInPixels();
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &ortho);
    frame->multiplyMatrix(MatrixStackKind::PROJECTION, ortho);
}

bool RenderTexture::refuseWhileBegun(const char* what) const {
    if (!begun_) return false;
    // A second pass would file this texture's group inside its own queue,
    // which the renderer would visit without end.
    log("RenderTexture: %s before the end of the pass begun; refused", what);
    return true;
}

// Both stacks are pushed here at visit time and popped by end. The projection is copied before it
// is fitted, and onBegin later loads these copies.
void RenderTexture::begin() {
    if (refuseWhileBegun("begin")) return;
    begun_ = true;
    FrameContext* frame = FrameContext::current();
    frame->pushMatrix(MatrixStackKind::PROJECTION);
    projectionMatrix_ = frame->getMatrix(MatrixStackKind::PROJECTION);
    frame->pushMatrix(MatrixStackKind::MODELVIEW);
    transformMatrix_ = frame->getMatrix(MatrixStackKind::MODELVIEW);
    if (!keepMatrix_ && texture_) applyTextureProjection();

    Renderer* renderer = currentRenderer();
    // The group command sits in the outer queue at globalZOrder_; everything added until end's
    // popGroup lands in the group's own queue.
    groupCommand_.init(globalZOrder_);
    renderer->addCommand(&groupCommand_);
    renderer->pushGroup(groupCommand_.getRenderQueueID());
    // The first command inside the group, so the framebuffer is bound before anything visited in
    // this pass draws.
    beginCommand_.init(globalZOrder_);
    renderer->addCommand(&beginCommand_);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClear(r, g, b, a, depth, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    beginWithClear(r, g, b, a, depth, stencil,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil,
                                   uint32_t flags) {
    // The values stay as they are for the clear already queued.
    if (refuseWhileBegun("beginWithClear")) return;
    clearColor_ = Color4F(r, g, b, a);
    clearDepth_ = depth;
    clearStencil_ = stencil;
    clearFlags_ = flags;
    begin();
    // Queued after begin's command, so the clear runs inside the group once the framebuffer is
    // bound.
    beginWithClearCommand_.init(globalZOrder_);
    currentRenderer()->addCommand(&beginWithClearCommand_);
}

void RenderTexture::end() {
    // Also the end paired with a refused begin: it must not close the
    // pass still open, nor pop what that pass pushed.
    if (!begun_) {
        log("RenderTexture: end without a begin; refused");
        return;
    }
    // endCommand_ is added before popGroup so that it runs last in this texture's queue; the pops
    // then undo begin's pushes in reverse order.
    begun_ = false;
    FrameContext* frame = FrameContext::current();
    Renderer* renderer = currentRenderer();
    endCommand_.init(globalZOrder_);
    renderer->addCommand(&endCommand_);
    renderer->popGroup();
    frame->popMatrix(MatrixStackKind::MODELVIEW);
    frame->popMatrix(MatrixStackKind::PROJECTION);
}

// Colour only: the four-argument beginWithClear sets clearFlags_ to GL_COLOR_BUFFER_BIT, and that
// value stays for later auto-draw clears.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depth) {
    // Checked before clearDepth_ is written, so a depth clear already queued keeps its value.
    if (refuseWhileBegun("clearDepth")) return;
    clearDepth_ = depth;
    begin();
    clearDepthCommand_.init(globalZOrder_);
    currentRenderer()->addCommand(&clearDepthCommand_);
    end();
}

void RenderTexture::clearStencil(int stencil) {
    // Runs at once on whatever framebuffer is bound, then restores the previous stencil clear
    // value.
    GLint saved = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved);
    glClearStencil(stencil);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(saved);
}

void RenderTexture::onBegin() {
    // Read before the projection below resets it to the window's: inside
    // another texture's pass this is that texture's viewport.
    glGetIntegerv(GL_VIEWPORT, oldViewport_);
    FrameContext* frame = FrameContext::current();
    // The matrices saved here are the ones onEnd restores; the ones loaded are the copies begin
    // took at visit time.
    oldProjectionMatrix_ = frame->getMatrix(MatrixStackKind::PROJECTION);
    frame->loadMatrix(MatrixStackKind::PROJECTION, projectionMatrix_);
    oldTransformMatrix_ = frame->getMatrix(MatrixStackKind::MODELVIEW);
    frame->loadMatrix(MatrixStackKind::MODELVIEW, transformMatrix_);
    // projectionMatrix_ was captured before begin fitted it, so the fit is applied here on top of
    // it.
    if (!keepMatrix_ && texture_) applyTextureProjection();

    // Zero while fullRect_ equals rtTextureRect_, as init leaves them. Otherwise a point offset is
    // scaled to pixels, for example 200 / 100 x 10 points = 20 pixels.
    const float viewportX =
        fullViewport_.size.width / fullRect_.size.width * (fullRect_.origin.x - rtTextureRect_.origin.x);
    const float viewportY =
        fullViewport_.size.height / fullRect_.size.height * (fullRect_.origin.y - rtTextureRect_.origin.y);
    glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(fullViewport_.size.width),
               static_cast<GLsizei>(fullViewport_.size.height));

    // Read when the command runs: inside another texture's pass this is that texture's
    // framebuffer, which onEnd binds again.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (textureCopy_ && texture_) {
        // Some tiled GPUs keep the previous contents unless the target is
        // switched and cleared once.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureCopy_->getName(),
                               0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0);
    }
}

void RenderTexture::onEnd() {
    FrameContext* frame = FrameContext::current();
    // Undoes onBegin in turn: framebuffer, viewport, then the two matrices it saved.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer_));
    glViewport(oldViewport_[0], oldViewport_[1], oldViewport_[2], oldViewport_[3]);
    frame->loadMatrix(MatrixStackKind::PROJECTION, oldProjectionMatrix_);
    frame->loadMatrix(MatrixStackKind::MODELVIEW, oldTransformMatrix_);
}

// Only the buffers named in clearFlags_ get their clear value swapped in and restored; with
// clearFlags_ 0, glClear clears nothing.
void RenderTexture::onClear() {
    GLfloat savedColor[4] = {};
    GLfloat savedDepth = 0;
    GLint savedStencil = 0;
    if (clearFlags_ & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, savedColor);
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    }
    if (clearFlags_ & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &savedDepth);
        glClearDepthf(clearDepth_);
    }
    if (clearFlags_ & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &savedStencil);
        glClearStencil(clearStencil_);
    }
    glClear(clearFlags_);
    if (clearFlags_ & GL_COLOR_BUFFER_BIT)
        glClearColor(savedColor[0], savedColor[1], savedColor[2], savedColor[3]);
    if (clearFlags_ & GL_DEPTH_BUFFER_BIT) glClearDepthf(savedDepth);
    if (clearFlags_ & GL_STENCIL_BUFFER_BIT) glClearStencil(savedStencil);
}

void RenderTexture::onClearDepth() {
    GLfloat saved = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &saved);
    glClearDepthf(clearDepth_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(saved);
}

bool RenderTexture::prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
    return isVisitableByVisitingCamera() && Node::prepareVisit(parentTransform, parentFlags, flags);
}

// The sprite is visited with this node's model-view transform; draw gets the same transform, so
// auto-drawn children sit in this node's space.
void RenderTexture::visitContents(Renderer* renderer, uint32_t flags) {
    if (sprite_) sprite_->visit(renderer, modelViewTransform_, flags);
    draw(renderer, modelViewTransform_, flags);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!autoDraw_ || refuseWhileBegun("draw")) return;
    begin();
    clearCommand_.init(globalZOrder_);
    renderer->addCommand(&clearCommand_);
    // children_ also holds sprite_, which is skipped so the texture is never drawn into itself.
    sortAllChildren();
    for (Node* child : children_) {
        if (child != sprite_) child->visit(renderer, transform, flags);
    }
    end();
}

// Reads at once, outside the command queue, so commands still queued this frame are not in the
// result, unlike with saveToFile.
Image* RenderTexture::newImage() {
    if (!framebuffer_ || !texture_) return nullptr;
    const int wide = static_cast<int>(fullViewport_.size.width);
    const int high = static_cast<int>(fullViewport_.size.height);
    const size_t rowBytes = static_cast<size_t>(wide) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(high));
    std::vector<unsigned char> flipped(pixels.size());

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Alignment 1 packs each row at exactly wide x 4 bytes, which matches rowBytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, wide, high, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    // GL reads bottom row first; images are stored top row first.
    for (int row = 0; row < high; ++row) {
        // For example, with high = 3, row 0 takes source row 2 and row 2 takes source row 0.
        std::memcpy(flipped.data() + static_cast<size_t>(row) * rowBytes,
                    pixels.data() + static_cast<size_t>(high - 1 - row) * rowBytes, rowBytes);
    }
    auto* image = new (std::nothrow) Image();
    if (!image ||
        !image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), wide, high, 8, true)) {
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

bool RenderTexture::saveToFile(const std::string& path,
                               std::function<void(RenderTexture*, const std::string&)> callback) {
    // savePath_ and the callback are members read when the command runs, so a second call before
    // then replaces both.
    if (path.empty() || !framebuffer_) return false;
    savePath_ = path;
    saveFileCallback_ = std::move(callback);
    saveToFileCommand_.init(globalZOrder_);
    saveToFileCommand_.setCallback([this] { onSaveToFile(savePath_); });
    currentRenderer()->addCommand(&saveToFileCommand_);
    return true;
}

// Runs inside the renderer's pass, so the read sees everything queued before this command. The
// callback is called on failure too, and lastSaveSucceeded() gives the outcome.
void RenderTexture::onSaveToFile(const std::string& path) {
    Image* image = newImage();
    lastSaveSucceeded_ =
        image && host::writePng(path, image->getData(), image->getWidth(), image->getHeight());
    if (!lastSaveSucceeded_) log("RenderTexture: could not write %s", path.c_str());
    if (saveFileCallback_) saveFileCallback_(this, path);
}

} // namespace ember
