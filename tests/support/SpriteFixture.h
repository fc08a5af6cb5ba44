#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/Value.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/math/Vertex.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "host/app/ProcessState.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ember::test {

// Opaque colours the sprite tests draw with and look for.
inline const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255),
    kWhite(255, 255, 255, 255);

// Tests of sprites, which need GL for their textures and atlases. Every test
// starts with a fresh director, texture cache and sprite-frame cache, and a
// fresh empty resource bundle for sheets and images.
class SpriteTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        bundle_ = std::make_unique<TempBundle>();
    }

    void TearDown() override {
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
        bundle_.reset();
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }
    static TextureCache* textures() { return director()->getTextureCache(); }

    // A texture of width x height RGBA pixels, each pixel from colourAt(x, y)
    // with y = 0 the image's top row; kept by the texture cache under key.
    template <class F>
    static Texture2D* makeTexture(const std::string& key, int width, int height, F colourAt) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        unsigned char* out = pixels.data();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, out += 4) {
                const Color4B c = colourAt(x, y);
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = c.a;
            }
        }
        auto* image = new Image();
        Texture2D* texture = nullptr;
        if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                   false))
            texture = textures()->addImage(image, key);
        image->release();
        return texture;
    }
    static Texture2D* plainTexture(const std::string& key, int width, int height) {
        return makeTexture(key, width, height, [](int, int) { return Color4B(255, 255, 255, 255); });
    }

    // Writes bytes to a file of the bundle; returns its full path.
    std::string writeFile(const std::string& relative, const std::string& bytes) const {
        const std::string path = bundle_->write(relative, bytes);
        EXPECT_FALSE(path.empty()) << relative;
        return path;
    }
    std::string writeFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        return writeFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    // A property list written through the file service's own writer.
    std::string writeSheet(const std::string& relative, const ValueMap& sheet) const {
        const std::string path = writeFile(relative, std::string());
        EXPECT_TRUE(FileUtils::getInstance()->writeToFile(sheet, path)) << path;
        return path;
    }

    std::unique_ptr<TempBundle> bundle_;
};

// Corner accessors by name, so tables read as the sprite's corners.
inline const ColorTexVertex& corner(const ColorTexQuad& quad, int index) {
    const ColorTexVertex* corners[] = {&quad.bottomLeft, &quad.bottomRight, &quad.topLeft, &quad.topRight};
    return *corners[index];
}

} // namespace ember::test
