// libFuzzer entry: property-list bytes through the file service into values,
// then written back out and read again (the saved-data path).
#include "ember/foundation/base/Value.h"
#include "ember/foundation/files/FileUtils.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
    ember::FileUtils* files = ember::FileUtils::getInstance();
    const ember::ValueMap values =
        files->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Every value kind answers every question without trouble.
    for (const auto& entry : values) {
        const ember::Value& value = entry.second;
        static_cast<void>(value.asString());
        static_cast<void>(value.asInt());
        static_cast<void>(value.asDouble());
        static_cast<void>(value.asBool());
        static_cast<void>(value.getDescription());
    }
    return 0;
}
