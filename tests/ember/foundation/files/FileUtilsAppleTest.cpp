/*
 * Exercises the platform file layer that finds names inside an app bundle, reads property lists
 * into Value maps and vectors, and writes them back. Each test gets a fresh temporary bundle whose
 * files() instance does the work. Host process state is reset afterwards, so data folders set up
 * by one test do not reach the next. The tests follow plist text from disk or from bytes, through
 * node-by-node conversion, and back out to a file, checking which value kinds survive each step.
 */
#include "ember/foundation/files/FileUtilsApple.h"

#include "host/app/ProcessState.h"
#include "host/files/DataFolders.h"
#include "host/plist/PropertyList.h"
#include "tests/support/TempBundle.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ember::FileUtils;
using ember::FileUtilsApple;
using ember::Value;
using ember::ValueMap;
using ember::ValueMapIntKey;
using ember::ValueVector;
using host::PlistValue;

namespace {

// Wraps a root element in the XML declaration, doctype and plist element that a property-list
// parser expects.
std::string plistText(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           root + "</plist>\n";
}

class FileUtilsAppleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bundle_.root().empty()); }
    // Clears process-wide host state; WritablePathIsEmptyWithoutDataFolders needs no data folders
    // left over from WritablePathPrefersTheFolderSet.
    void TearDown() override { host::ProcessState::resetAll(); }

    FileUtils* files() { return bundle_.files(); }

    TempBundle bundle_;
};

TEST_F(FileUtilsAppleTest, TheInstanceIsThePlatformClass) {
    EXPECT_NE(dynamic_cast<FileUtilsApple*>(files()), nullptr);
}

TEST_F(FileUtilsAppleTest, RelativeNamesAreBundleFilesAbsoluteOnesAreOnDisk) {
    const std::string image = bundle_.write("images/a.png", "a");
    const std::string top = bundle_.write("a.png", "top");
    // Written one level above the bundle root, so the file exists on disk but lies outside the
    // bundle.
    bundle_.write("../outside.png", "x");

    EXPECT_EQ(files()->fullPathForFilename("images/a.png"), image);
    EXPECT_EQ(files()->fullPathForFilename("a.png"), top);
    // The bundle holds files; its folders and anything outside it are not found.
    EXPECT_EQ(files()->fullPathForFilename("images"), "");
    EXPECT_EQ(files()->fullPathForFilename("../outside.png"), "");
    EXPECT_TRUE(files()->isFileExist("images/a.png"));
    EXPECT_FALSE(files()->isFileExist("images/b.png"));

    // Absolute paths exist as the file manager sees them, folders included.
    EXPECT_TRUE(files()->isFileExist(image));
    EXPECT_TRUE(files()->isFileExist(bundle_.root()));
    EXPECT_FALSE(files()->isFileExist(bundle_.path("nothing")));
}

// A writable path that was set explicitly wins. Once it is cleared with an empty string, the
// documents folder of the host data folders is used, with a trailing slash added.
TEST_F(FileUtilsAppleTest, WritablePathPrefersTheFolderSet) {
    files()->setWritablePath("/chosen/folder/");
    EXPECT_EQ(files()->getWritablePath(), "/chosen/folder/");

    files()->setWritablePath("");
    const std::string data = bundle_.makeOutsideFolder("data");
    // The outside folder ends in "/", which is cut off before the path is passed to setUp.
    ASSERT_TRUE(host::DataFolders::setUp(data.substr(0, data.size() - 1)));
    EXPECT_EQ(files()->getWritablePath(), host::DataFolders::documents() + "/");
}

TEST_F(FileUtilsAppleTest, WritablePathIsEmptyWithoutDataFolders) {
    ASSERT_TRUE(host::DataFolders::root().empty());
    EXPECT_EQ(files()->getWritablePath(), "");
}

TEST_F(FileUtilsAppleTest, PropertyListFileToValues) {
    bundle_.write("all.plist",
                  plistText("<dict>"
                            "<key>text</key><string>héllo</string>"
                            "<key>int</key><integer>-42</integer>"
                            "<key>wide</key><integer>4294967297</integer>"
                            "<key>real</key><real>2.5</real>"
                            "<key>yes</key><true/>"
                            "<key>no</key><false/>"
                            "<key>when</key><date>2024-05-01T12:00:00Z</date>"
                            "<key>blob</key><data>AAEC</data>"
                            "<key>list</key><array><integer>1</integer><date>2024-05-01T12:00:00Z</date>"
                            "<string>a</string></array>"
                            "<key>nested</key><dict><key>k</key><string>v</string></dict>"
                            "</dict>"));
    // Date and data nodes have no Value counterpart and are dropped, inside arrays too, so the
    // list keeps two of its three items.
    const ValueMap map = files()->getValueMapFromFile("all.plist");

    struct Case {
        const char* key;
        Value expected;
    };
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
    const std::vector<Case> cases = {
        {"text", Value("héllo")},
        {"int", Value(-42)},
        {"wide", Value(1)}, // the low 32 bits
        {"real", Value(2.5)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"list", Value(ValueVector{Value(1), Value("a")})},
        {"nested", Value(ValueMap{{"k", Value("v")}})},
    };
    for (const Case& c : cases) {
        auto found = map.find(c.key);
        ASSERT_NE(found, map.end()) << c.key;
        EXPECT_EQ(found->second, c.expected) << c.key;
    }
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    // Together with the lookups above, the size check shows that nothing except the listed keys
    // got into the map.
    EXPECT_EQ(map.size(), cases.size());
}

// The root element decides the result: a dict yields only a map, and an array yields only a
// vector, so the other call returns empty. Text that does not parse, a cut-off document, a missing
// file and an empty name all give empty results from both calls.
TEST_F(FileUtilsAppleTest, RootKindDecidesBetweenMapAndVector) {
    bundle_.write("dict.plist", plistText("<dict><key>a</key><integer>1</integer></dict>"));
    bundle_.write("array.plist", plistText("<array><real>0.5</real><true/></array>"));
    bundle_.write("garbage.plist", "not a property list at all");
    // The first 120 characters stop before the closing tags, so the document is incomplete.
    bundle_.write("truncated.plist",
                  plistText("<dict><key>a</key><integer>1</integer></dict>").substr(0, 120));

    EXPECT_EQ(files()->getValueMapFromFile("dict.plist").size(), 1u);
    EXPECT_EQ(files()->getValueVectorFromFile("array.plist"), (ValueVector{Value(0.5), Value(true)}));
    EXPECT_TRUE(files()->getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(files()->getValueVectorFromFile("dict.plist").empty());
    for (const char* name : {"garbage.plist", "truncated.plist", "missing.plist", ""}) {
        EXPECT_TRUE(files()->getValueMapFromFile(name).empty()) << name;
        EXPECT_TRUE(files()->getValueVectorFromFile(name).empty()) << name;
    }
}

TEST_F(FileUtilsAppleTest, PropertyListBytesToValues) {
    const std::string good = plistText("<dict><key>n</key><integer>7</integer></dict>");
    const ValueMap map = files()->getValueMapFromData(good.data(), static_cast<int>(good.size()));
    EXPECT_EQ(map, (ValueMap{{"n", Value(7)}}));

    const std::string array = plistText("<array/>");
    const std::string garbage = "\x01\x02garbage";
    EXPECT_TRUE(files()->getValueMapFromData(array.data(), static_cast<int>(array.size())).empty());
    EXPECT_TRUE(files()->getValueMapFromData(garbage.data(), static_cast<int>(garbage.size())).empty());
    // Only the first 40 bytes are passed, which cuts the document off before its root element
    // ends.
    EXPECT_TRUE(files()->getValueMapFromData(good.data(), 40).empty());
    // A null pointer, a zero length and a negative length each give an empty map.
    EXPECT_TRUE(files()->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files()->getValueMapFromData(good.data(), 0).empty());
    EXPECT_TRUE(files()->getValueMapFromData(good.data(), -5).empty());
}

// Converts a plist tree built in memory, so each node's type can be checked without going through
// text. A real made with the second argument true comes back as FLOAT, and otherwise as DOUBLE.
// The date and data nodes are left out, so the map holds the six listed kinds.
TEST_F(FileUtilsAppleTest, NodesConvertByKind) {
    PlistValue dict = PlistValue::makeDictionary();
    dict.set("single", PlistValue::makeReal(0.25, true));
    dict.set("double", PlistValue::makeReal(0.25));
    dict.set("integer", PlistValue::makeInteger(-7));
    dict.set("boolean", PlistValue::makeBoolean(true));
    dict.set("text", PlistValue::makeString("t"));
    dict.set("date", PlistValue::makeDate("2024-05-01T12:00:00Z"));
    dict.set("data", PlistValue::makeData({1, 2}));
    dict.set("array", PlistValue::makeArray());

    const ValueMap map = FileUtilsApple::valueMapFromPlist(dict);
    struct Case {
        const char* key;
        Value::Type type;
    };
    const std::vector<Case> cases = {
        {"single", Value::Type::FLOAT},    {"double", Value::Type::DOUBLE}, {"integer", Value::Type::INTEGER},
        {"boolean", Value::Type::BOOLEAN}, {"text", Value::Type::STRING},   {"array", Value::Type::VECTOR},
    };
    for (const Case& c : cases) {
        auto found = map.find(c.key);
        ASSERT_NE(found, map.end()) << c.key;
        EXPECT_EQ(found->second.getType(), c.type) << c.key;
    }
    EXPECT_EQ(map.size(), cases.size());
    EXPECT_FLOAT_EQ(map.at("single").asFloat(), 0.25f);
}

// Writing drops values that a property list has no place for: unsigned char bytes, null values and
// maps with integer keys. It drops them inside lists and nested maps too, and a float reads back
// as a double.
TEST_F(FileUtilsAppleTest, ValuesRoundTripThroughAFileLeavingOutWhatHasNoPlace) {
    ValueMap map;
    map["float"] = Value(0.5f);
    map["double"] = Value(0.125);
    map["int"] = Value(-3);
    map["bool"] = Value(false);
    map["text"] = Value("日本");
    map["list"] = Value(ValueVector{Value(1), Value(static_cast<unsigned char>(65)), Value(), Value("x")});
    map["map"] = Value(ValueMap{{"inner", Value(true)}, {"byte", Value(static_cast<unsigned char>(1))}});
    map["byte"] = Value(static_cast<unsigned char>(65));
    map["none"] = Value();
    map["intkeys"] = Value(ValueMapIntKey{{1, Value(2)}});

    const std::string path = bundle_.path("saved.plist");
    ASSERT_TRUE(files()->writeToFile(map, path));

    const ValueMap expected = {
        {"float", Value(0.5)}, // files hold every real as a double
        {"double", Value(0.125)},
        {"int", Value(-3)},
        {"bool", Value(false)},
        {"text", Value("日本")},
        {"list", Value(ValueVector{Value(1), Value("x")})},
        {"map", Value(ValueMap{{"inner", Value(true)}})},
    };
    EXPECT_EQ(files()->getValueMapFromFile(path), expected);
}

TEST_F(FileUtilsAppleTest, WriteToFileReportsFailure) {
    const ValueMap map = {{"k", Value(1)}};
    // A path into a folder that does not exist and an empty path both make writeToFile return
    // false.
    EXPECT_FALSE(files()->writeToFile(map, bundle_.path("no/such/folder/x.plist")));
    EXPECT_FALSE(files()->writeToFile(map, ""));

    // A text that is not UTF-8 cannot be written faithfully: the old file stays.
    const std::string path = bundle_.path("kept.plist");
    ASSERT_TRUE(files()->writeToFile(map, path));
    const std::string before = host::testing::readFixture(path);
    // A key or a string value that is not valid UTF-8 makes the write fail, and the existing file
    // is left as it was, so its bytes match the earlier read.
    EXPECT_FALSE(files()->writeToFile({{"bad\xff", Value(1)}}, path));
    EXPECT_FALSE(files()->writeToFile({{"k", Value("bad\xc3")}}, path));
    EXPECT_EQ(host::testing::readFixture(path), before);
}

} // namespace
