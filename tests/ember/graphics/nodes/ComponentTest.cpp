/*
 * Tests how components are added, removed, entered, exited and updated. It drives them both
 * through a bare ComponentContainer bound to a node and through the node's own component methods.
 * RecordingComponent appends "call:name" entries to a shared journal and can count its own
 * destruction, so tests can compare call order and see exactly when a container's reference was
 * the last one. endFrame drains the autorelease pool mid-test so that a container is left as a
 * component's only owner.
 */
#include "ember/graphics/nodes/Component.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/nodes/ComponentContainer.h"
#include "ember/graphics/nodes/Node.h"
#include "host/app/ProcessState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace ember {
namespace {

using Journal = std::vector<std::string>;

// A node whose per-frame update is the node's own, which updates components.
class PlainNode : public Node {
public:
    // No init call is made; the node is used as constructed.
    static PlainNode* create() {
        auto* node = new (std::nothrow) PlainNode();
        node->autorelease();
        return node;
    }
};

// Writes "call:name" to a journal; onUpdate runs inside update.
class RecordingComponent : public Component {
public:
    static RecordingComponent* create(const std::string& name, Journal* journal, int* destroyed = nullptr) {
        auto* component = new (std::nothrow) RecordingComponent(journal, destroyed);
        component->setName(name);
        component->autorelease();
        return component;
    }
    ~RecordingComponent() override {
        // Counting here tells a test the moment the last reference went.
        if (destroyed_) ++*destroyed_;
    }

    void onEnter() override { record("enter"); }
    void onExit() override { record("exit"); }
    void update(float) override {
        record("update");
        // The hook runs after the update is journaled, so a hook that removes components still
        // leaves its own update entry.
        if (onUpdate) onUpdate();
    }

    std::function<void()> onUpdate;

private:
    RecordingComponent(Journal* journal, int* destroyed) : journal_(journal), destroyed_(destroyed) {}
    void record(const char* call) { journal_->push_back(std::string(call) + ":" + getName()); }

    Journal* journal_;
    int* destroyed_;
};

class ComponentTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The pool is drained both before and after the reset, so objects autoreleased by the test
        // and anything autoreleased during the reset are freed before the next test.
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
    }
    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Journal journal_;
};

TEST_F(ComponentTest, AddingEntersAtOnceAndRefusesATakenName) {
    PlainNode* node = PlainNode::create();
    ComponentContainer container(node);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.get("a"), nullptr);

    RecordingComponent* a = RecordingComponent::create("a", &journal_);
    ASSERT_FALSE(node->isRunning());
    // The node is not running, yet the component is entered as soon as it is added.
    EXPECT_TRUE(container.add(a));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(container.get("a"), a);
    EXPECT_FALSE(container.isEmpty());

    RecordingComponent* twin = RecordingComponent::create("a", &journal_);
    // A second component under a taken name is refused and left without an owner; only one enter
    // is journaled.
    EXPECT_FALSE(container.add(twin));
    EXPECT_EQ(container.get("a"), a);
    EXPECT_EQ(twin->getOwner(), nullptr);
    EXPECT_FALSE(container.add(nullptr));
    EXPECT_EQ(journal_, (Journal{"enter:a"}));
}

TEST_F(ComponentTest, RemovingExitsClearsTheOwnerAndReleases) {
    PlainNode* node = PlainNode::create();
    ComponentContainer container(node);
    RecordingComponent* stranger = RecordingComponent::create("stranger", &journal_);
    // Retained so it outlives endFrame; it is never added to the container.
    stranger->retain();
    // Without a map every removal answers false.
    EXPECT_FALSE(container.remove("a"));
    EXPECT_FALSE(container.remove(stranger));

    int destroyed = 0;
    container.add(RecordingComponent::create("a", &journal_, &destroyed));
    RecordingComponent* b = RecordingComponent::create("b", &journal_, &destroyed);
    container.add(b);
    // After the drain, the container holds the only references to a and b.
    endFrame();

    EXPECT_FALSE(container.remove("absent"));
    // A component never added answers true once there is a map.
    EXPECT_TRUE(container.remove(stranger));
    journal_.clear();
    EXPECT_TRUE(container.remove("a"));
    // Removal released the container's reference, which was a's last, so a is destroyed at once.
    EXPECT_EQ(destroyed, 1);
    // The extra reference keeps b alive past removal so its owner can be checked; the release
    // below destroys it.
    b->retain();
    EXPECT_TRUE(container.remove(b));
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(journal_, (Journal{"exit:a", "exit:b"}));
    EXPECT_TRUE(container.isEmpty());
    b->release();
    EXPECT_EQ(destroyed, 2);
    stranger->release();
}

TEST_F(ComponentTest, RemovingAllExitsEachAndStopsTheOwnersUpdate) {
    PlainNode* node = PlainNode::create();
    node->onEnter();
    RecordingComponent* a = RecordingComponent::create("a", &journal_);
    RecordingComponent* b = RecordingComponent::create("b", &journal_);
    node->addComponent(a);
    node->addComponent(b);
    node->scheduleUpdate();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    a->retain();
    b->retain();
    // Taken after the retains, so a drop of exactly one shows that removeAll released one
    // reference per component.
    const unsigned held = a->getReferenceCount();

    journal_.clear();
    node->removeAllComponents();
    // Sorted because the test does not fix the order of the exits.
    std::sort(journal_.begin(), journal_.end());
    EXPECT_EQ(journal_, (Journal{"exit:a", "exit:b"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), held - 1);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    a->release();
    b->release();

    // The owner's update is no longer scheduled: a new component is entered
    // but never updated.
    node->addComponent(RecordingComponent::create("c", &journal_));
    journal_.clear();
    scheduler->update(1.0f / 60);
    EXPECT_TRUE(journal_.empty());
    node->onExit();
}

TEST_F(ComponentTest, ComponentsUpdateOnlyInFramesOfTheOwnersOwnUpdate) {
    PlainNode* node = PlainNode::create();
    node->onEnter();
    RecordingComponent* a = RecordingComponent::create("a", &journal_);
    a->setEnabled(false);
    node->addComponent(a);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    journal_.clear();

    scheduler->update(1.0f / 60);
    // No update is scheduled for the node, so its component is not updated even though the
    // scheduler ticks.
    EXPECT_TRUE(journal_.empty());

    // A disabled component is updated all the same.
    node->scheduleUpdate();
    scheduler->update(1.0f / 60);
    EXPECT_EQ(journal_, (Journal{"update:a"}));
    node->onExit();
    node->cleanup();
}

TEST_F(ComponentTest, AnUpdateMayRemoveComponentsDuringTheWalk) {
    PlainNode* node = PlainNode::create();
    // Retained so the node survives the drain below while the container still points at it.
    node->retain();
    ComponentContainer container(node);
    int destroyed = 0;
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* name : names) {
        RecordingComponent* component = RecordingComponent::create(name, &journal_, &destroyed);
        // Whichever updates first removes every component, itself included.
        component->onUpdate = [&container] { container.removeAll(); };
        container.add(component);
    }
    endFrame();
    journal_.clear();

    container.visit(0.1f);
    // One update ran; the others had left before their turn, and all are gone.
    EXPECT_EQ(std::count_if(journal_.begin(), journal_.end(),
                            [](const std::string& entry) { return entry.rfind("update:", 0) == 0; }),
              1);
    // With the pool drained earlier, removeAll released each component's last reference, so all
    // four are destroyed.
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(container.isEmpty());
    node->release();
}

} // namespace
} // namespace ember
