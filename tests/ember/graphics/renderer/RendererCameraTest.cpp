#include "ember/graphics/renderer/Renderer.h"

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "tests/ember/graphics/nodes/WindowFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>

namespace ember {
namespace {

// Records, per visiting camera, what the renderer's culling test answers for
// this node and the depth a 3D command filed from it gets.
class CameraProbe : public Node {
public:
    static CameraProbe* create() {
        auto* probe = new (std::nothrow) CameraProbe();
        probe->autorelease();
        return probe;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        const Camera* camera = Camera::getVisitingCamera();
        const std::string name = camera ? camera->getName() : "none";
        visible[name] = renderer->checkVisibility(transform, getContentSize());
        command_.init(0.0f, transform, RenderCommand::FLAG_RENDER_AS_3D);
        depth[name] = command_.getDepth();
    }

    std::map<std::string, bool> visible;
    std::map<std::string, float> depth;

private:
    CustomCommand command_;
};

class RendererCameraTest : public test::WindowTest {};

TEST_F(RendererCameraTest, OnlyTheDefaultCameraCullsAndEachCameraGivesItsOwnDepth) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    const float zEye = director()->getZEye();
    Camera* extra = Camera::create();
    extra->setName("extra");
    extra->setDepth(1);
    extra->setPosition3D(Vec3(480, 270, zEye + 50));
    scene->addChild(extra);

    // Far left of the 960 x 540 window: outside the default camera's view.
    CameraProbe* probe = CameraProbe::create();
    probe->setContentSize(Size(10, 10));
    probe->setPosition(Vec2(-5000, 270));
    scene->addChild(probe);

    director()->runWithScene(scene);
    director()->drawScene();

    ASSERT_EQ(probe->visible.size(), 2u);
    EXPECT_FALSE(probe->visible["default"]);
    EXPECT_TRUE(probe->visible["extra"]); // another camera may look anywhere
    EXPECT_NEAR(probe->depth["default"], zEye, 1e-2);
    EXPECT_NEAR(probe->depth["extra"], zEye + 50, 1e-2);
}

TEST_F(RendererCameraTest, A3DCommandFiledWithNoCameraKeepsItsDepth) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    CameraProbe* probe = CameraProbe::create();
    scene->addChild(probe);
    director()->runWithScene(scene);
    director()->drawScene();
    const float depth = probe->depth["default"];
    EXPECT_NE(depth, 0.0f);

    // Outside a scene's render no camera visits: the depth stays as it was.
    CustomCommand command;
    command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAG_RENDER_AS_3D);
    EXPECT_EQ(command.getDepth(), 0.0f);
    probe->draw(director()->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(probe->depth["none"], depth);
}

TEST_F(RendererCameraTest, OutsideCameraPassesOnlyAWindowWithNoRunningSceneCulls) {
    CameraProbe* probe = CameraProbe::create();
    probe->setContentSize(Size(10, 10));
    Mat4 farLeft;
    Mat4::createTranslation(-5000, 270, 0, &farLeft);
    Renderer* renderer = director()->getRenderer();

    probe->draw(renderer, farLeft, 0);
    EXPECT_FALSE(probe->visible["none"]);

    // While a scene runs, what is drawn outside its passes goes into render
    // textures and the like: nothing is culled.
    director()->runWithScene(Scene::create());
    director()->drawScene();
    probe->draw(renderer, farLeft, 0);
    EXPECT_TRUE(probe->visible["none"]);

    director()->reset();
    probe->draw(renderer, farLeft, 0);
    EXPECT_FALSE(probe->visible["none"]);
}

} // namespace
} // namespace ember
