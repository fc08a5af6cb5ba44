// A sprite that has only moved since its last frame, or not changed at
// all, is visited the short way. Every change that the short way must
// notice, made on a sprite that took it the frame before, is drawn in the
// next frame: the frame equals the first frame of a new scene built with the
// change already made.

#include "ember/graphics/sprites/Sprite.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/view/GLView.h"
#include "tests/support/PbufferView.h"
#include "tests/support/SceneFrames.h"
#include "tests/support/SpriteFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ember {
namespace {

using test::differingPixels;

constexpr int kSide = 128;

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

// The nodes of one scene: the moving sprite under a layer, drawn over a
// still sibling that it partly covers.
struct Parts {
    Scene* scene = nullptr;
    Layer* layer = nullptr;
    Sprite* still = nullptr;
    Sprite* moving = nullptr;
};

// Visits a sprite that is not its child after its children, under its own
// matrix and flags, as a clipping node visits its stencil: a visit made
// while its parent's walk visits it.
class Carrier : public Node {
public:
    static Carrier* create(Sprite* carried) {
        auto* carrier = new Carrier();
        carrier->init();
        carrier->carried_ = carried;
        carried->retain();
        carrier->autorelease();
        return carrier;
    }
    ~Carrier() override {
        if (carried_) carried_->release();
    }

protected:
    void visitContents(Renderer* renderer, uint32_t flags) override {
        Node::visitContents(renderer, flags);
        carried_->visit(renderer, modelViewTransform_, flags);
    }

private:
    Sprite* carried_ = nullptr;
};

class SpriteShortVisitTest : public test::SpriteTest {
protected:
    void SetUp() override {
        test::SpriteTest::SetUp();
        if (IsSkipped()) return;
        auto* view = new test::PbufferView(kSide);
        director()->setOpenGLView(view);
        view->release();
        director()->setProjection(Director::PROJECTION_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        quadrants_ = makeTexture("/quadrants", 4, 4, [](int x, int y) {
            const bool left = x < 2, top = y < 2;
            return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
        });
        green_ = makeTexture("/green", 4, 4, [](int, int) { return Color4B(0, 160, 0, 255); });
        ASSERT_NE(quadrants_, nullptr);
        ASSERT_NE(green_, nullptr);
        quadrants_->setAliasTexParameters();
        green_->setAliasTexParameters();
    }

    // A new running scene; the moving sprite's anchor at `at`.
    Parts show(const Vec2& at) {
        Parts parts;
        parts.scene = Scene::create();
        parts.layer = Layer::create();
        parts.scene->addChild(parts.layer);
        parts.still = Sprite::createWithTexture(green_);
        parts.still->setScale(6);
        parts.still->setPosition(Vec2(36, 64));
        parts.layer->addChild(parts.still);
        parts.moving = Sprite::createWithTexture(quadrants_);
        parts.moving->setScale(8);
        parts.moving->setColor(Color3B(255, 255, 160));
        parts.moving->setPosition(at);
        parts.layer->addChild(parts.moving);
        test::showScene(parts.scene);
        return parts;
    }

    // Draws the running scene; answers its pixels.
    static std::vector<unsigned char> frame() { return test::drawnFrame(kSide); }

    Texture2D* quadrants_ = nullptr;
    Texture2D* green_ = nullptr;
};

TEST_F(SpriteShortVisitTest, EveryChangeToAMovingSpriteIsDrawnInTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(Parts&)> change;
        // Changes that leave the pixels as they were (a child added and
        // removed again) are only drawn as before.
        bool changesPixels = true;
    };
    Texture2D* green = green_;
    Mat4 lifted;
    Mat4::createTranslation(7, 5, 0, &lifted);
    // The moving sprite's texture made again from its own pixels: it draws
    // the same under a new name.
    auto remakeTexture = [](Parts& p) {
        std::vector<unsigned char> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const Color4B c = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        Texture2D* texture = p.moving->getTexture();
        const uint32_t name = texture->getName();
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 4, 4));
        texture->setAliasTexParameters();
        EXPECT_NE(texture->getName(), name) << "GL gave the same name again: the case shows nothing";
    };
    const Case cases[] = {
        {"texture", [green](Parts& p) { p.moving->setTexture(green); }},
        {"texture made again", remakeTexture, false},
        {"texture rect", [](Parts& p) { p.moving->setTextureRect(Rect(0, 0, 2, 2)); }},
        {"flipped", [](Parts& p) { p.moving->setFlippedY(true); }},
        {"texture coordinates", [](Parts& p) { p.moving->setTextureCoords(Rect(0, 0, 2, 2)); }},
        {"sprite frame",
         [green](Parts& p) {
             p.moving->setSpriteFrame(
                 SpriteFrame::create(green, Rect(0, 0, 4, 2), false, Vec2::ZERO, Size(4, 4)));
         }},
        {"blend", [](Parts& p) { p.moving->setBlendFunc(BlendFunc::ADDITIVE); }},
        {"program state",
         [](Parts& p) {
             p.moving->setGLProgramState(
                 GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE));
         }},
        {"program",
         [](Parts& p) {
             p.moving->setGLProgram(
                 GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE)
                     ->getGLProgram());
         }},
        {"global order below", [](Parts& p) { p.moving->setGlobalZOrder(-1); }},
        {"global order above", [](Parts& p) { p.still->setGlobalZOrder(1); }},
        {"local order", [](Parts& p) { p.moving->setLocalZOrder(-1); }},
        {"reordered by the parent", [](Parts& p) { p.layer->reorderChild(p.moving, -1); }},
        {"hidden", [](Parts& p) { p.moving->setVisible(false); }},
        {"parent hidden", [](Parts& p) { p.layer->setVisible(false); }},
        {"child added",
         [green](Parts& p) {
             Sprite* child = Sprite::createWithTexture(green);
             child->setPosition(Vec2(4, 0));
             p.moving->addChild(child);
         }},
        {"child added and removed",
         [green](Parts& p) {
             Sprite* child = Sprite::createWithTexture(green);
             p.moving->addChild(child);
             p.moving->removeChild(child);
         },
         false},
        {"into a batch node",
         [](Parts& p) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(p.moving->getTexture());
             batch->setPosition(Vec2(10, 0));
             p.layer->addChild(batch);
             p.moving->retain();
             p.layer->removeChild(p.moving, false);
             batch->addChild(p.moving);
             p.moving->release();
         }},
        {"colour", [](Parts& p) { p.moving->setColor(Color3B(255, 0, 0)); }},
        {"opacity", [](Parts& p) { p.moving->setOpacity(100); }},
        {"opacity kept out of the colour",
         [](Parts& p) {
             p.moving->setOpacity(100);
             p.moving->setOpacityModifyRGB(false);
         }},
        {"parent's colour cascaded",
         [](Parts& p) {
             p.layer->setCascadeColorEnabled(true);
             p.layer->setColor(Color3B(0, 0, 255));
         }},
        {"rotation", [](Parts& p) { p.moving->setRotation(90); }},
        {"skew rotation", [](Parts& p) { p.moving->setRotationSkewX(30); }},
        {"scale", [](Parts& p) { p.moving->setScale(4); }},
        {"mirrored", [](Parts& p) { p.moving->setScaleX(-8); }},
        {"skew", [](Parts& p) { p.moving->setSkewX(20); }},
        {"anchor", [](Parts& p) { p.moving->setAnchorPoint(Vec2(0, 0)); }},
        {"anchor ignored", [](Parts& p) { p.moving->setIgnoreAnchorPointForPosition(true); }},
        {"content size", [](Parts& p) { p.moving->setContentSize(Size(2, 2)); }},
        {"normalised position", [](Parts& p) { p.moving->setNormalizedPosition(Vec2(0.25f, 0.75f)); }},
        {"additional transform", [lifted](Parts& p) { p.moving->setAdditionalTransform(lifted); }},
        {"node-to-parent matrix", [lifted](Parts& p) { p.moving->setNodeToParentTransform(lifted); }},
        {"parent moved", [](Parts& p) { p.layer->setPosition(Vec2(9, -6)); }},
        {"parent turned", [](Parts& p) { p.layer->setRotation(10); }},
        {"parent scaled", [](Parts& p) { p.layer->setScale(0.5f); }},
        {"camera mask", [](Parts& p) { p.moving->setCameraMask(2); }},
        {"out of the window", [](Parts& p) { p.moving->setPosition(Vec2(-200, 40)); }},
    };
    // Each step's anchor position; the sprite moves every frame, or stands
    // from the first.
    const Vec2 path[] = {Vec2(40, 50), Vec2(44, 52), Vec2(48, 54), Vec2(52, 56), Vec2(57, 55)};
    const struct {
        const char* name;
        bool movesBefore;
        bool movesWithTheChange;
    } ways[] = {{"moving", true, true}, {"standing after moves", true, false}, {"still", false, false}};
    for (const Case& c : cases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            // Two frames of moves, or of standing: the second takes the
            // short way.
            Parts parts = show(path[0]);
            frame();
            for (int i = 1; i <= 2; ++i) {
                if (way.movesBefore) parts.moving->setPosition(path[i]);
                frame();
            }
            const Vec2 stood = way.movesBefore ? path[2] : path[0];
            const Vec2 at = way.movesWithTheChange ? path[3] : stood;
            parts.moving->setPosition(at);
            c.change(parts);
            const std::vector<unsigned char> changed = frame();
            // And after the change, moves only again.
            parts.moving->setPosition(path[4]);
            const std::vector<unsigned char> movedOn = frame();

            // New scenes in the same states, in their first frames.
            show(at);
            const std::vector<unsigned char> unchanged = frame();
            Parts fresh = show(at);
            c.change(fresh);
            const std::vector<unsigned char> expected = frame();
            fresh = show(at);
            c.change(fresh);
            fresh.moving->setPosition(path[4]);
            const std::vector<unsigned char> expectedMovedOn = frame();

            if (c.changesPixels) {
                EXPECT_GT(differingPixels(expected, unchanged), 0) << "the case shows nothing";
            } else {
                EXPECT_EQ(differingPixels(expected, unchanged), 0);
            }
            EXPECT_EQ(differingPixels(changed, expected), 0);
            EXPECT_EQ(differingPixels(movedOn, expectedMovedOn), 0);
            endFrame();
        }
    }
}

TEST_F(SpriteShortVisitTest, AMovingSpriteVisitedByAnotherNodeFollowsThatNodesTurn) {
    // The carrier turns in the frame the sprite moves; its parent's walk,
    // unchanged, is under way. One frame of both against a new scene's.
    auto carry = [this](float turn, const Vec2& at) {
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        Sprite* sprite = Sprite::createWithTexture(quadrants_);
        sprite->setScale(8);
        sprite->setPosition(at);
        Carrier* carrier = Carrier::create(sprite);
        carrier->setPosition(Vec2(64, 64));
        carrier->setRotation(turn);
        layer->addChild(carrier);
        test::showScene(scene);
        return std::make_pair(carrier, sprite);
    };
    const Vec2 path[] = {Vec2(-20, 10), Vec2(-16, 12), Vec2(-12, 14), Vec2(-8, 16)};
    auto [carrier, sprite] = carry(0, path[0]);
    frame();
    for (int i = 1; i <= 2; ++i) {
        sprite->setPosition(path[i]);
        frame();
    }
    carrier->setRotation(90);
    sprite->setPosition(path[3]);
    const std::vector<unsigned char> turned = frame();

    carry(0, path[3]);
    const std::vector<unsigned char> unturned = frame();
    carry(90, path[3]);
    const std::vector<unsigned char> expected = frame();
    EXPECT_GT(differingPixels(expected, unturned), 0) << "the turn shows nothing";
    EXPECT_EQ(differingPixels(turned, expected), 0);
    endFrame();
}

} // namespace
} // namespace ember
