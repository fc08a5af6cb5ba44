#include "ember/foundation/base/Ref.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/ScriptEngineManager.h"

#include <cassert>

namespace ember {

namespace {
uint32_t lastSerialNumber = 0;
}

Ref::Ref() : referenceCount_(1), serialNumber_(++lastSerialNumber) {}

Ref::~Ref() {
    // Only an installed script engine keeps twins of engine objects. Asking
    // whether one exists must not create the holder: objects are still
    // destroyed after the application has torn it down.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine()) {
        if (scriptHandle_ != 0 || engine->getScriptType() == ScriptType::JAVASCRIPT) {
            engine->removeScriptObjectByObject(this);
        }
    }
    (void)scriptObject_;
}

void Ref::release() {
    assert(referenceCount_ > 0 && "release of an object that is already dead");
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace ember
