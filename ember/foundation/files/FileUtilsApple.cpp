/*
 * Supplies the Apple platform's part of FileUtils. getInstance builds this subclass; relative
 * names are answered by the main bundle and absolute ones by the file system, and the writable
 * folder defaults to the one host::DataFolders::documents names. Property lists are read and
 * written through host::PlistValue, with conversion running both ways recursively: valueFromPlist
 * calls valueMapFromPlist and valueVectorFromPlist for nested containers, and plistFromValue
 * mirrors them with plistFromValueVector and plistFromValueMap. A node with no counterpart is
 * dropped from its container rather than failing the whole conversion.
 */
#include "ember/foundation/files/FileUtilsApple.h"

#include "host/app/ProcessState.h"
#include "host/files/Bundle.h"
#include "host/files/DataFolders.h"
#include "host/plist/PropertyList.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace ember {

namespace {

// Nothing is stored for dates, data or an empty node.
bool valueFromPlist(const host::PlistValue& node, Value& out) {
    using Kind = host::PlistValue::Kind;
    switch (node.kind()) {
    case Kind::String:
        out = Value(node.stringValue());
        return true;
    case Kind::Boolean:
        out = Value(node.booleanValue());
        return true;
    case Kind::Real:
        // A single-precision real stays a float Value, so writing it back through plistFromValue
        // keeps it single-precision.
        out =
            node.isSinglePrecision() ? Value(static_cast<float>(node.realValue())) : Value(node.realValue());
        return true;
    case Kind::Integer:
        // The low 32 bits, as the phone's int value of a wider number.
        out = Value(static_cast<int>(static_cast<uint32_t>(node.integerValue())));
        return true;
    case Kind::Dictionary:
        // Nesting depth in the list sets the recursion depth; each level passes through
        // valueMapFromPlist or valueVectorFromPlist and back here.
        out = Value(FileUtilsApple::valueMapFromPlist(node));
        return true;
    case Kind::Array:
        out = Value(FileUtilsApple::valueVectorFromPlist(node));
        return true;
    case Kind::None:
    case Kind::Date:
    case Kind::Data:
        break;
    }
    return false;
}

// Declared ahead because plistFromValue and plistFromValueVector call each other.
host::PlistValue plistFromValueVector(const ValueVector& vector);

// False for the types a property list has no place for.
bool plistFromValue(const Value& value, host::PlistValue& out) {
    switch (value.getType()) {
    case Value::Type::FLOAT:
        out = host::PlistValue::makeReal(value.asFloat(), true);
        return true;
    case Value::Type::DOUBLE:
        out = host::PlistValue::makeReal(value.asDouble());
        return true;
    case Value::Type::BOOLEAN:
        out = host::PlistValue::makeBoolean(value.asBool());
        return true;
    case Value::Type::INTEGER:
        out = host::PlistValue::makeInteger(value.asInt());
        return true;
    case Value::Type::STRING:
        out = host::PlistValue::makeString(value.asString());
        return true;
    case Value::Type::VECTOR:
        out = plistFromValueVector(value.asValueVector());
        return true;
    case Value::Type::MAP:
        out = FileUtilsApple::plistFromValueMap(value.asValueMap());
        return true;
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        break;
    }
    return false;
}

host::PlistValue plistFromValueVector(const ValueVector& vector) {
    host::PlistValue array = host::PlistValue::makeArray();
    for (const Value& element : vector) {
        host::PlistValue node;
        // An element with no plist type is skipped, so the array can come out shorter than the
        // vector and later indexes shift.
        if (plistFromValue(element, node)) array.append(std::move(node));
    }
    return array;
}

} // namespace

// nothrow new turns an allocation failure into the same null a failed init gives.
FileUtils* FileUtils::getInstance() {
    if (!sharedFileUtils_) {
        sharedFileUtils_ = new (std::nothrow) FileUtilsApple();
        if (sharedFileUtils_ && !sharedFileUtils_->init()) {
            delete sharedFileUtils_;
            sharedFileUtils_ = nullptr;
        }
        // Registered only after a successful init, under the key destroyInstance removes.
        if (sharedFileUtils_) host::ProcessState::add("ember.FileUtils", &FileUtils::destroyInstance);
    }
    return sharedFileUtils_;
}

// Keeps a pointer to the main bundle; every relative lookup below asks it.
FileUtilsApple::FileUtilsApple() : bundle_(&host::Bundle::main()) {}

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const {
    // A set writable path wins as given; the default gets its trailing slash here and is "" when
    // no documents folder is known.
    if (!writableFolder_.empty()) return writableFolder_;
    const std::string documents = host::DataFolders::documents();
    return documents.empty() ? std::string() : documents + "/";
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) return false;
    // Absolute paths are tested on the file system; relative ones are split at the last slash and
    // asked of the bundle as a file name and a subfolder.
    if (filePath[0] == '/') return host::pathExists(filePath);

    const size_t slash = filePath.rfind('/');
    std::string folder;
    std::string file = filePath;
    if (slash != std::string::npos) {
        folder = filePath.substr(0, slash + 1);
        file = filePath.substr(slash + 1);
    }
    return !bundle_->pathForResource(file, folder).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
    // FileUtils builds its directories from search path, name folder and resolution folder, each
    // ending in "/" when not empty, so the plain join needs no slash.
    if (!directory.empty() && directory[0] == '/') {
        std::string path = directory + filename;
        return host::pathExists(path) ? path : std::string();
    }
    // An empty answer from the bundle is passed on as the miss.
    return bundle_->pathForResource(filename, directory);
}

ValueMap FileUtilsApple::valueMapFromPlist(const host::PlistValue& dictionary) {
    ValueMap map;
    for (const host::PlistValue::Entry& entry : dictionary.entries()) {
        Value value;
        // An entry whose value has no Value counterpart is left out of the map.
        if (valueFromPlist(entry.second, value)) map[entry.first] = std::move(value);
    }
    return map;
}

ValueVector FileUtilsApple::valueVectorFromPlist(const host::PlistValue& array) {
    ValueVector vector;
    // Reserves room for every item, though skipped items leave the vector shorter.
    vector.reserve(array.items().size());
    for (const host::PlistValue& item : array.items()) {
        Value value;
        if (valueFromPlist(item, value)) vector.push_back(std::move(value));
    }
    return vector;
}

host::PlistValue FileUtilsApple::plistFromValueMap(const ValueMap& map) {
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map)
        entries.push_back(&entry);
    // Keys are added in ascending order whatever order the map iterates in, so the same map always
    // builds its dictionary in the same sequence.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    host::PlistValue dictionary = host::PlistValue::makeDictionary();
    for (const auto* entry : entries) {
        host::PlistValue node;
        if (plistFromValue(entry->second, node)) dictionary.set(entry->first, std::move(node));
    }
    return dictionary;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    host::PlistValue root;
    // Only a file whose root is a dictionary gives a map; a missing file, a parse failure or a
    // root array all give an empty map.
    if (fullPath.empty() || !host::readPropertyListFile(fullPath, root) ||
        root.kind() != host::PlistValue::Kind::Dictionary) {
        return ValueMap();
    }
    return valueMapFromPlist(root);
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    host::PlistValue root;
    // A null pointer or a size of zero or less is refused before parsing.
    if (!filedata || filesize <= 0 ||
        !host::parsePropertyList(filedata, static_cast<size_t>(filesize), root) ||
        root.kind() != host::PlistValue::Kind::Dictionary) {
        return ValueMap();
    }
    return valueMapFromPlist(root);
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    host::PlistValue root;
    if (fullPath.empty() || !host::readPropertyListFile(fullPath, root) ||
        root.kind() != host::PlistValue::Kind::Array) {
        return ValueVector();
    }
    return valueVectorFromPlist(root);
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    // fullPath is used as given, with no lookup; values with no plist type are left out of what is
    // written.
    return host::writePropertyListFile(fullPath, plistFromValueMap(dict));
}

} // namespace ember
