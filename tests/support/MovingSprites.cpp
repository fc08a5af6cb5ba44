/*
 * Builds the scenes for the sprite benchmarks. makeSolidTexture fills a 16x16 RGBA buffer with one
 * colour and turns it into a texture. addMovingSprites places sprites that use those textures and
 * sets each one moving. Every position, step and duration comes from a fixed-seed linear
 * congruential generator, so each run builds the same scene.
 */
#include "tests/support/MovingSprites.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/MoveBy.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace bench {

ember::Texture2D* makeSolidTexture(const unsigned char rgb[3]) {
    constexpr int side = 16;
    std::vector<unsigned char> pixels(side * side * 4);
    // Each pixel gets the three colour bytes and then alpha 255; pixel 2, for example, fills bytes
    // 8 to 11.
    for (int i = 0; i < side * side; ++i) {
        std::memcpy(&pixels[static_cast<size_t>(i) * 4], rgb, 3);
        pixels[static_cast<size_t>(i) * 4 + 3] = 255;
    }
    auto* image = new (std::nothrow) ember::Image();
    auto* texture = new (std::nothrow) ember::Texture2D();
    const bool ok =
        image && texture &&
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, false) &&
        texture->initWithImage(image);
    // The image is released on every path; only the texture is handed back, and only on success.
    if (image) image->release();
    if (!ok && texture) {
        texture->release();
        return nullptr;
    }
    return texture;
}

ember::Sprite* addMovingSprites(ember::Scene* scene, int count, ember::Texture2D* const* textures,
                                int textureCount, float width, float height) {
    if (!scene || count < 1 || textureCount < 1) return nullptr;
    uint32_t seed = 12345;
    // Each call computes seed * 1664525 + 1013904223 modulo 2^32 and keeps the top 24 bits as a
    // float in [0, 1). The first call turns 12345 into 87628868, which gives 342300 / 2^24, about
    // 0.020.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    ember::Sprite* first = nullptr;
    for (int i = 0; i < count; ++i) {
        ember::Sprite* sprite = ember::Sprite::createWithTexture(textures[i % textureCount]);
        // Sprites added before a failure stay in the scene.
        if (!sprite) return nullptr;
        // Keeps a 40-point margin, so x lies in [40, width - 40). The order of the next() calls
        // fixes every later value.
        sprite->setPosition(40 + next() * (width - 80), 40 + next() * (height - 80));
        const ember::Vec2 step(10 + next() * 20, 10 + next() * 20);
        // Takes 0.5 to 1.5 seconds. The reversed move returns the sprite, so the repeated sequence
        // swings between two points.
        auto* there = ember::MoveBy::create(0.5f + next(), step);
        auto* back = there->reverse();
        sprite->runAction(ember::RepeatForever::create(ember::Sequence::create(there, back, nullptr)));
        scene->addChild(sprite);
        if (i == 0) first = sprite;
    }
    return first;
}

} // namespace bench
