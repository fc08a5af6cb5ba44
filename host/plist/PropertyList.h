#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct WriteStatus;

// One node of a property list. Values are plain copies; a dictionary keeps its keys
// in document order (a key given twice keeps its first place and its last value).
class PlistValue {
public:
    enum class Kind { None, String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Entry = std::pair<std::string, PlistValue>;

    PlistValue() = default; // Kind::None: "no object"

    static PlistValue makeString(std::string text);
    static PlistValue makeInteger(int64_t value);
    // `singlePrecision` remembers that the number came from a float; files hold every
    // real as a double, so it never survives a round trip through a file.
    static PlistValue makeReal(double value, bool singlePrecision = false);
    static PlistValue makeBoolean(bool value);
    static PlistValue makeDate(std::string textAsWritten); // e.g. "2024-05-01T12:00:00Z"
    static PlistValue makeData(std::vector<uint8_t> bytes);
    static PlistValue makeArray();
    static PlistValue makeDictionary();

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }

    // Each accessor answers its own kind and an empty value (or 0/false) for any other.
    const std::string& stringValue() const;
    int64_t integerValue() const;
    double realValue() const;
    bool isSinglePrecision() const;
    bool booleanValue() const;
    const std::string& dateText() const;
    const std::vector<uint8_t>& dataBytes() const;

    // Arrays. `append` on anything but an array does nothing.
    const std::vector<PlistValue>& items() const;
    void append(PlistValue value);

    // Dictionaries. `set` on anything but a dictionary does nothing and returns false.
    const std::vector<Entry>& entries() const;
    const PlistValue* find(const std::string& key) const;
    PlistValue* find(const std::string& key);
    bool set(const std::string& key, PlistValue value);
    bool remove(const std::string& key);

    // Empties an array or dictionary, keeping its kind.
    void clear();

    // Elements of arrays or entries of dictionaries.
    size_t size() const;

    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }

private:
    friend class PlistReader;

    Kind kind_ = Kind::None;
    bool boolean_ = false; // the boolean, or the single-precision mark of a real
    int64_t integer_ = 0;
    double real_ = 0.0;
    std::string text_; // string or date
    std::vector<uint8_t> data_;
    std::vector<PlistValue> items_;
    std::vector<Entry> entries_;
};

// Reads an XML property list. False, with `root` set to None, on anything malformed:
// not XML, a binary or other encoding, a root that is not <plist> holding one object,
// unknown tags, nesting deeper than a few hundred levels, integers outside 64 bits,
// bad reals or base64.
bool parsePropertyList(const void* bytes, size_t size, PlistValue& root);

// Standard XML plist text, or "" when the tree cannot be written faithfully (a None
// value inside it, text that is not valid UTF-8, a non-finite date...).
std::string serializePropertyList(const PlistValue& root);

bool readPropertyListFile(const std::string& path, PlistValue& root);
// Atomic (see writeFileAtomically); the real result. A tree that cannot be serialised
// is refused (EINVAL) and the file left as it was.
bool writePropertyListFile(const std::string& path, const PlistValue& root, WriteStatus* status = nullptr);
// The same from an open folder (see writeFileAtomicallyAt).
bool writePropertyListFileAt(int folder, const std::string& path, const PlistValue& root,
                             WriteStatus* status = nullptr);

} // namespace host
