/*
 * Implements Value, a tagged union over byte, int, float, double, bool and heap-allocated string,
 * vector and two map kinds. type_ says which member of field_ is live; constructors set both,
 * clear frees the heap member and returns to NONE, and reset switches type only when it differs.
 * Assignments build a new Value first and move it in through takeFrom, so a source that lives
 * inside this value's own container survives the clear. The as readers convert between kinds
 * without changing the value, except the non-const container readers, which switch it.
 */
#include "ember/foundation/base/Value.h"

#include "ember/foundation/utils/NumberUtils.h"

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ember {

// Empty containers handed back by the const container readers on a type mismatch, so callers get a
// reference without any allocation.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// A plain cast of an out-of-range or NaN float to int is undefined.
int saturatingInt(double v) {
    // NaN maps to 0, and values at or beyond the int range clamp: 3e9 gives INT_MAX, while
    // -2147483648.5 still truncates to INT_MIN.
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return INT_MAX;
    if (v <= -2147483649.0) return INT_MIN;
    return static_cast<int>(v);
}

// Decimal parse as atoi reads it, but clamped instead of overflowing.
int textToInt(const std::string& text) {
    // strtol stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; a result beyond
    // int is clamped, so "99999999999" gives INT_MAX.
    long parsed = std::strtol(text.c_str(), nullptr, 10);
    if (parsed > INT_MAX) return INT_MAX;
    if (parsed < INT_MIN) return INT_MIN;
    return static_cast<int>(parsed);
}

std::string fixed(double v, int digits) {
    // The first call measures and the second writes: fixed(1.5, 7) measures 9 characters and
    // yields "1.5000000", and the extra byte passed to the second call is the string's terminating
    // zero.
    int length = std::snprintf(nullptr, 0, "%.*f", digits, v);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", digits, v);
    return text;
}

void appendTabs(std::string& out, int count) {
    out.append(static_cast<size_t>(count), '\t');
}

} // namespace

Value::Value(unsigned char v) : Value() {
    field_.byteVal = v;
    type_ = Type::BYTE;
}

Value::Value(int v) : Value() {
    field_.intVal = v;
    type_ = Type::INTEGER;
}

Value::Value(float v) : Value() {
    field_.floatVal = v;
    type_ = Type::FLOAT;
}

Value::Value(double v) : Value() {
    field_.doubleVal = v;
    type_ = Type::DOUBLE;
}

Value::Value(bool v) : Value() {
    field_.boolVal = v;
    type_ = Type::BOOLEAN;
}

Value::Value(const char* v) : Value() {
    // A null pointer becomes an empty string.
    field_.strVal = new std::string(v ? v : "");
    type_ = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
    field_.strVal = new std::string(v);
    type_ = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
    field_.vectorVal = new ValueVector(v);
    type_ = Type::VECTOR;
}

Value::Value(ValueVector&& v) : Value() {
    field_.vectorVal = new ValueVector(std::move(v));
    type_ = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
    field_.mapVal = new ValueMap(v);
    type_ = Type::MAP;
}

Value::Value(ValueMap&& v) : Value() {
    field_.mapVal = new ValueMap(std::move(v));
    type_ = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value() {
    field_.intKeyMapVal = new ValueMapIntKey(v);
    type_ = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v) : Value() {
    field_.intKeyMapVal = new ValueMapIntKey(std::move(v));
    type_ = Type::INT_KEY_MAP;
}

Value::Value(const Value& other) : Value() {
    // The container copies keep the source's maximum load factor.
    switch (other.type_) {
    case Type::STRING:
        field_.strVal = new std::string(*other.field_.strVal);
        break;
    case Type::VECTOR:
        field_.vectorVal = new ValueVector(*other.field_.vectorVal);
        break;
    case Type::MAP:
        field_.mapVal = new ValueMap(*other.field_.mapVal);
        break;
    case Type::INT_KEY_MAP:
        field_.intKeyMapVal = new ValueMapIntKey(*other.field_.intKeyMapVal);
        break;
    default:
        // Scalar kinds own no memory, so copying the union is enough.
        field_ = other.field_;
        break;
    }
    type_ = other.type_;
}

Value::Value(Value&& other) noexcept : Value() {
    takeFrom(other);
}

Value::~Value() {
    clear();
}

void Value::takeFrom(Value& other) {
    // Ownership of any heap member passes to this value, and other is left NONE so its destructor
    // frees nothing. Callers clear this value first, or its old heap member would be lost.
    field_ = other.field_;
    type_ = other.type_;
    other.field_.doubleVal = 0;
    other.type_ = Type::NONE;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copy first: other may live inside the container clear() frees.
        Value copy(other);
        clear();
        takeFrom(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // other may live inside our own container: take it out before clearing.
        Value taken;
        taken.takeFrom(other);
        clear();
        takeFrom(taken);
    }
    return *this;
}

Value& Value::operator=(unsigned char v) {
    // reset keeps the current storage when the type already matches and otherwise frees it first,
    // so assigning an int to a string value deletes the string.
    reset(Type::BYTE);
    field_.byteVal = v;
    return *this;
}

Value& Value::operator=(int v) {
    reset(Type::INTEGER);
    field_.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    reset(Type::FLOAT);
    field_.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    field_.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    reset(Type::BOOLEAN);
    field_.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v) {
    // Goes through a temporary and move-assignment, so a source string or container that lives
    // inside this value is copied before the old contents are freed.
    return *this = Value(v);
}

Value& Value::operator=(const std::string& v) {
    return *this = Value(v);
}

Value& Value::operator=(const ValueVector& v) {
    return *this = Value(v);
}

Value& Value::operator=(ValueVector&& v) {
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMap& v) {
    return *this = Value(v);
}

Value& Value::operator=(ValueMap&& v) {
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMapIntKey& v) {
    return *this = Value(v);
}

Value& Value::operator=(ValueMapIntKey&& v) {
    return *this = Value(std::move(v));
}

bool Value::operator==(const Value& other) const {
    if (this == &other) return true;
    // Kinds are not converted: Value(1) and Value(1.0) compare unequal. A NaN float or double is
    // unequal even to a copy of itself, though the same object compares equal to itself.
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return field_.byteVal == other.field_.byteVal;
    case Type::INTEGER:
        return field_.intVal == other.field_.intVal;
    case Type::FLOAT:
        return field_.floatVal == other.field_.floatVal;
    case Type::DOUBLE:
        return field_.doubleVal == other.field_.doubleVal;
    case Type::BOOLEAN:
        return field_.boolVal == other.field_.boolVal;
    case Type::STRING:
        return *field_.strVal == *other.field_.strVal;
    case Type::VECTOR:
        return *field_.vectorVal == *other.field_.vectorVal;
    case Type::MAP:
        return *field_.mapVal == *other.field_.mapVal;
    case Type::INT_KEY_MAP:
        return *field_.intKeyMapVal == *other.field_.intKeyMapVal;
    }
    return false;
}

int Value::asInt() const {
    switch (type_) {
    case Type::BYTE:
        return field_.byteVal;
    case Type::INTEGER:
        return field_.intVal;
    case Type::FLOAT:
        return saturatingInt(field_.floatVal);
    case Type::DOUBLE:
        return saturatingInt(field_.doubleVal);
    case Type::BOOLEAN:
        return field_.boolVal ? 1 : 0;
    case Type::STRING:
        return textToInt(*field_.strVal);
    default:
        return 0;
    }
}

float Value::asFloat() const {
    switch (type_) {
    case Type::FLOAT:
        return field_.floatVal;
    case Type::STRING:
        // Strings are parsed straight to float through utils::atof; every other kind goes through
        // asDouble.
        return static_cast<float>(utils::atof(field_.strVal->c_str()));
    default:
        return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (type_) {
    case Type::BYTE:
        return field_.byteVal;
    case Type::INTEGER:
        return field_.intVal;
    case Type::FLOAT:
        return field_.floatVal;
    case Type::DOUBLE:
        return field_.doubleVal;
    case Type::BOOLEAN:
        return field_.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(field_.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const {
    switch (type_) {
    case Type::BYTE:
        return field_.byteVal != 0;
    case Type::INTEGER:
        return field_.intVal != 0;
    case Type::FLOAT:
        return field_.floatVal != 0.0f;
    case Type::DOUBLE:
        return field_.doubleVal != 0.0;
    case Type::BOOLEAN:
        return field_.boolVal;
    case Type::STRING:
        // Only the exact texts "0" and "false" are false; "", "False" and "no" are true.
        return *field_.strVal != "0" && *field_.strVal != "false";
    default:
        return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
    case Type::BYTE:
        // A byte becomes the single character with that code, not its decimal digits: 65 gives
        // "A".
        return std::string(1, static_cast<char>(field_.byteVal));
    case Type::INTEGER:
        return std::to_string(field_.intVal);
    case Type::FLOAT:
        // Fixed notation with 7 decimals for float and 16 for double: 2.5f gives "2.5000000" and
        // 0.25 gives "0.2500000000000000".
        return fixed(field_.floatVal, 7);
    case Type::DOUBLE:
        return fixed(field_.doubleVal, 16);
    case Type::BOOLEAN:
        return field_.boolVal ? "true" : "false";
    case Type::STRING:
        return *field_.strVal;
    default:
        return std::string();
    }
}

ValueVector& Value::asValueVector() {
    // The mutable readers switch the value to that container kind. On an int this drops the int
    // and returns a new empty vector, while on a vector it returns the existing one.
    reset(Type::VECTOR);
    return *field_.vectorVal;
}

const ValueVector& Value::asValueVector() const {
    return type_ == Type::VECTOR ? *field_.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    reset(Type::MAP);
    return *field_.mapVal;
}

const ValueMap& Value::asValueMap() const {
    return type_ == Type::MAP ? *field_.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    reset(Type::INT_KEY_MAP);
    return *field_.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return type_ == Type::INT_KEY_MAP ? *field_.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const {
    std::string out("\n");
    describe(out, 0);
    return out;
}

void Value::describe(std::string& out, int depth) const {
    // For a map holding a: 1 at depth 0 this writes {, a newline, a tab, "a: 1", a newline, } and
    // a newline. A nested container starts on the line after its key, one tab deeper, because open
    // adds a newline at depth 1 and beyond.
    auto open = [&](const char* bracket) {
        if (depth >= 1) out += '\n';
        appendTabs(out, depth);
        out += bracket;
        out += '\n';
    };
    auto close = [&](const char* bracket) {
        appendTabs(out, depth);
        out += bracket;
        out += '\n';
    };
    auto item = [&](const std::string& key, const Value& value) {
        appendTabs(out, depth + 1);
        out += key;
        out += ": ";
        value.describe(out, depth + 1);
    };

    switch (type_) {
    case Type::VECTOR: {
        open("[");
        size_t index = 0;
        for (const Value& element : *field_.vectorVal)
            item(std::to_string(index++), element);
        close("]");
        break;
    }
    case Type::MAP:
        open("{");
        for (const auto& pair : *field_.mapVal)
            item(pair.first, pair.second);
        close("}");
        break;
    case Type::INT_KEY_MAP:
        open("{");
        for (const auto& pair : *field_.intKeyMapVal)
            item(std::to_string(pair.first), pair.second);
        close("}");
        break;
    default:
        // Scalars print their asString text, and NONE prints an empty line.
        out += asString();
        out += '\n';
        break;
    }
}

void Value::clear() {
    switch (type_) {
    case Type::STRING:
        delete field_.strVal;
        break;
    case Type::VECTOR:
        delete field_.vectorVal;
        break;
    case Type::MAP:
        delete field_.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete field_.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroing the union and setting NONE makes a second clear, including the one in the
    // destructor, free nothing.
    field_.doubleVal = 0;
    type_ = Type::NONE;
}

void Value::reset(Type type) {
    // The same type keeps the existing contents, which lets asValueVector and the scalar
    // assignments reuse storage.
    if (type_ == type) return;
    clear();
    switch (type) {
    case Type::STRING:
        // Each container kind starts empty; scalar kinds get no new storage, and the caller writes
        // the field next.
        field_.strVal = new std::string();
        break;
    case Type::VECTOR:
        field_.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        field_.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        field_.intKeyMapVal = new ValueMapIntKey();
        break;
    default:
        break;
    }
    type_ = type;
}

} // namespace ember
