/*
 * Defines the application protocol's destructor, which destroys two process-wide singletons in a
 * fixed order.
 */
#include "ember/platform/ios/ApplicationProtocol.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/ScriptEngineManager.h"

namespace ember {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

} // namespace ember
