/*
 * A node that journals its life-cycle hooks. Each overridden hook records first and then calls
 * Node. onEnter records both before and after the base call, so whatever Node::onEnter sets off
 * lands between "enter" and "running". draw and update do not call the base: they record and keep
 * the last flags and the summed dt for assertions. Destruction bumps a counter that the caller
 * owns.
 */
#pragma once

#include "ember/graphics/nodes/Node.h"

#include <new>
#include <string>
#include <vector>

namespace ember::test {

// A node that writes its life-cycle calls and draws to a shared journal as
// "call:name", and counts its destruction, so tests can read the order of
// events across a tree.
class RecordingNode : public Node {
public:
    // The journal and the counter are both optional: with no journal, record writes nothing, and
    // with no counter, destruction goes uncounted.
    static RecordingNode* create(const std::string& name, std::vector<std::string>* journal = nullptr,
                                 int* destroyed = nullptr) {
        auto* node = new (std::nothrow) RecordingNode(journal, destroyed);
        node->setName(name);
        node->autorelease();
        return node;
    }

    // The counter belongs to the caller, so it can still be read after the node is gone.
    ~RecordingNode() override {
        if (destroyed_) ++*destroyed_;
    }

    void onEnter() override {
        record("enter");
        Node::onEnter();
        record("running");
    }
    void onEnterTransitionDidFinish() override {
        record("didFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("didStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        record("exit");
        Node::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Node::cleanup();
    }
    void draw(Renderer*, const Mat4&, uint32_t flags) override {
        record("draw");
        // Nothing is drawn; the flags are kept so a test can check, for example, that
        // FLAGS_TRANSFORM_DIRTY arrived.
        lastFlags = flags;
    }
    void update(float dt) override {
        record("update");
        // Sums dt across updates: three updates of 0.016 give 0.048.
        updatedSeconds += dt;
    }

    void record(const char* call) {
        if (journal_) journal_->push_back(std::string(call) + ":" + getName());
    }

    uint32_t lastFlags = 0;
    float updatedSeconds = 0.0f;

protected:
    RecordingNode(std::vector<std::string>* journal, int* destroyed)
        : journal_(journal), destroyed_(destroyed) {}

private:
    std::vector<std::string>* journal_;
    int* destroyed_;
};

} // namespace ember::test
