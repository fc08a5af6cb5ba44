/*
 * Boxes text, integer and double values; each factory and each clone allocates with plain new and
 * marks the object autoreleased before returning it.
 */
#include "ember/foundation/base/BoxedValue.h"

#include "ember/foundation/debug/Log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace ember {

namespace {
constexpr size_t kFormatBlockSize = 100 * 1024;
}

__String::__String(const char* text) : string_(text ? text : "") {}

__String::__String(const std::string& text) : string_(text) {}

__String* __String::create(const std::string& text) {
    auto* object = new __String(text);
    object->autorelease();
    return object;
}

__String* __String::createWithFormat(const char* format, ...) {
    auto* object = new __String();
    va_list args;
    va_start(args, format);
    // The result is not checked: on failure the object keeps its default empty text.
    object->initWithFormatAndValist(format, args);
    va_end(args);
    object->autorelease();
    return object;
}

bool __String::initWithFormatAndValist(const char* format, va_list args) {
    if (!format) return false;
    auto* block = static_cast<char*>(std::malloc(kFormatBlockSize));
    if (!block) {
        ember::log("__String: cannot allocate the format block");
        return false;
    }
    // vsnprintf returns the length the full result would need, so a 150,000-character result still
    // counts as success, and the block keeps its first 102,399 characters plus the terminator.
    int written = std::vsnprintf(block, kFormatBlockSize, format, args);
    bool ok = written >= 0;
    if (ok) string_ = block;
    std::free(block);
    return ok;
}

int __String::intValue() const {
    if (string_.empty()) return 0;
    // atoi would overflow on long digit runs.
    long parsed = std::strtol(string_.c_str(), nullptr, 10);
    // strtol saturates at the long range, and these checks narrow that to int; where long is 64
    // bits, "3000000000" gives INT_MAX.
    if (parsed > INT_MAX) return INT_MAX;
    if (parsed < INT_MIN) return INT_MIN;
    return static_cast<int>(parsed);
}

bool __String::isEqual(const Ref* object) const {
    // The cast gives null for a null pointer or any other type, so those compare unequal.
    auto* other = dynamic_cast<const __String*>(object);
    return other && other->string_ == string_;
}

__String* __String::clone() const {
    return create(string_);
}

__Integer* __Integer::create(int value) {
    auto* object = new __Integer(value);
    object->autorelease();
    return object;
}

__Integer* __Integer::clone() const {
    return create(value_);
}

__Double* __Double::create(double value) {
    auto* object = new __Double(value);
    object->autorelease();
    return object;
}

__Double* __Double::clone() const {
    return create(value_);
}

} // namespace ember
