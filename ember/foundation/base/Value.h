#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Empty containers for functions that must return a reference and have nothing.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// A variant: a scalar held inline, or an owned text or container on the heap.
// Every copy is deep. Conversions between types never fail: a value that does
// not convert gives 0, false or an empty text.
class Value {
public:
    static const Value Null;

    enum class Type : int32_t {
        NONE = 0,
        BYTE,
        INTEGER,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    constexpr Value() : field_{}, type_(Type::NONE) {}
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives an empty text.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // Both assignments accept a source that lives inside this value (an
    // element of its own vector or map): the source is taken before the old
    // content is freed.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Same type and equal content, compared deeply.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Floating-point values are truncated toward zero and saturate at the int
    // range (NaN gives 0); texts are parsed as decimal, clamped the same way.
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // A text is false only when it is exactly "0" or "false".
    bool asBool() const;
    // Floats keep 7 digits after the point, doubles 16; booleans read
    // "true" or "false"; containers give an empty text.
    std::string asString() const;

    // The read-only forms give the shared empty container when the value holds
    // another type. The mutable forms first turn a value of another type into
    // an empty container of the asked type (dropping what it held), so the
    // reference always points into storage this value owns.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return type_ == Type::NONE; }
    Type getType() const { return type_; }

    // Indented text rendering, one scalar per line, for diagnostics.
    std::string getDescription() const;

    // Frees any owned text or container; the value becomes NONE.
    void clear();
    // Changes the type, making an empty text or container where the new type
    // owns one; nothing when the type is already the asked one.
    void reset(Type type);

private:
    void describe(std::string& out, int depth) const;
    void takeFrom(Value& other);

    // doubleVal comes first so that value-initialising the union zeroes all
    // eight bytes.
    union {
        double doubleVal;
        unsigned char byteVal;
        int intVal;
        float floatVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } field_;
    Type type_;
};

static_assert(sizeof(Value) == 16, "Value holds scalars inline in 16 bytes");

} // namespace ember
