/*
 * Tests for Scene covering creation defaults, rendering through cameras, camera ordering, child
 * removal, transform handling, listener cleanup and entry callbacks. They run on the 960x540
 * window fixture. ViewProbe nodes write "name@camera" to a journal when drawn, so the journal's
 * order shows the draw order and which camera each draw came through. Scenes and nodes are
 * autoreleased, and endFrame drains the pool.
 */
#include "ember/graphics/nodes/Scene.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/nodes/Camera.h"
#include "tests/ember/graphics/nodes/WindowFixture.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::RecordingNode;
using test::ViewProbe;
using Journal = std::vector<std::string>;

class SceneTest : public test::WindowTest {
protected:
    // Renders through the director's renderer, the same one the scene would use in a frame.
    void render(Scene* scene) { scene->render(director()->getRenderer()); }

    // Depth decides the order in which cameras render.
    Camera* camera(const char* name, int depth) {
        Camera* made = Camera::create();
        made->setName(name);
        made->setDepth(depth);
        return made;
    }
};

TEST_F(SceneTest, CreateGivesACentredSceneAsLargeAsTheWindow) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    // Matches the fixture's 960x540 window.
    EXPECT_EQ(scene->getContentSize(), Size(960, 540));
    EXPECT_EQ(scene->getTransitionIncomingScene(), nullptr);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    // Its only child is the default camera, which joins the cameras on entry.
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // The camera list stays empty until onEnter, which is why rendering before entry draws
    // nothing.
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, RendersNothingUntilEnteredThenOncePerFrame) {
    Journal journal;
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    ViewProbe* back = ViewProbe::create("back", &journal);
    ViewProbe* front = ViewProbe::create("front", &journal);
    scene->addChild(front, 1);
    scene->addChild(back, -1);
    back->addChild(ViewProbe::create("detail", &journal));

    render(scene);
    EXPECT_TRUE(journal.empty());

    scene->onEnter();
    render(scene);
    // Children draw by local z, not insertion order: back (-1) first, with its child, then front
    // (1). All of them draw through the default camera.
    EXPECT_EQ(journal, (Journal{"back@default", "detail@default", "front@default"}));
    // The visiting camera is cleared once rendering ends.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    // A null renderer renders nothing rather than failing.
    scene->render(nullptr);
    EXPECT_EQ(journal.size(), 3u);
    scene->onExit();
}

TEST_F(SceneTest, VisibleCamerasRenderInDepthOrderEqualDepthsInJoiningOrder) {
    Journal journal;
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    scene->addChild(ViewProbe::create("probe", &journal));
    scene->addChild(camera("two", 2));
    scene->addChild(camera("minus", -1));
    scene->addChild(camera("zero", 0));
    Camera* hidden = camera("hidden", -5);
    hidden->setVisible(false);
    scene->addChild(hidden);

    scene->onEnter();
    render(scene);
    // The hidden camera is skipped despite having the lowest depth. Default sorts beside "zero"
    // and ahead of it, as the test's name puts it, because it joined first.
    EXPECT_EQ(journal, (Journal{"probe@minus", "probe@default", "probe@zero", "probe@two"}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // A depth change reorders at the next render.
    journal.clear();
    // Depth 3 puts the default camera after "two", and the list is re-sorted at the next render.
    scene->getDefaultCamera()->setDepth(3);
    render(scene);
    EXPECT_EQ(journal, (Journal{"probe@minus", "probe@zero", "probe@two", "probe@default"}));
    scene->onExit();
}

TEST_F(SceneTest, RemovingAllChildrenKeepsTheDefaultCamera) {
    // The three removal paths are checked identically.
    const std::vector<std::pair<const char*, std::function<void(Scene*)>>> removals = {
        {"removeAllChildren", [](Scene* s) { s->removeAllChildren(); }},
        {"with cleanup", [](Scene* s) { s->removeAllChildrenWithCleanup(true); }},
        {"without cleanup", [](Scene* s) { s->removeAllChildrenWithCleanup(false); }},
    };
    for (const auto& [name, remove] : removals) {
        Journal journal;
        Scene* scene = Scene::create();
        scene->getDefaultCamera()->setName("default");
        scene->addChild(ViewProbe::create("old", &journal));
        scene->onEnter();

        remove(scene);
        // The default camera is the only child that survives, and it stays in the camera list.
        ASSERT_EQ(scene->getChildrenCount(), 1) << name;
        EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera()) << name;
        EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera()})) << name;

        // And the scene still draws what is added afterwards.
        scene->addChild(ViewProbe::create("new", &journal));
        render(scene);
        EXPECT_EQ(journal, (Journal{"new@default"})) << name;
        scene->onExit();
        // Draining the pool between iterations releases each scene before the next one is built.
        endFrame();
    }
}

TEST_F(SceneTest, ASceneTransformAppliedTwiceIsTakenBackOnceByItsCamera) {
    Journal journal;
    Scene* scene = Scene::create();
    scene->setPosition(100, 50);
    ViewProbe* probe = ViewProbe::create("probe", &journal);
    scene->addChild(probe);
    scene->onEnter();
    render(scene);

    // The tree carries the scene's translation twice...
    EXPECT_FLOAT_EQ(probe->modelView.m[12], 200.0f);
    EXPECT_FLOAT_EQ(probe->modelView.m[13], 100.0f);
    // ...and the default camera, a child of the scene, takes one back out:
    // the probe's origin appears where the design point (100, 50) does in an
    // unmoved scene.
    Vec4 shown(0, 0, 0, 1);
    // projection * modelView maps the probe's origin to clip space. The comparison below divides
    // by w.
    Mat4::multiply(probe->projection, probe->modelView, &probe->modelView);
    probe->modelView.transformVector(&shown);

    // The unmoved scene shows where the design point (100, 50) lands without any scene
    // translation.
    Scene* still = Scene::create();
    Vec4 expected(100, 50, 0, 1);
    still->getDefaultCamera()->getViewProjectionMatrix().transformVector(&expected);
    EXPECT_NEAR(shown.x / shown.w, expected.x / expected.w, 1e-5);
    EXPECT_NEAR(shown.y / shown.w, expected.y / expected.w, 1e-5);
    scene->onExit();
}

TEST_F(SceneTest, AGoneSceneNoLongerHearsProjectionChanges) {
    // Nothing retains this scene, so endFrame frees it.
    Scene::create();
    endFrame();
    // The scene's listener left with it: the event reaches no freed scene.
    director()->setProjection(Director::PROJECTION_2D);
    Scene* living = Scene::create();
    director()->setProjection(Director::PROJECTION_3D);
    // After the 3D projection, the living scene's default camera sits at the director's eye
    // distance.
    EXPECT_NEAR(living->getDefaultCamera()->getPositionZ(), director()->getZEye(), 1e-3);
}

TEST_F(SceneTest, EnteringASceneEntersItsTree) {
    Journal journal;
    Scene* scene = Scene::create();
    scene->addChild(RecordingNode::create("room", &journal));
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    EXPECT_TRUE(scene->isRunning());
    // Order shows each callback reaching the child, and the scene reports itself running.
    EXPECT_EQ(journal, (Journal{"enter:room", "running:room", "didFinish:room"}));
    scene->onExit();
    scene->cleanup();
}

} // namespace
} // namespace ember
