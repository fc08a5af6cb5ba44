#pragma once

namespace ember {

class Node;
class Ref;

enum class ScriptType { NONE = 0, LUA = 1, JAVASCRIPT = 2 };

// Node life-cycle events that a script engine would mirror.
enum class ScriptEventType { NODE_EVENT = 0, COMMON_EVENT = 9, RESTART = 11 };

struct BasicScriptData {
    void* nativeObject;
    void* value;
};

// The data of a NODE_EVENT: the node and the life-cycle action it went
// through. Lives only for the sendEvent call.
struct NodeEventData {
    Node* node;
    int action;
};

// The data of a COMMON_EVENT: a script handler, the event's name (at most
// 63 bytes and a terminating zero) and the object it concerns.
struct CommonScriptData {
    int handler;
    char eventName[64];
    Ref* eventSource;
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;
};

// What an installed script engine offers. Nothing in this system implements
// it; the holder below stays empty.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() const { return ScriptType::NONE; }
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual bool isCalledFromScript() const { return false; }
    virtual void setCalledFromScript(bool called) { (void)called; }
};

// Holder of the optional script engine.
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();
    // The installed engine, without creating the holder; null when none.
    static ScriptEngineProtocol* installedEngine();

    ScriptEngineProtocol* getScriptEngine() const { return engine_; }
    // Takes ownership of the engine.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    static void sendNodeEvent(Node* node, int action);
    // Sends unless the engine marks the current call as coming from a script;
    // answers whether the engine handled the event.
    static bool sendNodeEventUnlessScriptCall(Node* node, int action);
    // When the engine marks the current call as coming from a script, clears
    // the mark and answers false without sending.
    static bool sendNodeEventConsumingScriptCall(Node* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* engine_ = nullptr;
};

} // namespace ember
