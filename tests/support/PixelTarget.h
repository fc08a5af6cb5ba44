#pragma once

#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/renderer/QuadCommand.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

namespace ember::test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;

    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    // Within tol on every channel: blending and interpolation round.
    bool near(const Rgba& o, int tol = 2) const {
        return std::abs(r - o.r) <= tol && std::abs(g - o.g) <= tol && std::abs(b - o.b) <= tol &&
               std::abs(a - o.a) <= tol;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// An offscreen RGBA framebuffer of width x height pixels, bound with its
// viewport while the object lives. The director's projection maps points
// one to one onto its pixels, origin bottom-left (as glReadPixels counts).
// Needs a current GL context and a fresh GL state cache.
class PixelTarget {
public:
    PixelTarget(int width, int height) : width_(width), height_(height) {
        glGetIntegerv(GL_VIEWPORT, savedViewport_);
        glGenTextures(1, &texture_);
        GL::bindTexture2D(texture_); // through the cache, which must stay truthful
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        complete_ = framebuffer_ != 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, width, height);

        Director* director = Director::getInstance();
        director->pushMatrix(MatrixStackKind::PROJECTION);
        Mat4 ortho;
        Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height), -1024,
                                          1024, &ortho);
        director->loadMatrix(MatrixStackKind::PROJECTION, ortho);
    }

    ~PixelTarget() {
        Director::getInstance()->popMatrix(MatrixStackKind::PROJECTION);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        GL::deleteTexture(texture_);
        glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    }

    PixelTarget(const PixelTarget&) = delete;
    PixelTarget& operator=(const PixelTarget&) = delete;

    bool isComplete() const { return complete_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(const Rgba& c) {
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // x, y in pixels from the bottom-left corner.
    Rgba pixel(int x, int y) const {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int width_;
    int height_;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    GLint savedViewport_[4] = {};
    bool complete_ = false;
};

// A quad of w x h points at (x, y) showing the whole texture upright: the
// image's first row (v = 0) at the top.
inline ColorTexQuad texturedQuad(float x, float y, float w, float h,
                                 Color4B color = Color4B(255, 255, 255, 255)) {
    ColorTexQuad quad;
    quad.topLeft = {Vec3(x, y + h, 0), color, TexCoord(0, 0)};
    quad.bottomLeft = {Vec3(x, y, 0), color, TexCoord(0, 1)};
    quad.topRight = {Vec3(x + w, y + h, 0), color, TexCoord(1, 0)};
    quad.bottomRight = {Vec3(x + w, y, 0), color, TexCoord(1, 1)};
    return quad;
}

// The texture's texels as drawn, image order (top row first): the texture
// is drawn unblended with nearest filtering, each texel onto a 4 x 4 block,
// and each block's centre read back.
inline std::vector<Rgba> readTexels(Texture2D* texture) {
    constexpr int block = 4;
    const int w = texture->getPixelsWide();
    const int h = texture->getPixelsHigh();
    PixelTarget target(w * block, h * block);
    target.clear({0, 0, 0, 0});
    texture->setAliasTexParameters();

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    const ColorTexQuad quad =
        texturedQuad(0, 0, static_cast<float>(w * block), static_cast<float>(h * block));
    QuadCommand command;
    command.init(
        0, texture->getName(),
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
        BlendFunc::OFF, &quad, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();

    std::vector<Rgba> texels;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            texels.push_back(target.pixel(column * block + block / 2, (h - 1 - row) * block + block / 2));
        }
    }
    return texels;
}

} // namespace ember::test
