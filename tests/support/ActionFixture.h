#pragma once

#include "ember/graphics/actions/Action.h"
#include "ember/graphics/actions/ActionManager.h"
#include "ember/graphics/sprites/SpriteFrameDisplay.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Node.h"
#include "host/app/ProcessState.h"
#include "tests/support/CountedRef.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace ember::test {

// A stand-in for a sprite frame: a named picture that can be copied.
class Picture : public Ref, public Clonable {
public:
    static Picture* create(const std::string& name) {
        auto* picture = new (std::nothrow) Picture(name);
        picture->autorelease();
        return picture;
    }
    Picture* clone() const override { return create(name_); }
    const std::string& getName() const { return name_; }

private:
    explicit Picture(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// A node that shows pictures as a sprite shows frames, and records their
// names in the order shown.
class FrameNode : public Node, public SpriteFrameDisplay {
public:
    static FrameNode* create() {
        auto* node = new (std::nothrow) FrameNode();
        node->autorelease();
        return node;
    }
    ~FrameNode() override { safeRelease(current_); }

    Ref* getDisplayedSpriteFrame() override { return current_; }
    void showSpriteFrame(Ref* frame) override {
        safeAssign(current_, frame);
        auto* picture = dynamic_cast<Picture*>(frame);
        shown.push_back(picture ? picture->getName() : "?");
    }
    // Names shown since the last call.
    std::vector<std::string> takeShown() {
        std::vector<std::string> taken;
        taken.swap(shown);
        return taken;
    }

    std::vector<std::string> shown;

private:
    FrameNode() = default;
    Ref* current_ = nullptr;
};

// Nodes kept alive by the test, a manager of the test's own stepped by hand,
// and the pool and director cleared at the end.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override { manager_ = new (std::nothrow) ActionManager(); }

    void TearDown() override {
        safeRelease(manager_);
        for (Node* kept : nodes_)
            kept->release();
        nodes_.clear();
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    template <typename T> T* keep(T* made) {
        made->retain();
        nodes_.push_back(made);
        return made;
    }
    Node* node() { return keep(RecordingNode::create("n")); }
    FrameNode* frameNode() { return keep(FrameNode::create()); }

    // Starts the action on the target and steps it by each delta; the first
    // step is the one that counts as 0 s.
    static void play(Action* action, Node* target, std::initializer_list<float> deltas) {
        action->startWithTarget(target);
        for (float dt : deltas)
            action->step(dt);
    }

    ActionManager* manager_ = nullptr;
    std::vector<Node*> nodes_;
};

} // namespace ember::test
