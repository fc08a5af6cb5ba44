/*
 * Checks ProtectedNode, which keeps a second, separate list of protected children next to the
 * ordinary ones. The tests cover draw order against the node's own draw and its ordinary children,
 * camera masks, enter and exit order, removal by child and by tag, arrival stamps on reorder, and
 * colour and opacity cascade. Every probe appends to one shared journal: DrawingProtectedNode
 * writes "self", ViewProbe writes its name and the camera's name, and RecordingNode writes
 * lifecycle events with a prefix. The WindowTest fixture supplies the director, its renderer and
 * endFrame.
 */
#include "ember/graphics/nodes/ProtectedNode.h"

#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/Scene.h"
#include "tests/ember/graphics/nodes/WindowFixture.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using test::RecordingNode;
using test::ViewProbe;
using Journal = std::vector<std::string>;

// A protected node that draws itself into the journal as "self".
class DrawingProtectedNode : public ProtectedNode {
public:
    static DrawingProtectedNode* create(Journal* journal) {
        // Autoreleased like other nodes; a test that needs the node past endFrame must retain it.
        auto* node = new DrawingProtectedNode(journal);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { journal_->push_back("self"); }

private:
    explicit DrawingProtectedNode(Journal* journal) : journal_(journal) {}
    // Not owned; it points at the fixture's journal, which outlives every node in the test.
    Journal* journal_;
};

class ProtectedNodeTest : public test::WindowTest {
protected:
    // One journal per test, appended to by all probes in call order, so expectations compare whole
    // sequences.
    Journal journal_;
};

TEST_F(ProtectedNodeTest, ProtectedChildrenDrawBetweenTheNodeAndItsOrdinaryChildren) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("cam");
    DrawingProtectedNode* widget = DrawingProtectedNode::create(&journal_);
    scene->addChild(widget);
    widget->addChild(ViewProbe::create("o0", &journal_), 0);
    widget->addChild(ViewProbe::create("o-1", &journal_), -1);
    widget->addProtectedChild(ViewProbe::create("p0", &journal_), 0);
    widget->addProtectedChild(ViewProbe::create("p-1", &journal_), -1);
    widget->addProtectedChild(ViewProbe::create("p2", &journal_), 2);

    scene->onEnter();
    scene->render(director()->getRenderer());
    // Order: ordinary children with negative z, protected children with negative z, the node
    // itself, protected children with z of zero or more, then the remaining ordinary children.
    EXPECT_EQ(journal_, (Journal{"o-1@cam", "p-1@cam", "self", "p0@cam", "p2@cam", "o0@cam"}));
    EXPECT_EQ(widget->getChildrenCount(), 2);
    // The two lists are counted separately: 2 ordinary and 3 protected.
    EXPECT_EQ(widget->getProtectedChildren().size(), 3);
    scene->onExit();
}

TEST_F(ProtectedNodeTest, ACameraMaskMismatchSkipsTheWholeProtectedSubtree) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("cam");
    // Both parents are excluded from the default camera (flag 1); their
    // children are not.
    ViewProbe* plain = ViewProbe::create("plain", &journal_);
    plain->addChild(ViewProbe::create("plainChild", &journal_));
    plain->setCameraMask(2, false);
    DrawingProtectedNode* widget = DrawingProtectedNode::create(&journal_);
    widget->addChild(ViewProbe::create("widgetChild", &journal_));
    widget->addProtectedChild(ViewProbe::create("widgetPart", &journal_));
    widget->setCameraMask(2, false);
    scene->addChild(plain, 0);
    scene->addChild(widget, 1);

    scene->onEnter();
    scene->render(director()->getRenderer());
    // plain is skipped but its child still draws; the protected node's mismatch also skips its
    // ordinary child and its protected part.
    EXPECT_EQ(journal_, (Journal{"plainChild@cam"}));

    // With the flag set the mask reaches protected children too.
    widget->setCameraMask(1, true);
    // The true flag passes the mask on to children, and the protected child's mask is checked to
    // show that protected children receive it too.
    EXPECT_EQ(widget->getProtectedChildren().at(0)->getCameraMask(), 1);
    scene->onExit();
}

TEST_F(ProtectedNodeTest, ProtectedChildrenEnterAfterTheNodeResumesAndExitAfterItPauses) {
    ProtectedNode* widget = ProtectedNode::create();
    RecordingNode* part = RecordingNode::create("part", &journal_);
    RecordingNode* child = RecordingNode::create("child", &journal_);
    widget->addProtectedChild(part);
    widget->addChild(child);
    bool widgetRunningAtPartEnter = false;
    // Starts true so the check below fails if the child's enter callback never runs.
    bool widgetRunningAtChildEnter = true;
    part->setOnEnterCallback([&] { widgetRunningAtPartEnter = widget->isRunning(); });
    child->setOnEnterCallback([&] { widgetRunningAtChildEnter = widget->isRunning(); });

    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    EXPECT_TRUE(widgetRunningAtPartEnter);
    // The ordinary child enters before the node is running, the protected part after.
    EXPECT_FALSE(widgetRunningAtChildEnter);
    EXPECT_EQ(journal_, (Journal{"enter:child", "running:child", "enter:part", "running:part",
                                 "didFinish:child", "didFinish:part"}));

    // Added to a running node: entered (and finished) at once.
    journal_.clear();
    widget->addProtectedChild(RecordingNode::create("late", &journal_));
    EXPECT_EQ(journal_, (Journal{"enter:late", "running:late", "didFinish:late"}));

    journal_.clear();
    widget->onExit();
    // Exit order: ordinary children first, then protected children in the order they were added.
    EXPECT_EQ(journal_, (Journal{"exit:child", "exit:part", "exit:late"}));
}

TEST_F(ProtectedNodeTest, RemovingExitsCleansUpAndUnparents) {
    ProtectedNode* widget = ProtectedNode::create();
    int destroyed = 0;
    RecordingNode* part = RecordingNode::create("part", &journal_, &destroyed);
    // Protected child with z 0 and tag 7, the tag used to find and remove it below.
    widget->addProtectedChild(part, 0, 7);
    // Retained so the node survives the pool being drained at endFrame.
    widget->retain();
    endFrame();
    widget->onEnter();
    EXPECT_EQ(part->getParent(), widget);
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(widget->getProtectedChildByTag(8), nullptr);

    // The ordinary removals do not see protected children.
    part->removeFromParent();
    EXPECT_EQ(part->getParent(), widget);

    journal_.clear();
    // The extra reference keeps part alive after removal, so its parent and the destroy count can
    // be checked before the final release.
    part->retain();
    widget->removeProtectedChildByTag(7);
    // Removal logs didStart and exit, then cleanup, since cleanup defaults on.
    EXPECT_EQ(journal_, (Journal{"didStart:part", "exit:part", "cleanup:part"}));
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    part->release();
    EXPECT_EQ(destroyed, 1);
    // Absent children and tags are ignored.
    widget->removeProtectedChildByTag(7);
    widget->removeProtectedChild(nullptr);

    widget->addProtectedChild(RecordingNode::create("a", &journal_));
    widget->addProtectedChild(RecordingNode::create("b", &journal_));
    journal_.clear();
    widget->removeAllProtectedChildrenWithCleanup(false);
    // With cleanup off, removing all logs only didStart and exit for each child, in the order they
    // were added.
    EXPECT_EQ(journal_, (Journal{"didStart:a", "exit:a", "didStart:b", "exit:b"}));
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    widget->onExit();
    widget->release();
}

TEST_F(ProtectedNodeTest, ADestroyedNodeLeavesNoParentInSurvivingProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    RecordingNode* part = RecordingNode::create("part");
    part->retain();
    widget->addProtectedChild(part);
    endFrame();
    // The node was not retained, so endFrame destroyed it, and the surviving part is left with no
    // parent.
    EXPECT_EQ(part->getParent(), nullptr);
    part->release();
}

TEST_F(ProtectedNodeTest, ReorderingStampsTwiceAndSortsAtTheNextVisit) {
    ProtectedNode* widget = ProtectedNode::create();
    RecordingNode* first = RecordingNode::create("first");
    RecordingNode* second = RecordingNode::create("second");
    widget->addProtectedChild(first, 1);
    widget->addProtectedChild(second, 1);
    widget->sortAllProtectedChildren();
    // Equal z values keep insertion order after sorting.
    EXPECT_EQ(widget->getProtectedChildren().at(0), first);

    const int64_t last = second->getOrderOfArrival();
    widget->reorderProtectedChild(first, 3);
    EXPECT_EQ(first->getLocalZOrder(), 3);
    // One stamp from the protected reorder, one from the node's own.
    EXPECT_EQ(first->getOrderOfArrival(), last + 2);
    RecordingNode* probe = RecordingNode::create("probe");
    widget->addProtectedChild(probe);
    // probe takes the next stamp after the two used by the reorder, showing stamps are given in
    // sequence.
    EXPECT_EQ(probe->getOrderOfArrival(), last + 3);

    widget->sortAllProtectedChildren();
    EXPECT_EQ(widget->getProtectedChildren().at(0), probe);
    EXPECT_EQ(widget->getProtectedChildren().at(1), second);
    // Sorted by z, 0, 1 then 3: probe, second, first.
    EXPECT_EQ(widget->getProtectedChildren().at(2), first);
}

// A widget raising one of its own parts (setLocalZOrder on the part, not
// reorderProtectedChild) must see the new order drawn.
TEST_F(ProtectedNodeTest, AProtectedChildsOwnZOrderChangeIsSortedAtTheNextVisit) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("cam");
    DrawingProtectedNode* widget = DrawingProtectedNode::create(&journal_);
    scene->addChild(widget);
    Node* back = ViewProbe::create("back", &journal_);
    Node* front = ViewProbe::create("front", &journal_);
    Node* child = ViewProbe::create("child", &journal_);
    widget->addProtectedChild(back, 1);
    widget->addProtectedChild(front, 2);
    widget->addChild(child, 0);
    scene->onEnter();
    scene->render(director()->getRenderer());
    EXPECT_EQ(journal_, (Journal{"self", "back@cam", "front@cam", "child@cam"}));

    journal_.clear();
    back->setLocalZOrder(3);
    scene->render(director()->getRenderer());
    // Raising back to z 3 on the part itself is seen at the next render, putting it after front.
    EXPECT_EQ(journal_, (Journal{"self", "front@cam", "back@cam", "child@cam"}));

    // Below the node's own drawing once negative.
    journal_.clear();
    front->setLocalZOrder(-1);
    scene->render(director()->getRenderer());
    // Negative z moves front ahead of the node's own drawing; the ordinary child count stays 1.
    EXPECT_EQ(journal_, (Journal{"front@cam", "self", "back@cam", "child@cam"}));
    EXPECT_EQ(widget->getChildrenCount(), 1);
    scene->onExit();
}

TEST_F(ProtectedNodeTest, TheCascadeReachesProtectedChildrenWhateverTheFlags) {
    ProtectedNode* widget = ProtectedNode::create();
    RecordingNode* part = RecordingNode::create("part");
    RecordingNode* child = RecordingNode::create("child");
    widget->addProtectedChild(part);
    widget->addChild(child);
    ASSERT_FALSE(widget->isCascadeOpacityEnabled());

    widget->setOpacity(128);
    widget->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 0, 0));
    // With the cascade off, opacity and colour still reach the protected part, but not the
    // ordinary child.
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    // Turning the cascade on and off again restores both kinds of children.
    widget->setCascadeOpacityEnabled(true);
    widget->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    widget->setCascadeOpacityEnabled(false);
    widget->setCascadeColorEnabled(false);
    EXPECT_EQ(part->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
    // Turning the cascades off again resets both kinds of child to full opacity and white.
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

} // namespace
} // namespace ember
