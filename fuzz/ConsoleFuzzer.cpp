// libFuzzer entry: one line of the director's debug console, then the
// main-loop step that runs what it queued. Uploads stay refused (no
// writable folder), so nothing is written to disk.
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/director/Console.h"
#include "ember/graphics/director/Director.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The director's own console, which the log forwards to.
    ember::Director* director = ember::Director::getInstance();
    ember::Console* console = director->getConsole();
    console->setWritablePath("");
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string reply;
    console->runCommand(line, reply);
    director->getScheduler()->update(0);
    static_cast<void>(console->takeQueuedReplies());
    static_cast<void>(console->takeDebugMessages());
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
