// The XML property-list reader on any bytes; whatever it accepts must be
// written back, read again to the same tree, and written again to the same text.
#include "host/plist/PropertyList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// operator== with NaN equal to itself: "nan" is a legal real.
bool same(const host::PlistValue& a, const host::PlistValue& b) {
    using Kind = host::PlistValue::Kind;
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Real:
        return a.realValue() == b.realValue() || (std::isnan(a.realValue()) && std::isnan(b.realValue()));
    case Kind::Array:
        if (a.items().size() != b.items().size()) return false;
        for (size_t i = 0; i < a.items().size(); ++i) {
            if (!same(a.items()[i], b.items()[i])) return false;
        }
        return true;
    case Kind::Dictionary:
        if (a.entries().size() != b.entries().size()) return false;
        for (size_t i = 0; i < a.entries().size(); ++i) {
            if (a.entries()[i].first != b.entries()[i].first) return false;
            if (!same(a.entries()[i].second, b.entries()[i].second)) return false;
        }
        return true;
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::PlistValue root;
    if (!host::parsePropertyList(data, size, root)) {
        if (!root.isNone()) std::abort(); // a refusal leaves no tree behind
        return 0;
    }
    // A tree the writer cannot hold faithfully is refused with "" (text that is
    // not UTF-8, say); anything it writes must come back whole.
    const std::string text = host::serializePropertyList(root);
    if (text.empty()) return 0;
    host::PlistValue again;
    if (!host::parsePropertyList(text.data(), text.size(), again)) std::abort();
    if (!same(root, again)) std::abort();
    if (host::serializePropertyList(again) != text) std::abort();
    return 0;
}
