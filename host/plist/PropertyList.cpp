/*
 * Reads and writes XML property lists. parsePropertyList first requires strict UTF-8, then lets
 * tinyxml2 build a tree with white space kept and hands it to PlistReader, which turns it into a
 * PlistValue tree and refuses any element, text or nesting outside the format; the caller's root
 * changes only when the whole read succeeds. PlistWriter builds the text itself with tab
 * indentation and refuses None values, text that is not strict UTF-8 and nesting the reader would
 * refuse, sharing kMaxDepth with it. PlistValue is one tagged value whose typed accessors give an
 * empty or zero result for any other kind.
 */
#include "host/plist/PropertyList.h"

#include "host/files/FileIO.h"
#include "host/plist/Base64.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unordered_map>

#include <tinyxml2.h>

namespace host {
namespace {

// Levels of nested values, the root being level 1. tinyxml2 9 refuses documents past
// 100 elements deep; staying under that makes the limit ours, the same for reader and
// writer whatever tinyxml2 is installed.
constexpr int kMaxDepth = 96;

// A function-local static, so accessors asked for the wrong kind can return a reference that stays
// valid.
const std::string& emptyText() {
    static const std::string text;
    return text;
}

// Strict UTF-8 (no overlongs, surrogates or code points past U+10FFFF) without NULs,
// which XML cannot hold and which would cut the text short in tinyxml2.
bool isCleanUtf8(const char* text, size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        if (lead == 0) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t minimum;
        uint32_t code;
        // The lead byte fixes how many continuation bytes follow and the smallest code point that
        // may use that length; continuation bytes met as leads and bytes from 0xF8 up fall to the
        // else.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // The lead and all its continuation bytes must lie before size: with one byte left and
        // extra 1, size - i is 1 and the sequence is cut short.
        if (size - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // For example 0xC0 0x80 decodes to 0, under the minimum 0x80, so the overlong form is
        // refused.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool isCleanUtf8(const std::string& text) {
    return isCleanUtf8(text.data(), text.size());
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Folds ASCII letters only; other bytes must match exactly.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool parseInteger(const std::string& raw, int64_t& value) {
    std::string text = trimmed(raw);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes no leading '+', so one is skipped here. White space is trimmed first,
    // and a value outside int64_t or any trailing character fails: "  +42\n" gives 42.
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseReal(const std::string& raw, double& value) {
    std::string text = trimmed(raw);
    // Spelled-out infinities and NaN are matched first, in any ASCII case; "+infinity" and
    // "-infinity" are what the writer produces.
    if (equalsIgnoringCase(text, "+infinity") || equalsIgnoringCase(text, "infinity") ||
        equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "+inf")) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (equalsIgnoringCase(text, "-infinity") || equalsIgnoringCase(text, "-inf")) {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (equalsIgnoringCase(text, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    // Text such as "1e400" that is out of double's range makes from_chars report an error, and the
    // read fails.
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// The declaration, if any, must not announce an encoding other than UTF-8.
bool declaresUtf8OrNothing(const tinyxml2::XMLDeclaration* declaration) {
    // Value() is the declaration's inner text, such as xml version="1.0" encoding='UTF-8'. A
    // declaration with no encoding counts as UTF-8.
    const char* value = declaration->Value();
    const char* found = value ? std::strstr(value, "encoding") : nullptr;
    if (found == nullptr) return true;
    found += std::strlen("encoding");
    // Spaces, tabs and '=' between the attribute name and its value are skipped. The value must
    // then be quoted and closed by the same quote, and "utf-8" or "utf8" in any case passes.
    while (*found == ' ' || *found == '=' || *found == '\t')
        ++found;
    if (*found != '"' && *found != '\'') return false;
    char quote = *found++;
    const char* close = std::strchr(found, quote);
    if (close == nullptr) return false;
    std::string name(found, size_t(close - found));
    return equalsIgnoringCase(name, "utf-8") || equalsIgnoringCase(name, "utf8");
}

} // namespace

// Turns tinyxml2's tree into values; friend of PlistValue so that a dictionary can be
// filled through a hash index instead of one linear search per key.
class PlistReader {
public:
    // At the top level there must be exactly one element, named plist. Declarations must pass the
    // encoding check and text fails; other nodes, such as comments and the DOCTYPE, are passed
    // over.
    static bool readDocument(const tinyxml2::XMLDocument& document, PlistValue& root) {
        const tinyxml2::XMLElement* plist = nullptr;
        for (const tinyxml2::XMLNode* node = document.FirstChild(); node; node = node->NextSibling()) {
            if (const tinyxml2::XMLElement* element = node->ToElement()) {
                if (plist != nullptr) return false;
                plist = element;
            } else if (const tinyxml2::XMLDeclaration* declaration = node->ToDeclaration()) {
                if (!declaresUtf8OrNothing(declaration)) return false;
            } else if (node->ToText() != nullptr) {
                return false;
            }
        }
        if (plist == nullptr || std::strcmp(plist->Name(), "plist") != 0) return false;

        const tinyxml2::XMLElement* object = nullptr;
        // Inside plist there must be exactly one value element, with only comments and blank text
        // around it, so an empty plist fails. The root is read at depth 1.
        for (const tinyxml2::XMLNode* node = plist->FirstChild(); node; node = node->NextSibling()) {
            if (const tinyxml2::XMLElement* element = node->ToElement()) {
                if (object != nullptr) return false;
                object = element;
            } else if (!isIgnorable(node)) {
                return false;
            }
        }
        return object != nullptr && readValue(*object, 1, root);
    }

private:
    // Blank text counts only outside CDATA, so a CDATA section of spaces inside an array or
    // dictionary fails the read.
    static bool isIgnorable(const tinyxml2::XMLNode* node) {
        if (node->ToComment() != nullptr) return true;
        const tinyxml2::XMLText* text = node->ToText();
        return text != nullptr && !text->CData() && trimmed(text->Value()).empty();
    }

    // The character content of a leaf element; false when it holds elements.
    static bool textOf(const tinyxml2::XMLElement& element, std::string& text) {
        // Text and CDATA pieces are joined and comments are skipped: <string>a<!--x-->b</string>
        // reads as "ab", and an empty element gives "".
        text.clear();
        for (const tinyxml2::XMLNode* node = element.FirstChild(); node; node = node->NextSibling()) {
            if (const tinyxml2::XMLText* piece = node->ToText()) {
                text += piece->Value();
            } else if (node->ToComment() == nullptr) {
                return false;
            }
        }
        return true;
    }

    static bool readValue(const tinyxml2::XMLElement& element, int depth, PlistValue& value) {
        // Depth grows by one for each array or dictionary level, so at most 96 levels are read,
        // the root included.
        if (depth > kMaxDepth) return false;
        const char* name = element.Name();
        std::string text;
        // Containers are tested before textOf, which would refuse their child elements.
        if (std::strcmp(name, "dict") == 0) return readDictionary(element, depth, value);
        if (std::strcmp(name, "array") == 0) return readArray(element, depth, value);
        if (!textOf(element, text)) return false;
        // Strings keep their white space, because the document preserves it and nothing is trimmed
        // here.
        if (std::strcmp(name, "string") == 0) {
            value = PlistValue::makeString(std::move(text));
        } else if (std::strcmp(name, "integer") == 0) {
            int64_t number = 0;
            if (!parseInteger(text, number)) return false;
            value = PlistValue::makeInteger(number);
        } else if (std::strcmp(name, "real") == 0) {
            double number = 0;
            if (!parseReal(text, number)) return false;
            value = PlistValue::makeReal(number);
        } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            // <true/> and <false/> may hold only white space; the first letter of the name picks
            // the value.
            if (!trimmed(text).empty()) return false;
            value = PlistValue::makeBoolean(name[0] == 't');
        } else if (std::strcmp(name, "date") == 0) {
            // Date text is kept exactly as written, untrimmed and unchecked, and the writer writes
            // it back the same way.
            value = PlistValue::makeDate(std::move(text));
        } else if (std::strcmp(name, "data") == 0) {
            std::vector<uint8_t> bytes;
            if (!decodeBase64(text, bytes)) return false;
            value = PlistValue::makeData(std::move(bytes));
        } else {
            return false;
        }
        return true;
    }

    static bool readArray(const tinyxml2::XMLElement& element, int depth, PlistValue& value) {
        // Earlier content of value is replaced first. On failure the partly filled value is left
        // behind, which parsePropertyList discards.
        value = PlistValue::makeArray();
        for (const tinyxml2::XMLNode* node = element.FirstChild(); node; node = node->NextSibling()) {
            const tinyxml2::XMLElement* child = node->ToElement();
            if (child == nullptr) {
                if (!isIgnorable(node)) return false;
                continue;
            }
            PlistValue item;
            if (!readValue(*child, depth + 1, item)) return false;
            value.items_.push_back(std::move(item));
        }
        return true;
    }

    static bool readDictionary(const tinyxml2::XMLElement& element, int depth, PlistValue& value) {
        // Keys alternate with values: haveKey means a key has been read and is waiting for its
        // value.
        value = PlistValue::makeDictionary();
        std::unordered_map<std::string, size_t> index;
        std::string key;
        bool haveKey = false;
        for (const tinyxml2::XMLNode* node = element.FirstChild(); node; node = node->NextSibling()) {
            const tinyxml2::XMLElement* child = node->ToElement();
            if (child == nullptr) {
                if (!isIgnorable(node)) return false;
                continue;
            }
            if (!haveKey) {
                // The key is taken untrimmed, and anything other than a key where a key is due
                // fails.
                if (std::strcmp(child->Name(), "key") != 0 || !textOf(*child, key)) return false;
                haveKey = true;
                continue;
            }
            PlistValue item;
            if (!readValue(*child, depth + 1, item)) return false;
            // A repeated key replaces the earlier value in its first position: keys a, b, a give
            // entry a with the second value, then b. index maps each key to its slot in entries_,
            // so no linear search is needed.
            auto found = index.find(key);
            if (found != index.end()) {
                value.entries_[found->second].second = std::move(item);
            } else {
                // The key is copied into index before it is moved into entries_; in the other
                // order, index would hold an emptied string.
                index.emplace(key, value.entries_.size());
                value.entries_.emplace_back(std::move(key), std::move(item));
            }
            haveKey = false;
        }
        return !haveKey; // a key without its value
    }
};

namespace {

class PlistWriter {
public:
    // The root is written at depth 0, one below the reader's count, so writer depth d is reader
    // depth d + 1.
    bool write(const PlistValue& root) {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        // On failure out_ is left unfinished, and the caller gets no text.
        if (!writeValue(root, 0)) return false;
        out_ += "</plist>\n";
        return true;
    }

    std::string& text() { return out_; }

private:
    void indent(int depth) { out_.append(size_t(depth), '\t'); }

    // A CR is written as a reference: a literal one would be read back as LF. Text made
    // only of white space starts with a reference too, or tinyxml2 would drop it.
    bool writeEscaped(const std::string& text) {
        // Text that is not strict UTF-8 or holds a NUL is refused, matching what parsePropertyList
        // accepts.
        if (!isCleanUtf8(text)) return false;
        size_t start = 0;
        if (!text.empty() && trimmed(text).empty()) {
            // Only the first character becomes a reference: "\t\t" is written as "&#9;" followed
            // by a literal tab. The text is all white space, so text[0] is a space, tab, LF or CR
            // and the int is never negative.
            out_ += "&#" + std::to_string(int(text[0])) + ";";
            start = 1;
        }
        for (char c : text.substr(start)) {
            switch (c) {
            // '>' is escaped as well; quotes need no escaping in element content.
            case '&':
                out_ += "&amp;";
                break;
            case '<':
                out_ += "&lt;";
                break;
            case '>':
                out_ += "&gt;";
                break;
            case '\r':
                out_ += "&#13;";
                break;
            default:
                out_ += c;
                break;
            }
        }
        return true;
    }

    // escape is false only for integer, real and base64 texts, which this code builds without '&',
    // '<' or '>'.
    bool writeLeaf(const char* tag, const std::string& text, int depth, bool escape) {
        indent(depth);
        out_ += '<';
        out_ += tag;
        out_ += '>';
        if (escape) {
            if (!writeEscaped(text)) return false;
        } else {
            out_ += text;
        }
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
        return true;
    }

    static std::string realText(double value) {
        // NaN and the infinities are spelled as parseReal reads them. Other values get to_chars'
        // shortest text that reads back to the same double, so 0.1 is written as "0.1".
        if (std::isnan(value)) return "nan";
        if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    bool writeValue(const PlistValue& value, int depth) {
        // With kMaxDepth at 96, writer depth 95 is reader depth 96 and passes; depth 96 would be
        // reader depth 97 and is refused here.
        if (depth >= kMaxDepth) return false; // the reader would refuse it (root is 0 here)
        switch (value.kind()) {
        case PlistValue::Kind::None:
            // A None value anywhere fails the whole serialization.
            return false;
        case PlistValue::Kind::String:
            return writeLeaf("string", value.stringValue(), depth, true);
        case PlistValue::Kind::Integer:
            // Plain decimal, which parseInteger reads back.
            return writeLeaf("integer", std::to_string(value.integerValue()), depth, false);
        case PlistValue::Kind::Real:
            return writeLeaf("real", realText(value.realValue()), depth, false);
        case PlistValue::Kind::Boolean:
            indent(depth);
            // Booleans are empty elements, which readValue accepts since they hold no text.
            out_ += value.booleanValue() ? "<true/>\n" : "<false/>\n";
            return true;
        case PlistValue::Kind::Date:
            return writeLeaf("date", value.dateText(), depth, true);
        case PlistValue::Kind::Data:
            // Data is written as one unbroken line of base64.
            return writeLeaf("data", encodeBase64(value.dataBytes()), depth, false);
        case PlistValue::Kind::Array:
            return writeArray(value, depth);
        case PlistValue::Kind::Dictionary:
            return writeDictionary(value, depth);
        }
        return false;
    }

    bool writeArray(const PlistValue& value, int depth) {
        indent(depth);
        // An empty container becomes a self-closing element, which reads back as an empty array or
        // dictionary.
        if (value.items().empty()) {
            out_ += "<array/>\n";
            return true;
        }
        out_ += "<array>\n";
        for (const PlistValue& item : value.items()) {
            if (!writeValue(item, depth + 1)) return false;
        }
        indent(depth);
        out_ += "</array>\n";
        return true;
    }

    bool writeDictionary(const PlistValue& value, int depth) {
        indent(depth);
        if (value.entries().empty()) {
            out_ += "<dict/>\n";
            return true;
        }
        out_ += "<dict>\n";
        for (const PlistValue::Entry& entry : value.entries()) {
            // Keys are escaped like strings, and entries go out in stored order, so a dictionary
            // that is written and read again keeps its order.
            if (!writeLeaf("key", entry.first, depth + 1, true)) return false;
            if (!writeValue(entry.second, depth + 1)) return false;
        }
        indent(depth);
        out_ += "</dict>\n";
        return true;
    }

    std::string out_;
};

} // namespace

// Each maker starts from a default None value and sets kind_ together with the one field its kind
// uses.
PlistValue PlistValue::makeString(std::string text) {
    PlistValue value;
    value.kind_ = Kind::String;
    value.text_ = std::move(text);
    return value;
}

PlistValue PlistValue::makeInteger(int64_t number) {
    PlistValue value;
    value.kind_ = Kind::Integer;
    value.integer_ = number;
    return value;
}

PlistValue PlistValue::makeReal(double number, bool singlePrecision) {
    PlistValue value;
    value.kind_ = Kind::Real;
    value.real_ = number;
    // For reals, boolean_ holds the single-precision flag; the accessors check kind_, so it is
    // never read as a Boolean.
    value.boolean_ = singlePrecision;
    return value;
}

PlistValue PlistValue::makeBoolean(bool flag) {
    PlistValue value;
    value.kind_ = Kind::Boolean;
    value.boolean_ = flag;
    return value;
}

PlistValue PlistValue::makeDate(std::string textAsWritten) {
    PlistValue value;
    value.kind_ = Kind::Date;
    value.text_ = std::move(textAsWritten);
    return value;
}

PlistValue PlistValue::makeData(std::vector<uint8_t> bytes) {
    PlistValue value;
    value.kind_ = Kind::Data;
    value.data_ = std::move(bytes);
    return value;
}

PlistValue PlistValue::makeArray() {
    PlistValue value;
    value.kind_ = Kind::Array;
    return value;
}

PlistValue PlistValue::makeDictionary() {
    PlistValue value;
    value.kind_ = Kind::Dictionary;
    return value;
}

const std::string& PlistValue::stringValue() const {
    // Accessors for another kind give empty text, zero, false or an empty vector rather than
    // failing.
    return kind_ == Kind::String ? text_ : emptyText();
}

int64_t PlistValue::integerValue() const {
    return kind_ == Kind::Integer ? integer_ : 0;
}

double PlistValue::realValue() const {
    return kind_ == Kind::Real ? real_ : 0.0;
}

bool PlistValue::isSinglePrecision() const {
    return kind_ == Kind::Real && boolean_;
}

bool PlistValue::booleanValue() const {
    return kind_ == Kind::Boolean && boolean_;
}

const std::string& PlistValue::dateText() const {
    return kind_ == Kind::Date ? text_ : emptyText();
}

const std::vector<uint8_t>& PlistValue::dataBytes() const {
    static const std::vector<uint8_t> none;
    return kind_ == Kind::Data ? data_ : none;
}

const std::vector<PlistValue>& PlistValue::items() const {
    // Returned whatever the kind; append and the reader fill it only for arrays.
    return items_;
}

void PlistValue::append(PlistValue value) {
    // Appending to any other kind does nothing.
    if (kind_ == Kind::Array) items_.push_back(std::move(value));
}

const std::vector<PlistValue::Entry>& PlistValue::entries() const {
    return entries_;
}

const PlistValue* PlistValue::find(const std::string& key) const {
    // A linear search that returns the first match; set and readDictionary keep keys unique.
    for (const Entry& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

PlistValue* PlistValue::find(const std::string& key) {
    for (Entry& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

bool PlistValue::set(const std::string& key, PlistValue value) {
    if (kind_ != Kind::Dictionary) return false;
    // An existing key keeps its position and only its value changes; a new key goes to the end.
    if (PlistValue* existing = find(key)) {
        *existing = std::move(value);
    } else {
        entries_.emplace_back(key, std::move(value));
    }
    return true;
}

bool PlistValue::remove(const std::string& key) {
    // Erasing keeps the remaining entries in order; an absent key returns false.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void PlistValue::clear() {
    // The kind is kept: a cleared dictionary is still a dictionary, and leaf fields are untouched.
    items_.clear();
    entries_.clear();
}

// Leaves report 0.
size_t PlistValue::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Dictionary) return entries_.size();
    return 0;
}

bool PlistValue::operator==(const PlistValue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::None:
        return true;
    case Kind::String:
    case Kind::Date:
        return text_ == other.text_;
    case Kind::Integer:
        return integer_ == other.integer_;
    case Kind::Real:
        // Compared with ==, so a NaN real never equals itself, 0.0 equals -0.0, and the
        // single-precision flag is ignored.
        return real_ == other.real_;
    case Kind::Boolean:
        return boolean_ == other.boolean_;
    case Kind::Data:
        return data_ == other.data_;
    case Kind::Array:
        return items_ == other.items_;
    case Kind::Dictionary:
        // Order counts: dictionaries with the same entries in a different order are unequal.
        return entries_ == other.entries_;
    }
    return false;
}

bool parsePropertyList(const void* bytes, size_t size, PlistValue& root) {
    // Reset first, so any failure below leaves a None value.
    root = PlistValue();
    if (bytes == nullptr || size == 0) return false;
    const char* text = static_cast<const char*>(bytes);
    // tinyxml2 reads UTF-8 only; anything else (binary plists, UTF-16) is refused here
    // rather than half-read.
    if (!isCleanUtf8(text, size)) return false;

    // true makes tinyxml2 turn entities such as &amp; and &#13; back into characters;
    // PRESERVE_WHITESPACE keeps string content as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) return false;
    // The tree is read into a local value, so root changes only on success.
    PlistValue value;
    if (!PlistReader::readDocument(document, value)) return false;
    root = std::move(value);
    return true;
}

std::string serializePropertyList(const PlistValue& root) {
    PlistWriter writer;
    // An empty string means failure; a written list always starts with the header, so it is never
    // empty.
    if (!writer.write(root)) return "";
    return std::move(writer.text());
}

bool readPropertyListFile(const std::string& path, PlistValue& root) {
    // Reset first, so a read or parse failure leaves a None value.
    root = PlistValue();
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    return parsePropertyList(bytes.data(), bytes.size(), root);
}

bool writePropertyListFile(const std::string& path, const PlistValue& root, WriteStatus* status) {
    // AT_FDCWD resolves a relative path against the current directory, as openat does.
    return writePropertyListFileAt(AT_FDCWD, path, root, status);
}

bool writePropertyListFileAt(int folder, const std::string& path, const PlistValue& root,
                             WriteStatus* status) {
    std::string text = serializePropertyList(root);
    // Empty text here can only mean that serialization failed; status gets EINVAL and no file is
    // written.
    if (text.empty()) {
        if (status) *status = WriteStatus{EINVAL, false};
        return false;
    }
    return writeFileAtomicallyAt(folder, path, text.data(), text.size(), status);
}

} // namespace host
