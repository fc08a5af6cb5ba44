// A label is culled against the window of the camera whose pass draws it:
// only the running scene's default camera has one.

#include "ember/text/Label.h"

#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/Scene.h"
#include "tests/ember/text/FntFixture.h"
#include "tests/ember/text/TextFixture.h"
#include "tests/support/SceneFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

class LabelCullingTest : public test::TextTest {
protected:
    void SetUp() override {
        test::TextTest::SetUp();
        if (IsSkipped()) return;
        writeFile("mono.fnt", test::fntText(test::monospaceFont("mono.png")));
        writePng("mono.png", 128, 128, [](int, int) { return Color4B(255, 255, 255, 255); });
    }

    // A scene whose label, left of the window, is taken by the cameras of
    // mask; a second camera, shifted left, takes mask 2 and sees it.
    static void show(unsigned short mask) {
        Scene* scene = Scene::create();
        Label* label = Label::create();
        EXPECT_TRUE(label->setBMFontFilePath("mono.fnt"));
        label->setString("abcd");
        label->setPosition(Vec2(-60, 100));
        scene->addChild(label);
        label->setCameraMask(mask);
        Camera* second = Camera::create();
        second->setCameraFlag(2);
        second->setDepth(1);
        second->setPosition(Vec2(-100, 0));
        scene->addChild(second);
        test::showScene(scene);
    }

    static std::vector<unsigned char> frame() { return test::drawnFrame(kSide); }
};

TEST_F(LabelCullingTest, ALabelTheDefaultCameraCullsIsDrawnByASecondCameraThatSeesIt) {
    show(2);
    const std::vector<unsigned char> secondAlone = frame();
    EXPECT_GT(countPixels(0, 0, kSide, kSide, lit), 0) << "the second camera shows nothing";
    show(1 | 2);
    EXPECT_EQ(frame(), secondAlone);
    endFrame();
}

} // namespace
} // namespace ember
