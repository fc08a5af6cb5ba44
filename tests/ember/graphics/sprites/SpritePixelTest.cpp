#include "ember/graphics/sprites/Sprite.h"

#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/view/GLView.h"
#include "tests/support/SpriteFixture.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/NodePixels.h"
#include "tests/support/PbufferView.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
const Color4B kMagenta(255, 0, 255, 255);

// Quadrants of an image w x h (y = 0 the top row): red, green over blue, white.
Color4B quadrant(int x, int y, int w, int h) {
    const bool left = x < w / 2, top = y < h / 2;
    return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
}

class SpritePixelTest : public test::SpriteTest {
protected:
    void SetUp() override {
        test::SpriteTest::SetUp();
        if (IsSkipped()) return;
        auto* view = new test::PbufferView(256);
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        // GL's defaults, which earlier tests in this binary may have changed: a
        // mirrored quad winds the other way and must not be culled.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        texture_ = makeTexture("/quadrants", 4, 4, [](int x, int y) { return quadrant(x, y, 4, 4); });
        ASSERT_NE(texture_, nullptr);
        texture_->setAliasTexParameters();
    }

    // Clears to black, draws node at the window's centre and renders.
    static void render(Node* node) {
        node->setPosition(Vec2(128, 128));
        test::drawOnBlack(node);
    }

    // The window pixel at (x, y), bottom-left origin.
    static Color4B pixel(int x, int y) { return test::readPixel(x, y); }

    // Upper-left, upper-right, lower-left, lower-right of a w x h box
    // centred in the window.
    static std::vector<Color4B> quadrants(int w, int h) {
        return {pixel(128 - w / 4, 128 + h / 4), pixel(128 + w / 4, 128 + h / 4),
                pixel(128 - w / 4, 128 - h / 4), pixel(128 + w / 4, 128 - h / 4)};
    }

    static Renderer* renderer() { return director()->getRenderer(); }

    Texture2D* texture_ = nullptr;
};

std::string describe(const std::vector<Color4B>& colours) {
    std::string text;
    for (const Color4B& c : colours)
        text += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ") ";
    return text;
}

TEST_F(SpritePixelTest, SpriteAppearsUprightAndFlipsAsAsked) {
    struct Case {
        const char* name;
        bool flippedY;
        float scaleX;
        std::vector<Color4B> seen; // upper-left, upper-right, lower-left, lower-right
    };
    const Case cases[] = {
        {"upright", false, 16, {kRed, kGreen, kBlue, kWhite}},
        {"flipped vertically", true, 16, {kBlue, kWhite, kRed, kGreen}},
        {"mirrored by a negative scale", false, -16, {kGreen, kRed, kWhite, kBlue}},
    };
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture_);
        sprite->setFlippedY(c.flippedY);
        sprite->setScale(c.scaleX, 16);
        render(sprite);
        const std::vector<Color4B> seen = quadrants(64, 64);
        EXPECT_EQ(seen, c.seen) << c.name << ": " << describe(seen);
        EXPECT_EQ(pixel(128 + 40, 128), Color4B(0, 0, 0, 255)) << c.name; // nothing outside
    }
}

TEST_F(SpritePixelTest, RotatedFrameFromASheetIsShownUpright) {
    // The 4 x 2 image lies turned clockwise at (2, 2) of an 8 x 8 sheet:
    // image pixel (x, y) is stored at (2 + 1 - y, 2 + x).
    std::vector<uint16_t> samples;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            Color4B c = kMagenta;
            const int ix = y - 2, iy = 2 + 1 - x;
            if (ix >= 0 && ix < 4 && iy >= 0 && iy < 2) c = quadrant(ix, iy, 4, 2);
            samples.insert(samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    writeFile("sheet.png", test::makePng(test::PngSpec(8, 8, 6, 8, false, samples)));
    writeFile("sheet.plist", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>frames</key>
  <dict>
    <key>door.png</key>
    <dict>
      <key>frame</key><string>{{2,2},{4,2}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{4,2}</string>
    </dict>
  </dict>
  <key>metadata</key>
  <dict><key>format</key><integer>2</integer></dict>
</dict>
</plist>
)"));
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    Sprite* sprite = Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrameName("door.png"));
    sprite->getTexture()->setAliasTexParameters();
    sprite->setScale(16);
    render(sprite);
    const std::vector<Color4B> seen = quadrants(64, 32);
    EXPECT_EQ(seen, (std::vector<Color4B>{kRed, kGreen, kBlue, kWhite})) << describe(seen);
    EXPECT_EQ(pixel(128, 128 + 20), Color4B(0, 0, 0, 255)); // the sprite is 32 high
}

// A frame whose right half lies past its texture draws the left half where
// it would have been and nothing where the texture ends.
TEST_F(SpritePixelTest, AFramePartlyOffItsTextureDrawsNothingBeyondIt) {
    const ValueMap frame{{"frame", Value("{{2,0},{4,4}}")}, {"sourceSize", Value("{4,4}")}};
    SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(
        ValueMap{{"frames", Value(ValueMap{{"half", Value(frame)}})},
                 {"metadata", Value(ValueMap{{"format", Value(1)}})}},
        texture_);
    Sprite* sprite = Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrameName("half"));
    sprite->setScale(16);
    render(sprite);
    const std::vector<Color4B> seen = {pixel(128 - 16, 128 + 16), pixel(128 - 16, 128 - 16),
                                       pixel(128 + 16, 128 + 16), pixel(128 + 16, 128 - 16)};
    const Color4B black(0, 0, 0, 255);
    EXPECT_EQ(seen, (std::vector<Color4B>{kGreen, kWhite, black, black})) << describe(seen);
}

TEST_F(SpritePixelTest, LaterLocalZDrawsOverEarlierInABatch) {
    Texture2D* white = plainTexture("/white", 2, 2);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(white);
    Sprite* red = Sprite::createWithTexture(white);
    Sprite* green = Sprite::createWithTexture(white);
    red->setColor(Color3B(255, 0, 0));
    green->setColor(Color3B(0, 255, 0));
    red->setScale(20);
    green->setScale(20);
    green->setPosition(Vec2(10, 0)); // overlaps the red one around the batch's origin
    batch->addChild(red, 1);
    batch->addChild(green, 0);
    render(batch);
    EXPECT_EQ(pixel(128 + 5, 128), kRed);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u);

    red->setLocalZOrder(-1);
    render(batch);
    EXPECT_EQ(pixel(128 + 5, 128), kGreen);
}

TEST_F(SpritePixelTest, ABatchPastSixteenThousandQuadsDrawsTheLastSpriteInItsPlace) {
    // 16-bit indices reach 16,384 quads; a longer label or batch would draw
    // quad 16,384 with quad 0's vertices.
    constexpr int kCount = 16384 + 2;
    Texture2D* white = plainTexture("/white", 2, 2);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(white, kCount);
    for (int i = 0; i < kCount; ++i) {
        Sprite* sprite = Sprite::createWithTexture(white);
        const bool last = i == kCount - 1;
        // All but the last pile up in the lower left corner, red.
        sprite->setColor(last ? Color3B(0, 255, 0) : Color3B(255, 0, 0));
        sprite->setPosition(last ? Vec2(0, 0) : Vec2(-100, -100));
        sprite->setScale(last ? 10.0f : 2.0f);
        batch->addChild(sprite);
    }
    render(batch);
    EXPECT_EQ(pixel(128, 128), kGreen);
    EXPECT_EQ(pixel(28, 28), kRed);
    EXPECT_EQ(pixel(60, 60), Color4B(0, 0, 0, 255));
    EXPECT_EQ(renderer()->getDrawnBatches(), 2u); // one call per 16,384 quads
}

TEST_F(SpritePixelTest, SpritesOutsideTheWindowAreCulledUntilTheyMoveBack) {
    Sprite* sprite = Sprite::createWithTexture(texture_);
    sprite->setScale(16);
    Node* holder = Sprite::create();
    holder->addChild(sprite);
    sprite->setPosition(Vec2(-1000, -1000));
    render(holder);
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u); // only the empty holder

    sprite->setPosition(Vec2(0, 0));
    render(holder);
    EXPECT_TRUE(sprite->isInsideBounds());
    EXPECT_EQ(quadrants(64, 64), (std::vector<Color4B>{kRed, kGreen, kBlue, kWhite}));
}

TEST_F(SpritePixelTest, AMovedSpriteIsDrawnWhereItIsAfterAnyOtherChange) {
    // Upper-left, upper-right, lower-left, lower-right of a 64 x 64 box
    // centred at (128 + dx, 128 + dy).
    auto quadrantsAt = [](int dx, int dy) {
        return std::vector<Color4B>{pixel(112 + dx, 144 + dy), pixel(144 + dx, 144 + dy),
                                    pixel(112 + dx, 112 + dy), pixel(144 + dx, 112 + dy)};
    };
    const std::vector<Color4B> upright{kRed, kGreen, kBlue, kWhite};
    const std::vector<Color4B> turned{kBlue, kRed, kWhite, kGreen}; // a quarter clockwise
    Node* holder = Sprite::create();
    Sprite* sprite = Sprite::createWithTexture(texture_);
    sprite->setScale(16);
    holder->addChild(sprite);
    render(holder);
    EXPECT_EQ(quadrantsAt(0, 0), upright);

    // Each step is drawn, then only moved and drawn again.
    struct Step {
        const char* name;
        std::function<void()> change;
        const std::vector<Color4B>& expected;
    };
    Sprite* child = Sprite::create();
    child->retain();
    const Step steps[] = {
        {"nothing but moves", [] {}, upright},
        {"turned", [sprite] { sprite->setRotation(90); }, turned},
        // With a child it is visited as any node, and may change there.
        {"turned back with a child",
         [sprite, child] {
             sprite->addChild(child);
             sprite->setRotation(0);
         },
         upright},
        {"without the child", [sprite, child] { sprite->removeChild(child); }, upright},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        sprite->setPosition(Vec2(0, 0));
        step.change();
        render(holder);
        EXPECT_EQ(quadrantsAt(0, 0), step.expected) << describe(quadrantsAt(0, 0));
        sprite->setPosition(Vec2(40, -30));
        render(holder);
        EXPECT_EQ(quadrantsAt(40, -30), step.expected) << describe(quadrantsAt(40, -30));
        sprite->setPosition(Vec2(-50, 20));
        render(holder);
        EXPECT_EQ(quadrantsAt(-50, 20), step.expected) << describe(quadrantsAt(-50, 20));
    }
    child->release();

    // Turned by its parent, then only moved: (40, 0) turns to (0, -40).
    sprite->setPosition(Vec2(0, 0));
    holder->setRotation(90);
    render(holder);
    EXPECT_EQ(quadrantsAt(0, 0), turned);
    sprite->setPosition(Vec2(40, 0));
    render(holder);
    EXPECT_EQ(quadrantsAt(0, -40), turned) << describe(quadrantsAt(0, -40));
    holder->setRotation(0);
    sprite->setPosition(Vec2(-50, 20));
    render(holder);
    EXPECT_EQ(quadrantsAt(-50, 20), upright) << describe(quadrantsAt(-50, 20));
}

// Frames of the director's own, through the scene's default camera, where a
// sprite that has only moved takes a shorter visit: after any change, and
// after leaving the window and coming back, it draws what a new sprite in
// the same state draws in its first frame.
TEST_F(SpritePixelTest, AMovedSpriteInASceneDrawsWhatANewOneDraws) {
    Texture2D* green = makeTexture("/green", 4, 4, [](int, int) { return kGreen; });
    ASSERT_NE(green, nullptr);
    auto frame = [] {
        glClearColor(0, 0, 0, 1);
        director()->drawScene();
        std::vector<unsigned char> pixels(256 * 256 * 4);
        glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    auto show = [](Scene* scene) {
        if (director()->getRunningScene()) {
            director()->replaceScene(scene);
        } else {
            director()->runWithScene(scene);
        }
    };
    auto newSprite = [this](Scene* scene) {
        Sprite* sprite = Sprite::createWithTexture(texture_);
        sprite->setScale(8);
        scene->addChild(sprite);
        return sprite;
    };
    struct Change {
        const char* name;
        std::function<void(Sprite*)> apply;
    };
    const Change changes[] = {
        {"none", [](Sprite*) {}},
        {"texture", [green](Sprite* s) { s->setTexture(green); }},
        {"blend", [](Sprite* s) { s->setBlendFunc(BlendFunc::ADDITIVE); }},
        {"colour", [](Sprite* s) { s->setColor(Color3B(255, 0, 0)); }},
        {"turned", [](Sprite* s) { s->setRotation(90); }},
        {"scaled", [](Sprite* s) { s->setScale(4); }},
        {"global order", [](Sprite* s) { s->setGlobalZOrder(1); }},
        {"hidden", [](Sprite* s) { s->setVisible(false); }},
        {"other camera", [](Sprite* s) { s->setCameraMask(2); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Scene* moved = Scene::create();
        Sprite* sprite = newSprite(moved);
        sprite->setPosition(Vec2(100, 100));
        show(moved);
        frame();
        sprite->setPosition(Vec2(110, 100));
        change.apply(sprite);
        frame();
        // Out of the window and back, by moves alone.
        sprite->setPosition(Vec2(-300, 100));
        frame();
        sprite->setPosition(Vec2(120, 96));
        frame();
        sprite->setPosition(Vec2(130, 90));
        const std::vector<unsigned char> afterMoves = frame();

        Scene* fresh = Scene::create();
        Sprite* same = newSprite(fresh);
        change.apply(same);
        same->setPosition(Vec2(130, 90));
        show(fresh);
        EXPECT_TRUE(frame() == afterMoves);
        endFrame();
    }
}

TEST_F(SpritePixelTest, SelfDrawnSpritesOfOneTextureShareADrawCall) {
    Node* holder = Sprite::createWithTexture(texture_);
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture_);
        sprite->setPosition(Vec2(10.0f * i, 0));
        holder->addChild(sprite);
    }
    render(holder);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u);
}

} // namespace
} // namespace ember
