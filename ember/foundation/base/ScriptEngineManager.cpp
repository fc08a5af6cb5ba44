/*
 * Holds an optional script engine in a file-level holder that is made on first use, and forwards
 * node life-cycle events to that engine. getInstance creates the holder and registers
 * destroyInstance with the host's process state. installedEngine and the send functions only read
 * the holder, so they never create it.
 */
#include "ember/foundation/base/ScriptEngineManager.h"

#include "host/app/ProcessState.h"

#include <new>

namespace ember {

namespace {
ScriptEngineManager* holder = nullptr;

int sendToEngine(ScriptEngineProtocol* engine, Node* node, int action) {
    NodeEventData data{node, action};
    ScriptEvent event{ScriptEventType::NODE_EVENT, &data};
    // The event and its data live on this stack frame, so they are valid only during sendEvent.
    return engine->sendEvent(&event);
}
} // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!holder) {
        holder = new (std::nothrow) ScriptEngineManager();
        if (holder)
            host::ProcessState::add("ember.ScriptEngineManager", &ScriptEngineManager::destroyInstance);
    }
    return holder;
}

void ScriptEngineManager::destroyInstance() {
    host::ProcessState::remove("ember.ScriptEngineManager");
    delete holder;
    holder = nullptr;
}

ScriptEngineProtocol* ScriptEngineManager::installedEngine() {
    return holder ? holder->engine_ : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this check, installing the current engine again would delete it and then store the
    // freed pointer.
    if (engine == engine_) return;
    removeScriptEngine();
    engine_ = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    delete engine_;
    engine_ = nullptr;
}

void ScriptEngineManager::sendNodeEvent(Node* node, int action) {
    if (ScriptEngineProtocol* engine = installedEngine()) sendToEngine(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventUnlessScriptCall(Node* node, int action) {
    ScriptEngineProtocol* engine = installedEngine();
    if (!engine || engine->isCalledFromScript()) return false;
    return sendToEngine(engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventConsumingScriptCall(Node* node, int action) {
    ScriptEngineProtocol* engine = installedEngine();
    if (!engine) return false;
    if (engine->isCalledFromScript()) {
        // Clearing the mark means the next call sends normally.
        engine->setCalledFromScript(false);
        return false;
    }
    return sendToEngine(engine, node, action) != 0;
}

} // namespace ember
