#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdarg>
#include <string>

namespace ember {

// Reference-counted text. Factories and clone return autoreleased objects.
class __String : public Ref, public Clonable {
public:
    __String() = default;
    explicit __String(const char* text);
    explicit __String(const std::string& text);
    ~__String() override = default;

    static __String* create(const std::string& text);
    // Formats through a 102,400-byte block: longer results keep their first
    // 102,399 characters. A formatting failure gives an empty text.
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // False, with the text unchanged, when the block cannot be had or the
    // format cannot be rendered.
    bool initWithFormatAndValist(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return string_.c_str(); }
    const std::string& getString() const { return string_; }
    size_t length() const { return string_.size(); }
    // Decimal parse as atoi reads it, clamped to the int range; 0 when empty.
    int intValue() const;

    // True for another __String with byte-for-byte equal text.
    virtual bool isEqual(const Ref* object) const;
    __String* clone() const override;

private:
    std::string string_;
};

class __Integer : public Ref, public Clonable {
public:
    explicit __Integer(int value) : value_(value) {}
    ~__Integer() override = default;

    static __Integer* create(int value);
    int getValue() const { return value_; }
    __Integer* clone() const override;

private:
    int value_;
};

class __Double : public Ref, public Clonable {
public:
    explicit __Double(double value) : value_(value) {}
    ~__Double() override = default;

    static __Double* create(double value);
    double getValue() const { return value_; }
    __Double* clone() const override;

private:
    double value_;
};

} // namespace ember
