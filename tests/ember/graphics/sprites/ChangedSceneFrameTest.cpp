// A scene changed after frames were drawn draws, in its next frames, what a
// new scene built in the changed state draws in its first: nothing drawn
// keeps a matrix, a quad or a culling answer made for the state before, or
// for another camera's pass.

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/ProtectedNode.h"
#include "ember/graphics/nodes/RenderTexture.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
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

constexpr int kChangedSide = 128;

// The nodes of one scene that a case builds and changes.
struct ChangedWorld {
    Scene* scene = nullptr;
    Layer* layer = nullptr;
    // What the case looks at, and a second node it may need.
    Node* node = nullptr;
    Node* other = nullptr;
    Sprite* sprite = nullptr;
};

// The pbuffer's view, scaled to the design resolution as a window is.
class DesignScaledView : public test::PbufferView {
public:
    DesignScaledView() : PbufferView(kChangedSide) {}
    void setViewPortInPoints(float x, float y, float w, float h) override {
        GLView::setViewPortInPoints(x, y, w, h);
    }
};

struct ChangeCase {
    const char* name;
    // The scene before the change, and the change.
    std::function<void(ChangedWorld&)> build;
    std::function<void(ChangedWorld&)> change;
    // The changed state built at once, where that differs from building
    // and changing before the first frame.
    std::function<void(ChangedWorld&)> buildChanged = nullptr;
    // Changes that must leave the pixels as they were are only drawn as
    // before.
    bool changesPixels = true;
};

class ChangedSceneFrameTest : public test::SpriteTest {
protected:
    void SetUp() override {
        test::SpriteTest::SetUp();
        if (IsSkipped()) return;
        view_ = new DesignScaledView();
        director()->setOpenGLView(view_);
        view_->release();
        director()->setProjection(Director::PROJECTION_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        red_ = makeTexture("/red", 4, 4, [](int, int) { return Color4B(255, 0, 0, 255); });
        ASSERT_NE(red_, nullptr);
        red_->setAliasTexParameters();
    }

    // A scene with a layer; the window back to side points square (over
    // kChangedSide pixels).
    ChangedWorld newWorld(float side = kChangedSide) {
        view_->setDesignResolutionSize(side, side, ResolutionPolicy::EXACT_FIT);
        ChangedWorld world;
        world.scene = Scene::create();
        world.layer = Layer::create();
        world.scene->addChild(world.layer);
        return world;
    }

    // A red square of 24 points, its centre at `at`.
    Sprite* square(const Vec2& at) {
        Sprite* sprite = Sprite::createWithTexture(red_);
        sprite->setScale(6);
        sprite->setPosition(at);
        return sprite;
    }

    // A camera like the default one (the 2-D projection, where the window
    // lies) that takes the nodes of mask `flag`, drawn after it.
    static Camera* secondCamera(ChangedWorld& world, unsigned short flag) {
        Camera* camera = Camera::create();
        camera->setCameraFlag(flag);
        camera->setDepth(1);
        world.scene->addChild(camera);
        return camera;
    }

    void show(Scene* scene) { test::showScene(scene); }

    // Draws the running scene; answers its pixels.
    static std::vector<unsigned char> frame() { return test::drawnFrame(kChangedSide); }

    // Each case: two frames, the change, two frames; each of the last two
    // against the first frame of a new scene in the changed state.
    void expectFramesOfNewScenes(const std::vector<ChangeCase>& cases) {
        for (const ChangeCase& c : cases) {
            SCOPED_TRACE(c.name);
            ChangedWorld world = newWorld();
            c.build(world);
            show(world.scene);
            frame();
            frame();
            c.change(world);
            const std::vector<unsigned char> changed = frame();
            const std::vector<unsigned char> changedLater = frame();

            ChangedWorld unchangedWorld = newWorld();
            c.build(unchangedWorld);
            show(unchangedWorld.scene);
            const std::vector<unsigned char> unchanged = frame();
            ChangedWorld fresh = newWorld();
            if (c.buildChanged) {
                c.buildChanged(fresh);
            } else {
                c.build(fresh);
                c.change(fresh);
            }
            show(fresh.scene);
            const std::vector<unsigned char> expected = frame();

            if (c.changesPixels) {
                EXPECT_GT(differingPixels(expected, unchanged), 0) << "the case shows nothing";
            } else {
                EXPECT_EQ(differingPixels(expected, unchanged), 0);
            }
            EXPECT_EQ(differingPixels(changed, expected), 0);
            EXPECT_EQ(differingPixels(changedLater, expected), 0);
            endFrame();
        }
    }

    DesignScaledView* view_ = nullptr;
    Texture2D* red_ = nullptr;
};

TEST_F(ChangedSceneFrameTest, EachCamerasPassCullsAgainstItsOwnWindow) {
    // Only the running scene's default camera culls, against the window.
    const std::vector<ChangeCase> cases = {
        {"moved into the window in a frame whose first camera does not take it",
         [this](ChangedWorld& w) {
             w.sprite = square(Vec2(-40, 64));
             w.layer->addChild(w.sprite);
             Camera* first = secondCamera(w, 2);
             first->setDepth(-1);
             first->setVisible(false);
             w.other = first;
         },
         [](ChangedWorld& w) {
             w.other->setVisible(true);
             w.sprite->setPosition(Vec2(40, 64));
         }},
        {"moved in while no camera took it",
         [this](ChangedWorld& w) {
             w.sprite = square(Vec2(-40, 64));
             w.layer->addChild(w.sprite);
         },
         [](ChangedWorld& w) {
             w.sprite->setCameraMask(2);
             w.sprite->setPosition(Vec2(40, 64));
             frame();
             w.sprite->setCameraMask(1);
         },
         [this](ChangedWorld& w) { w.layer->addChild(square(Vec2(40, 64))); }},
        {"outside a window that grows over it",
         [this](ChangedWorld& w) {
             w.sprite = square(Vec2(180, 64));
             w.layer->addChild(w.sprite);
         },
         [this](ChangedWorld&) {
             view_->setDesignResolutionSize(2 * kChangedSide, 2 * kChangedSide, ResolutionPolicy::EXACT_FIT);
         }},
        {"culled by the default camera, seen by a second one",
         [this](ChangedWorld& w) {
             w.sprite = square(Vec2(-44, 64));
             w.layer->addChild(w.sprite);
             w.sprite->setCameraMask(1 | 2);
             secondCamera(w, 2)->setPosition(Vec2(-80, 0));
         },
         [](ChangedWorld& w) { w.sprite->setPosition(Vec2(-40, 64)); },
         // The same for the second camera alone.
         [this](ChangedWorld& w) {
             w.sprite = square(Vec2(-40, 64));
             w.layer->addChild(w.sprite);
             w.sprite->setCameraMask(2);
             secondCamera(w, 2)->setPosition(Vec2(-80, 0));
         }},
    };
    expectFramesOfNewScenes(cases);
}

TEST_F(ChangedSceneFrameTest, TheDefaultCameraCullsAgainstWhatItSees) {
    // Squares standing on a grid wider than the window every way, the right
    // column and the top row beginning where the window ends; the running
    // scene's default camera is moved after two frames, or before the
    // first. Both draw what the same camera draws with culling off: the
    // squares taken by a second camera (which culls nothing) placed alike.
    // The squares are queued again the short way, which tests the window
    // every time, or visited whole, which keeps its culling answer while
    // the window (its size and its place) stays the same.
    struct CameraCase {
        const char* name;
        Director::Projection projection;
        std::function<void(Camera*)> move;
        // The window's side in points, over the same pixels: the world is
        // scaled to it.
        float side = kChangedSide;
    };
    auto shift = [](float x, float y) {
        return [x, y](Camera* c) { c->setPosition(c->getPosition() + Vec2(x, y)); };
    };
    const CameraCase cases[] = {
        {"none", Director::PROJECTION_2D, [](Camera*) {}},
        {"inside", Director::PROJECTION_2D, shift(10, 6)},
        {"past the left edge", Director::PROJECTION_2D, shift(-100, 0)},
        {"past the right edge", Director::PROJECTION_2D, shift(100, 0)},
        {"past the bottom edge", Director::PROJECTION_2D, shift(0, -100)},
        {"past the top edge", Director::PROJECTION_2D, shift(0, 100)},
        {"zoomed out by its scale", Director::PROJECTION_2D, [](Camera* c) { c->setScale(2); }},
        {"zoomed in by its scale", Director::PROJECTION_2D, [](Camera* c) { c->setScale(0.5f); }},
        {"turned", Director::PROJECTION_2D, [](Camera* c) { c->setRotation(30); }},
        {"past the right edge, in perspective", Director::PROJECTION_3D, shift(100, 0)},
        // Still nearer than the far plane.
        {"zoomed out by its distance", Director::PROJECTION_3D,
         [](Camera* c) { c->setPositionZ(1.5f * c->getPositionZ()); }},
        {"tilted", Director::PROJECTION_3D, [](Camera* c) { c->setRotation3D(Vec3(20, 0, 0)); }},
        // A 64th of a point is a pixel there: the move brings in a column
        // and a row of pixels.
        {"by a 100th of a point, where a point is 64 pixels", Director::PROJECTION_2D, shift(0.01f, 0.01f),
         2},
    };
    const std::pair<const char*, std::function<void(Sprite*)>> ways[] = {
        {"queued again the short way", [](Sprite*) {}},
        // Not queued again: its command goes to another list.
        {"visited whole, at global order 1", [](Sprite* sprite) { sprite->setGlobalZOrder(1); }},
        // Drawn through Node's visit, as a sprite with children is.
        {"visited whole, with a child", [](Sprite* sprite) { sprite->addChild(ProtectedNode::create()); }},
    };
    auto grid = [this](ChangedWorld& w, unsigned short mask, float side,
                       const std::function<void(Sprite*)>& way) {
        const float scale = side / kChangedSide;
        for (int y = -212; y <= 364; y += 32) {
            for (int x = -212; x <= 364; x += 32) {
                Sprite* sprite = square(Vec2(static_cast<float>(x), static_cast<float>(y)) * scale);
                sprite->setScale(sprite->getScale() * scale);
                sprite->setCameraMask(mask);
                way(sprite);
                w.layer->addChild(sprite);
            }
        }
    };
    for (const auto& [wayName, way] : ways) {
        for (const CameraCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + wayName);
            director()->setProjection(c.projection);
            ChangedWorld world = newWorld(c.side);
            grid(world, 1, c.side, way);
            show(world.scene);
            frame();
            const std::vector<unsigned char> unmoved = frame();
            c.move(world.scene->getDefaultCamera());
            const std::vector<unsigned char> moved = frame();
            const std::vector<unsigned char> movedLater = frame();

            ChangedWorld fresh = newWorld(c.side);
            grid(fresh, 1, c.side, way);
            c.move(fresh.scene->getDefaultCamera());
            show(fresh.scene);
            const std::vector<unsigned char> freshMoved = frame();

            ChangedWorld unculled = newWorld(c.side);
            grid(unculled, 2, c.side, way);
            c.move(secondCamera(unculled, 2));
            show(unculled.scene);
            const std::vector<unsigned char> expected = frame();

            if (std::string(c.name) != "none") {
                EXPECT_GT(differingPixels(expected, unmoved), 0) << "the move shows nothing";
            }
            EXPECT_EQ(differingPixels(moved, expected), 0);
            EXPECT_EQ(differingPixels(movedLater, expected), 0);
            EXPECT_EQ(differingPixels(freshMoved, expected), 0);
            endFrame();
        }
    }
}

TEST_F(ChangedSceneFrameTest, ANodeAnEarlierCameraSkipsFollowsItsParentForTheCameraThatTakesIt) {
    // The layer moves; the default camera's pass goes first and skips the
    // node with its subtree, the second camera's draws it.
    auto moveLayer = [](ChangedWorld& w) { w.layer->setPosition(Vec2(20, 10)); };
    const std::vector<ChangeCase> cases = {
        {"sprite batch node",
         [this](ChangedWorld& w) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(red_);
             batch->addChild(square(Vec2(40, 40)));
             w.layer->addChild(batch);
             batch->setCameraMask(2);
             secondCamera(w, 2);
         },
         moveLayer},
        {"render texture",
         [](ChangedWorld& w) {
             RenderTexture* texture = RenderTexture::create(24, 24);
             ASSERT_NE(texture, nullptr);
             texture->clear(0, 0, 1, 1);
             texture->setPosition(Vec2(40, 40));
             w.layer->addChild(texture);
             texture->setCameraMask(2);
             secondCamera(w, 2);
         },
         moveLayer},
        {"protected node",
         [this](ChangedWorld& w) {
             ProtectedNode* node = ProtectedNode::create();
             node->addProtectedChild(square(Vec2(40, 40)));
             node->addChild(square(Vec2(80, 70)));
             w.layer->addChild(node);
             node->setCameraMask(2);
             secondCamera(w, 2);
         },
         moveLayer},
    };
    expectFramesOfNewScenes(cases);
}

TEST_F(ChangedSceneFrameTest, ABatchedSpriteFollowsEveryChangeOfItsPlacement) {
    auto batched = [this](ChangedWorld& w) {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(red_);
        w.sprite = square(Vec2(40, 40));
        batch->addChild(w.sprite);
        w.layer->addChild(batch);
    };
    Mat4 lifted;
    Mat4::createTranslation(7, 5, 0, &lifted);
    const std::vector<ChangeCase> cases = {
        {"anchor ignored", batched, [](ChangedWorld& w) { w.sprite->setIgnoreAnchorPointForPosition(true); }},
        {"additional transform", batched,
         [lifted](ChangedWorld& w) { w.sprite->setAdditionalTransform(lifted); }},
        {"node-to-parent matrix", batched,
         [lifted](ChangedWorld& w) {
             Mat4 moved;
             Mat4::multiply(lifted, w.sprite->getNodeToParentTransform(), &moved);
             w.sprite->setNodeToParentTransform(moved);
         }},
        {"content size", batched, [](ChangedWorld& w) { w.sprite->setContentSize(Size(2, 2)); }},
        {"3-D rotation", batched, [](ChangedWorld& w) { w.sprite->setRotation3D(Vec3(0, 0, 30)); }},
        {"its parent sprite's additional transform",
         [this](ChangedWorld& w) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(red_);
             w.sprite = square(Vec2(40, 40));
             batch->addChild(w.sprite);
             Sprite* child = Sprite::createWithTexture(red_);
             child->setPosition(Vec2(8, 2));
             w.sprite->addChild(child);
             w.layer->addChild(batch);
         },
         [lifted](ChangedWorld& w) { w.sprite->setAdditionalTransform(lifted); }},
    };
    expectFramesOfNewScenes(cases);
}

TEST_F(ChangedSceneFrameTest, AChildMovedFromACascadingParentTakesItsNewParentsColourAndOpacity) {
    // The sprite moves from a layer that cascades to a node that does not:
    // a layer, or a protected node that takes it as a protected child.
    auto destination = [](bool isProtected) {
        return [isProtected](ChangedWorld& w) {
            if (!isProtected) {
                w.other = w.layer;
                return;
            }
            w.other = ProtectedNode::create();
            w.layer->addChild(w.other);
        };
    };
    auto addTo = [](ChangedWorld& w, Sprite* sprite) {
        if (w.other == w.layer) {
            w.layer->addChild(sprite);
        } else {
            static_cast<ProtectedNode*>(w.other)->addProtectedChild(sprite);
        }
    };
    auto cascading = [this, destination](const std::function<void(Layer*)>& cascade, bool isProtected) {
        return [this, cascade, destination, isProtected](ChangedWorld& w) {
            destination(isProtected)(w);
            Layer* from = Layer::create();
            cascade(from);
            w.layer->addChild(from);
            w.node = from;
            w.sprite = square(Vec2(40, 40));
            from->addChild(w.sprite);
        };
    };
    auto moved = [this, destination, addTo](const std::function<void(Layer*)>& cascade, bool isProtected) {
        return [this, cascade, destination, addTo, isProtected](ChangedWorld& w) {
            destination(isProtected)(w);
            Layer* from = Layer::create();
            cascade(from);
            w.layer->addChild(from);
            addTo(w, square(Vec2(40, 40)));
        };
    };
    auto move = [addTo](ChangedWorld& w) {
        w.sprite->retain();
        w.sprite->removeFromParentAndCleanup(false);
        addTo(w, w.sprite);
        w.sprite->release();
    };
    auto halfOpaque = [](Layer* layer) {
        layer->setCascadeOpacityEnabled(true);
        layer->setOpacity(128);
    };
    auto tinted = [](Layer* layer) {
        layer->setCascadeColorEnabled(true);
        layer->setColor(Color3B(0, 128, 255));
    };
    const std::vector<ChangeCase> cases = {
        {"opacity", cascading(halfOpaque, false), move, moved(halfOpaque, false)},
        {"colour", cascading(tinted, false), move, moved(tinted, false)},
        {"opacity, as a protected child", cascading(halfOpaque, true), move, moved(halfOpaque, true)},
        {"colour, as a protected child", cascading(tinted, true), move, moved(tinted, true)},
    };
    expectFramesOfNewScenes(cases);
}

} // namespace
} // namespace ember
