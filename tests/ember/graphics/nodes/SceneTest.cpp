#include "ember/graphics/nodes/Scene.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/director/Director.h"
#include "tests/ember/graphics/nodes/RecordingNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using test::RecordingNode;
using Journal = std::vector<std::string>;

class SceneTest : public ::testing::Test {
protected:
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(SceneTest, CreateGivesACentredSceneAsLargeAsTheWindow) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getContentSize(), Director::getInstance()->getWinSize());
    EXPECT_EQ(scene->getChildrenCount(), 0);
    EXPECT_EQ(scene->getTransitionIncomingScene(), nullptr);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
}

TEST_F(SceneTest, RenderVisitsTheTreeOnce) {
    Journal journal;
    Scene* scene = Scene::create();
    RecordingNode* back = RecordingNode::create("back", &journal);
    RecordingNode* front = RecordingNode::create("front", &journal);
    scene->addChild(front, 1);
    scene->addChild(back, -1);
    back->addChild(RecordingNode::create("detail", &journal));

    scene->render(nullptr);
    EXPECT_EQ(journal, (Journal{"draw:back", "draw:detail", "draw:front"}));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(SceneTest, EnteringASceneEntersItsTree) {
    Journal journal;
    Scene* scene = Scene::create();
    scene->addChild(RecordingNode::create("room", &journal));
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(journal, (Journal{"enter:room", "running:room", "didFinish:room"}));
    scene->onExit();
    scene->cleanup();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace ember
