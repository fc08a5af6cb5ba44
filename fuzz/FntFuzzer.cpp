// libFuzzer entry for bitmap-font descriptions, text and binary: parses the
// bytes and walks everything the parse kept.
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/text/BMFontConfiguration.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::BMFontConfiguration* configuration =
        ember::BMFontConfiguration::createWithData(data, size, "fonts/fuzzed.fnt");
    if (configuration) {
        // The parser clamps numbers to the int32 range: add them as int64.
        volatile int64_t sum = static_cast<int64_t>(configuration->getLineHeight()) +
                               configuration->getPadding().left +
                               static_cast<int64_t>(configuration->getPageImagePath().size());
        volatile float extent = 0;
        for (const ember::BMFontCharDef& d : configuration->getFontDefinitions()) {
            sum = sum + d.charId + d.xAdvance;
            extent = extent + d.rect.size.width + d.rect.origin.y;
        }
        for (uint32_t id : configuration->getCharacterSet())
            sum = sum + configuration->kerningAmount(id, id + 1);
    }
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
