/*
 * Tests a singleton that owns at most one script engine and forwards node events to it.
 * RecordingEngine keeps what it receives and counts its own destruction in the fixture's counter.
 * The manager destroys the engine when a different one is installed or when the singleton is torn
 * down. The fixture tears down after each test, so every test starts with no engine. The three
 * static send functions differ only in how they treat the engine's called-from-script mark.
 */
#include "ember/foundation/base/ScriptEngineManager.h"

#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

// Records what the manager sends; its called-from-script mark is set by the
// test. Counts its own destruction.
class RecordingEngine : public ScriptEngineProtocol {
public:
    explicit RecordingEngine(int* destroyed, ScriptType type = ScriptType::LUA)
        : destroyed_(destroyed), type_(type) {}
    ~RecordingEngine() override { ++*destroyed_; }

    ScriptType getScriptType() const override { return type_; }
    void removeScriptObjectByObject(Ref* object) override { removed.push_back(object); }
    int sendEvent(ScriptEvent* event) override {
        // Only node events are expected here, which makes the cast of the event data below valid.
        EXPECT_EQ(event->type, ScriptEventType::NODE_EVENT);
        const auto* data = static_cast<const NodeEventData*>(event->data);
        sentNodes.push_back(data->node);
        sentActions.push_back(data->action);
        // handled becomes the engine's 1 or 0 answer.
        return handled ? 1 : 0;
    }
    bool isCalledFromScript() const override { return calledFromScript; }
    void setCalledFromScript(bool called) override { calledFromScript = called; }

    bool handled = true;
    bool calledFromScript = false;
    std::vector<Node*> sentNodes;
    std::vector<int> sentActions;
    std::vector<Ref*> removed;

private:
    int* destroyed_;
    ScriptType type_;
};

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    // Also destroys any installed engine, so none carries over to the next test.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    RecordingEngine* install(ScriptType type = ScriptType::LUA) {
        // The manager takes ownership; the fixture keeps a raw pointer to inspect it.
        auto* engine = new RecordingEngine(&destroyed_, type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int destroyed_ = 0;
};

TEST_F(ScriptEngineManagerTest, WithoutAnEngineNothingIsSent) {
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
    ScriptEngineManager::sendNodeEvent(nullptr, 1);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventUnlessScriptCall(nullptr, 1));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventConsumingScriptCall(nullptr, 1));
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, SendsFollowTheCalledFromScriptMark) {
    enum Kind { PLAIN, UNLESS_SCRIPT_CALL, CONSUMING_SCRIPT_CALL };
    struct Case {
        Kind kind;
        bool mark;
        bool handled;
        bool sent;
        bool answer;
        bool markAfter;
    };
    // Columns: send kind, mark before, engine's answer, whether sent, returned answer, mark after.
    // Plain always sends and leaves the mark as it is; unless-script-call skips a marked call and
    // keeps the mark; consuming skips a marked call and clears the mark. The answer is true only
    // when the event was sent and handled.
    const Case cases[] = {
        {PLAIN, false, true, true, false, false},
        {PLAIN, true, true, true, false, true},
        {UNLESS_SCRIPT_CALL, false, true, true, true, false},
        {UNLESS_SCRIPT_CALL, false, false, true, false, false},
        {UNLESS_SCRIPT_CALL, true, true, false, false, true},
        {CONSUMING_SCRIPT_CALL, false, true, true, true, false},
        {CONSUMING_SCRIPT_CALL, true, true, false, false, false},
    };
    // Never dereferenced; the engine only stores the pointer for comparison.
    auto* node = reinterpret_cast<Node*>(0x1234); // only passed through
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        RecordingEngine* engine = install();
        engine->calledFromScript = c.mark;
        engine->handled = c.handled;

        bool answer = false;
        switch (c.kind) {
        case PLAIN:
            ScriptEngineManager::sendNodeEvent(node, 3);
            break;
        case UNLESS_SCRIPT_CALL:
            answer = ScriptEngineManager::sendNodeEventUnlessScriptCall(node, 3);
            break;
        case CONSUMING_SCRIPT_CALL:
            answer = ScriptEngineManager::sendNodeEventConsumingScriptCall(node, 3);
            break;
        }

        EXPECT_EQ(answer, c.answer) << "case " << i;
        EXPECT_EQ(engine->calledFromScript, c.markAfter) << "case " << i;
        if (c.sent) {
            EXPECT_EQ(engine->sentNodes, std::vector<Node*>{node}) << "case " << i;
            EXPECT_EQ(engine->sentActions, std::vector<int>{3}) << "case " << i;
        } else {
            EXPECT_TRUE(engine->sentNodes.empty()) << "case " << i;
        }
        // Deletes this case's engine, so destroyed_ ends up equal to the seven cases.
        ScriptEngineManager::destroyInstance();
    }
    EXPECT_EQ(destroyed_, static_cast<int>(sizeof cases / sizeof cases[0]));
}

TEST_F(ScriptEngineManagerTest, ReplacingOrTearingDownDestroysTheEngine) {
    RecordingEngine* first = install();
    // Installing the engine already installed is expected to keep it.
    ScriptEngineManager::getInstance()->setScriptEngine(first); // same engine: kept
    EXPECT_EQ(destroyed_, 0);
    // A different engine replaces the first, which is destroyed.
    install();
    EXPECT_EQ(destroyed_, 1);
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(destroyed_, 2);
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, DestroyedObjectsReachOnlyAScriptEngineThatKeepsTwins) {
    RecordingEngine* lua = install(ScriptType::LUA);
    // With a LUA engine, deleting an object reaches no removal call.
    delete new test::CountedRef();
    EXPECT_TRUE(lua->removed.empty()); // no script handle on the object

    // Installing destroys the LUA engine, so lua is not touched after this.
    RecordingEngine* js = install(ScriptType::JAVASCRIPT);
    auto* object = new test::CountedRef();
    delete object;
    // The deleted object's address is only compared, never dereferenced.
    EXPECT_EQ(js->removed, std::vector<Ref*>{object});
}

} // namespace
} // namespace ember
