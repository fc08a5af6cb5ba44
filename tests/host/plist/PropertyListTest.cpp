/*
 * Exercises the XML property-list reader and writer. parsePropertyList reads a byte buffer into a
 * PlistValue; serializePropertyList turns one back into text and returns an empty string when it
 * refuses; the file helpers wrap both. Round trips of a tree that holds every value kind check
 * that writer and reader agree, while hand-written, malformed, truncated and deeply nested inputs
 * pin down what the reader accepts. The last test checks that PlistValue's accessors and mutators
 * act only on their own kind.
 */
#include "host/plist/PropertyList.h"

#include "host/files/FileIO.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace host {
namespace {

using testing::TempFolder;
using testing::writeFixture;

// Passes an explicit length so that embedded NUL bytes reach the parser instead of ending the
// input early.
bool parseText(const std::string& text, PlistValue& root) {
    return parsePropertyList(text.data(), text.size(), root);
}

// Adds the XML declaration and the plist root around a body, so each malformed case differs from a
// valid document only in its body.
std::string wrapped(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Builds one dictionary holding every kind with its edge values: markup characters that need
// escaping, white space that must not be trimmed, each line-end form, the int64 extremes, the
// smallest subnormal and the largest double, a negative infinity, and data of 0, 1, 2 and 10
// bytes, which covers every Base64 padding length.
PlistValue everyKind() {
    PlistValue nested = PlistValue::makeDictionary();
    nested.set("empty array", PlistValue::makeArray());
    nested.set("empty dict", PlistValue::makeDictionary());
    PlistValue list = PlistValue::makeArray();
    list.append(PlistValue::makeInteger(1));
    list.append(PlistValue::makeString("two"));
    list.append(nested);

    PlistValue root = PlistValue::makeDictionary();
    // Keys deliberately out of alphabetical order: document order must survive.
    root.set("zeta", PlistValue::makeString("plain"));
    root.set("markup & <entities> \"quoted\" 'single'", PlistValue::makeString("a < b && c > d"));
    root.set("spaces", PlistValue::makeString("  leading and trailing  "));
    root.set("only spaces", PlistValue::makeString(" \t\n "));
    root.set("line ends", PlistValue::makeString("a\r\nb\rc\n"));
    root.set("empty", PlistValue::makeString(""));
    root.set("unicode", PlistValue::makeString("密室逃脱 — ünïcödé 🎲"));
    root.set("int max", PlistValue::makeInteger(std::numeric_limits<int64_t>::max()));
    root.set("int min", PlistValue::makeInteger(std::numeric_limits<int64_t>::min()));
    root.set("zero", PlistValue::makeInteger(0));
    root.set("tenth", PlistValue::makeReal(0.1));
    root.set("tiny", PlistValue::makeReal(-4.9e-324));
    root.set("huge", PlistValue::makeReal(1.7976931348623157e308));
    root.set("infinity", PlistValue::makeReal(-std::numeric_limits<double>::infinity()));
    root.set("yes", PlistValue::makeBoolean(true));
    root.set("no", PlistValue::makeBoolean(false));
    root.set("date", PlistValue::makeDate("2024-05-01T12:00:00Z"));
    root.set("no bytes", PlistValue::makeData({}));
    root.set("one byte", PlistValue::makeData({0xff}));
    root.set("two bytes", PlistValue::makeData({0x00, 0x80}));
    root.set("bytes", PlistValue::makeData({0, 1, 2, 3, 250, 251, 252, 253, 254, 255}));
    root.set("list", list);
    return root;
}

// Equality checks the values, and the loop below checks separately that keys come back in the
// order everyKind inserted them.
TEST(PropertyList, EveryKindSurvivesARoundTrip) {
    PlistValue original = everyKind();
    std::string text = serializePropertyList(original);
    ASSERT_FALSE(text.empty());

    PlistValue back;
    ASSERT_TRUE(parseText(text, back)) << text;
    // On failure it prints both the written text and a re-serialised copy of what was read, so the
    // value that changed can be found.
    EXPECT_TRUE(back == original) << text << "\n---\n" << serializePropertyList(back);
    ASSERT_EQ(back.entries().size(), original.entries().size());
    for (size_t i = 0; i < back.entries().size(); ++i)
        EXPECT_EQ(back.entries()[i].first, original.entries()[i].first);
}

// NaN is checked with isnan because NaN never compares equal to itself; the other roots are
// compared with ==.
TEST(PropertyList, AnyObjectCanBeTheRootAndNanSurvives) {
    PlistValue root;
    ASSERT_TRUE(parseText(serializePropertyList(PlistValue::makeReal(std::nan(""))), root));
    EXPECT_TRUE(std::isnan(root.realValue()));
    for (const PlistValue& value : {PlistValue::makeString("x"), PlistValue::makeBoolean(false),
                                    PlistValue::makeArray(), PlistValue::makeData({1, 2})}) {
        ASSERT_TRUE(parseText(serializePropertyList(value), root));
        EXPECT_TRUE(root == value);
    }
}

// Covers what a hand-made file may hold: a DOCTYPE, comments between entries, white space around
// numbers, a leading plus sign or dot, an exponent, a spelled-out infinity, data split over lines,
// CDATA mixed with an entity, and a repeated key.
TEST(PropertyList, ReadsAHandWrittenDocument) {
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- made by hand -->
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>door.png</key>
        <dict><key>frame</key><string>{{0,0},{64,128}}</string><key>rotated</key><false/></dict>
    </dict>
    <!-- a comment between entries -->
    <key>metadata</key>
    <dict>
        <key>format</key>  <integer> +3 </integer>
        <key>scale</key><real>.5</real>
        <key>big</key><real>-1.5E3</real>
        <key>inf</key><real>+infinity</real>
        <key>blob</key>
        <data>
        AAEC
        AwQ=
        </data>
        <key>format</key><integer>2</integer>
    </dict>
    <key>text</key><string><![CDATA[<raw> & kept]]> &amp; more</string>
</dict>
</plist>)";
    PlistValue root;
    ASSERT_TRUE(parseText(text, root));
    ASSERT_EQ(root.kind(), PlistValue::Kind::Dictionary);
    const PlistValue* door = root.find("frames")->find("door.png");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->find("frame")->stringValue(), "{{0,0},{64,128}}");
    EXPECT_EQ(door->find("rotated")->kind(), PlistValue::Kind::Boolean);

    const PlistValue* metadata = root.find("metadata");
    ASSERT_NE(metadata, nullptr);
    // A repeated key keeps its first place and takes the last value.
    ASSERT_EQ(metadata->size(), 5u);
    EXPECT_EQ(metadata->entries()[0].first, "format");
    EXPECT_EQ(metadata->find("format")->integerValue(), 2);
    EXPECT_EQ(metadata->find("scale")->realValue(), 0.5);
    EXPECT_EQ(metadata->find("big")->realValue(), -1500.0);
    EXPECT_TRUE(std::isinf(metadata->find("inf")->realValue()));
    // The two lines of the data element are joined once their white space is skipped, and they
    // decode to the five bytes shown.
    EXPECT_EQ(metadata->find("blob")->dataBytes(), (std::vector<uint8_t>{0, 1, 2, 3, 4}));
    // CDATA content is kept as written, markup included, while the &amp; outside it becomes a
    // single ampersand.
    EXPECT_EQ(root.find("text")->stringValue(), "<raw> & kept & more");
}

// Covers other encodings, a wrong or missing root, structure errors, bad content inside leaves and
// numbers out of range.
TEST(PropertyList, RefusesMalformedInputWithoutCrashing) {
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty"},
        {"just some text", "not XML"},
        {std::string("bplist00\xd1\x01\x02", 11), "binary property list"},
        {"\xff\xfe<\0p\0l\0i\0s\0t\0>\0", "UTF-16"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>", "Latin-1"},
        {wrapped("<string>bad \xc3\x28 byte</string>"), "invalid UTF-8"},
        {wrapped(std::string("<string>nul \0 inside</string>", 28)), "NUL byte"},
        {"<dict><key>a</key><true/></dict>", "root is not <plist>"},
        {"<html><body/></html>", "wrong root"},
        {"<plist version=\"1.0\"/>", "no object"},
        {wrapped("<true/><false/>"), "two objects"},
        {wrapped("<true/>") + "<plist><true/></plist>", "two roots"},
        {wrapped("stray text <true/>"), "text beside the object"},
        {wrapped("<dict><key>a</key></dict>"), "key without value"},
        {wrapped("<dict><string>a</string></dict>"), "value without key"},
        {wrapped("<dict><key>a</key><foo/></dict>"), "unknown tag"},
        {wrapped("<array><integer>1</integer><float>2</float></array>"), "unknown tag in array"},
        {wrapped("<integer><integer>1</integer></integer>"), "element inside a leaf"},
        {wrapped("<true>yes</true>"), "text inside a boolean"},
        {wrapped("<integer>9223372036854775808</integer>"), "integer past int64"},
        {wrapped("<integer>-9223372036854775809</integer>"), "integer below int64"},
        {wrapped("<integer>99999999999999999999999999</integer>"), "huge integer"},
        {wrapped("<integer>12abc</integer>"), "integer with trailing junk"},
        {wrapped("<integer></integer>"), "empty integer"},
        {wrapped("<real>one</real>"), "bad real"},
        {wrapped("<real>1e999</real>"), "real out of range"},
        {wrapped("<data>not base64!</data>"), "bad base64"},
        {wrapped("<dict><key>a</key><string>x</string>"), "unclosed dict"},
    };
    for (const Case& c : cases) {
        // Seeding root with a value checks that a refused parse leaves it None rather than keeping
        // the old or a partial value.
        PlistValue root = PlistValue::makeString("stale");
        EXPECT_FALSE(parseText(c.text, root)) << c.why;
        EXPECT_TRUE(root.isNone()) << c.why;
    }
    PlistValue root;
    // A null buffer with a nonzero length must be refused.
    EXPECT_FALSE(parsePropertyList(nullptr, 10, root));
}

// end points at the '<' of the closing tag, so the longest cut, end + 6 bytes, keeps only "</plis"
// of that tag and no prefix tried is a complete document.
TEST(PropertyList, EveryTruncationOfAValidDocumentIsRefused) {
    const std::string text = serializePropertyList(everyKind());
    size_t end = text.rfind("</plist>");
    ASSERT_NE(end, std::string::npos);
    for (size_t cut = 0; cut < end + 7; ++cut) {
        PlistValue root;
        EXPECT_FALSE(parseText(text.substr(0, cut), root)) << "cut at " << cut;
    }
}

// A depth of 90 must parse and 120 must not, so the reader's limit lies between the two; at 100000
// levels the input must still be refused.
TEST(PropertyList, RefusesNestingBeyondTheLimitButReadsReasonableDepth) {
    auto nestedArrays = [](int depth) {
        std::string body;
        for (int i = 0; i < depth; ++i)
            body += "<array>";
        body += "<true/>";
        for (int i = 0; i < depth; ++i)
            body += "</array>";
        return wrapped(body);
    };
    PlistValue root;
    EXPECT_TRUE(parseText(nestedArrays(90), root));
    EXPECT_FALSE(parseText(nestedArrays(120), root));
    EXPECT_FALSE(parseText(nestedArrays(100000), root));

    // Unclosed dictionaries, each waiting for a value, nest just as deeply, so the depth limit
    // must also hold while a key is pending and the document never closes.
    std::string dicts;
    for (int i = 0; i < 100000; ++i)
        dicts += "<dict><key>k</key>";
    EXPECT_FALSE(parseText(wrapped(dicts), root));
}

// Whatever the writer accepts, the reader must read back.
TEST(PropertyList, WriterAndReaderAgreeOnTheDeepestTree) {
    // Wraps the tree in one more array each round until the writer refuses it by returning empty
    // text. Every depth the writer accepted must parse, and the writer must accept more than 50
    // levels.
    PlistValue tree = PlistValue::makeBoolean(true);
    for (int depth = 1;; ++depth) {
        std::string text = serializePropertyList(tree);
        PlistValue back;
        if (text.empty()) {
            EXPECT_GT(depth, 50);
            break;
        }
        ASSERT_TRUE(parseText(text, back)) << "written but unreadable at depth " << depth;
        PlistValue outer = PlistValue::makeArray();
        outer.append(tree);
        tree = outer;
    }
}

// The writer returns empty text for a None value inside a container, invalid UTF-8 in a key or a
// string, 300 levels of nesting and a bare None root.
TEST(PropertyList, SerialisingRefusesTreesThatCannotBeWrittenFaithfully) {
    PlistValue withNone = PlistValue::makeArray();
    withNone.append(PlistValue());
    PlistValue badKey = PlistValue::makeDictionary();
    badKey.set("bad \xff key", PlistValue::makeBoolean(true));
    PlistValue badString = PlistValue::makeDictionary();
    badString.set("key", PlistValue::makeString("bad \xc3"));
    PlistValue tooDeep = PlistValue::makeBoolean(true);
    for (int i = 0; i < 300; ++i) {
        PlistValue outer = PlistValue::makeArray();
        outer.append(tooDeep);
        tooDeep = outer;
    }
    for (const PlistValue* tree : {&withNone, &badKey, &badString, &tooDeep})
        EXPECT_EQ(serializePropertyList(*tree), "");
    EXPECT_EQ(serializePropertyList(PlistValue()), "");
}

// A write refused because of the tree or a missing folder must leave the earlier file byte for
// byte as it was, and a failed read of garbage or of a missing file must fail.
TEST(PropertyList, FilesRoundTripAndARefusedWriteKeepsTheOldFile) {
    TempFolder temp;
    std::string path = temp / "list.plist";
    ASSERT_TRUE(writePropertyListFile(path, everyKind()));
    PlistValue back;
    ASSERT_TRUE(readPropertyListFile(path, back));
    EXPECT_TRUE(back == everyKind());

    std::string before;
    ASSERT_TRUE(readWholeFile(path, before));
    PlistValue bad = PlistValue::makeDictionary();
    bad.set("key", PlistValue::makeString("\xfe"));
    EXPECT_FALSE(writePropertyListFile(path, bad));
    EXPECT_FALSE(writePropertyListFile(temp / "missing/list.plist", everyKind()));
    std::string after;
    ASSERT_TRUE(readWholeFile(path, after));
    EXPECT_EQ(after, before);

    ASSERT_TRUE(writeFixture(temp / "garbage.plist", "\x01\x02garbage"));
    EXPECT_FALSE(readPropertyListFile(temp / "garbage.plist", back));
    EXPECT_FALSE(readPropertyListFile(temp / "absent.plist", back));
    // back holds a value from the successful read above, so this shows that a failed read clears
    // it.
    EXPECT_TRUE(back.isNone());
}

// Accessors on another kind return defaults (empty string, false, 0.0), and mutators do nothing:
// set returns false and append leaves size at 0.
TEST(PlistValue, AccessorsAnswerTheirOwnKindOnly) {
    PlistValue integer = PlistValue::makeInteger(7);
    EXPECT_EQ(integer.stringValue(), "");
    EXPECT_FALSE(integer.booleanValue());
    EXPECT_EQ(integer.realValue(), 0.0);
    EXPECT_FALSE(integer.set("k", PlistValue::makeBoolean(true)));
    integer.append(PlistValue::makeBoolean(true));
    EXPECT_EQ(integer.size(), 0u);
    // The second argument of makeReal marks the value as single precision; a value made without it
    // is not marked.
    EXPECT_TRUE(PlistValue::makeReal(1.5f, true).isSinglePrecision());
    EXPECT_FALSE(PlistValue::makeReal(1.5).isSinglePrecision());

    PlistValue dict = PlistValue::makeDictionary();
    dict.set("a", PlistValue::makeInteger(1));
    dict.set("b", PlistValue::makeInteger(2));
    // Setting "a" again keeps it at index 0 with the new value 3. remove returns false once the
    // key is gone, and clear empties the dictionary but keeps its kind.
    dict.set("a", PlistValue::makeInteger(3));
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.entries()[0].first, "a");
    EXPECT_EQ(dict.find("a")->integerValue(), 3);
    EXPECT_TRUE(dict.remove("a"));
    EXPECT_FALSE(dict.remove("a"));
    EXPECT_EQ(dict.find("a"), nullptr);
    dict.clear();
    EXPECT_EQ(dict.kind(), PlistValue::Kind::Dictionary);
    EXPECT_EQ(dict.size(), 0u);
}

} // namespace
} // namespace host
