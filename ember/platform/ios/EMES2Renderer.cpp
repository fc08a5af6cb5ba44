/*
 * Owns a GL framebuffer with a colour renderbuffer and an optional depth or depth-stencil
 * renderbuffer; the engine draws into it and the surface presents it. create makes the surface
 * current and builds and binds the buffers, but only resizeFromLayer gives them storage, and the
 * view calls it at each layout with the surface's pixel size. glDiscardFramebufferEXT is resolved
 * once at init and used only when the extension string also lists it. readPixels copies the colour
 * buffer out with its rows flipped top-down.
 */
#include "ember/platform/ios/EMES2Renderer.h"

#include "host/app/Assertion.h"
#include "host/app/GLSurface.h"
#include "host/gl/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace ember {

namespace {
// Reads and clears one pending error flag, and prints it with the operation and location tag.
void printGLError(const char* operation, int location) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::printf("OpenGL error 0x%04X in %s %d\n", error, operation, location);
}

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    // Each hit must be a whole space-separated name, so GL_EXT_discard_framebuffer_x does not
    // count as GL_EXT_discard_framebuffer; after a partial hit the search resumes one character
    // further on.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}
} // namespace

EMES2Renderer* EMES2Renderer::create(uint32_t depthFormat, uint32_t pixelFormat, host::GLSurface* surface) {
    EMES2Renderer* renderer = new (std::nothrow) EMES2Renderer();
    // A failed init deletes the object; its destructor returns early because surface_ was never
    // set.
    if (renderer && !renderer->init(depthFormat, pixelFormat, surface)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

bool EMES2Renderer::discardSupported(const char* extensions, const void* entryPoint) {
    return entryPoint != nullptr && hasExtension(extensions, "GL_EXT_discard_framebuffer");
}

bool EMES2Renderer::init(uint32_t depthFormat, uint32_t pixelFormat, host::GLSurface* surface) {
    if (!surface || !surface->makeCurrent()) return false;
    // Stored only after the context is current, so the destructor never touches GL for a surface
    // that failed.
    surface_ = surface;
    depthFormat_ = depthFormat;
    pixelFormat_ = pixelFormat;

    glGenFramebuffers(1, &defaultFramebuffer_);
    glGenRenderbuffers(1, &colorRenderbuffer_);
    // GL only answers 0 here when it has run out of memory: nothing can be drawn.
    if (!defaultFramebuffer_) host::assertionFailure("Can't create default frame buffer");
    if (!colorRenderbuffer_) host::assertionFailure("Can't create default render buffer");
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    // The colour renderbuffer is attached now with no storage yet; resizeFromLayer gives it
    // storage.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);

    // Without the extension the entry point may be missing or a stub that
    // does not belong to this driver: calling it would be undefined.
    void* entry = host::HeadlessGLContext::getProcAddress("glDiscardFramebufferEXT");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (discardSupported(extensions, entry)) discard_ = reinterpret_cast<DiscardFn>(entry);
    printGLError("EMES2Renderer init", 1);
    return true;
}

EMES2Renderer::~EMES2Renderer() {
    if (!surface_ || !surface_->makeCurrent()) return;
    if (defaultFramebuffer_) glDeleteFramebuffers(1, &defaultFramebuffer_);
    if (colorRenderbuffer_) glDeleteRenderbuffers(1, &colorRenderbuffer_);
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
}

bool EMES2Renderer::resizeFromLayer(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    // The backing size is read back from GL rather than taken from the arguments.
    glRenderbufferStorage(GL_RENDERBUFFER, pixelFormat_, widthPx, heightPx);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);

    if (depthFormat_) {
        // The depth renderbuffer is made once and gets new storage on each later resize.
        if (!depthBuffer_) {
            glGenRenderbuffers(1, &depthBuffer_);
            if (!depthBuffer_) host::assertionFailure("Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth_, backingHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // Only the packed depth-stencil format is also attached as the stencil attachment.
        if (depthFormat_ == kDepth24Stencil8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // Leaves the colour renderbuffer bound, just as when there is no depth buffer.
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    }
    printGLError("EMES2Renderer resizeFromLayer", 2);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void EMES2Renderer::discardDepth() {
    // Only depth is discarded, since colour must survive for presenting; without the extension or
    // a depth buffer, nothing happens.
    if (!discard_ || !depthFormat_) return;
    const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
    discard_(GL_FRAMEBUFFER, 1, attachments);
}

bool EMES2Renderer::readPixels(uint8_t* out) const {
    if (!out || backingWidth_ <= 0 || backingHeight_ <= 0) return false;
    GLint previous = 0;
    // The current framebuffer binding is saved here and restored after the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    // Alignment 1 keeps GL's rows packed at width x 4 bytes, matching row; out must hold width x
    // height x 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = static_cast<size_t>(backingWidth_) * 4;
    // Read into a temporary, then copied flipped: with a height of 3, out's row 0 gets GL's row 2.
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(backingHeight_));
    glReadPixels(0, 0, backingWidth_, backingHeight_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL rows run bottom-up; callers want the screen's top first.
    for (int y = 0; y < backingHeight_; ++y)
        std::memcpy(out + row * static_cast<size_t>(y),
                    bottomUp.data() + row * static_cast<size_t>(backingHeight_ - 1 - y), row);
    // Answers false if GL recorded any error, after out has already been filled.
    return glGetError() == GL_NO_ERROR;
}

} // namespace ember
