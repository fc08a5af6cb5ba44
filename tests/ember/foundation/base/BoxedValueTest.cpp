/*
 * Tests the boxed string, integer and double types: the factories return objects with one
 * reference that sit in an autorelease pool, and the string's formatting, length cap, parsing and
 * comparison rules are checked, along with clone. TearDown drains the current pool so factory-made
 * values are freed between tests.
 */
#include "ember/foundation/base/BoxedValue.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace ember {
namespace {

class BoxedValue : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(BoxedValue, FactoriesGiveAutoreleasedValues) {
    __String* text = __String::create("abc");
    __Integer* integer = __Integer::create(-7);
    __Double* real = __Double::create(2.5);
    EXPECT_STREQ(text->getCString(), "abc");
    EXPECT_EQ(integer->getValue(), -7);
    EXPECT_DOUBLE_EQ(real->getValue(), 2.5);
    for (Ref* object : {static_cast<Ref*>(text), static_cast<Ref*>(integer), static_cast<Ref*>(real)}) {
        EXPECT_EQ(object->getReferenceCount(), 1u);
        EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(object));
    }
}

TEST_F(BoxedValue, CreateWithFormatFormatsLikePrintf) {
    EXPECT_STREQ(__String::createWithFormat("%s-%d-%.2f", "x", 42, 1.5)->getCString(), "x-42-1.50");
}

TEST_F(BoxedValue, FormattedTextIsCutTo102399Characters) {
    std::string longText(200000, 'q');
    __String* text = __String::createWithFormat("%s", longText.c_str());
    // An input of 200000 characters keeps only its first 102399.
    EXPECT_EQ(text->length(), 102399u);
    EXPECT_EQ(text->getString(), longText.substr(0, 102399));
}

TEST_F(BoxedValue, IntValueParsesDecimalAndClamps) {
    // Parsing skips leading spaces and stops at the first character that is not a digit; empty or
    // non-numeric text gives 0, and overflow clamps to INT_MAX or INT_MIN.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},
        {"42", 42},
        {"  -17xyz", -17},
        {"abc", 0},
        {"3.9", 3},
        {"99999999999999", INT_MAX},
        {"-99999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(__String(c.text).intValue(), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(BoxedValue, IsEqualComparesTextsOnlyWithOtherStrings) {
    __String text("same");
    __String equal(std::string("same"));
    __String different("Same");
    test::CountedRef notAString;
    EXPECT_TRUE(text.isEqual(&equal));
    // The comparison is case-sensitive, and anything that is not a string, null included, is never
    // equal.
    EXPECT_FALSE(text.isEqual(&different));
    EXPECT_FALSE(text.isEqual(&notAString));
    EXPECT_FALSE(text.isEqual(nullptr));
    // Built from a null char pointer, the string is empty.
    EXPECT_EQ(__String(static_cast<const char*>(nullptr)).length(), 0u);
}

TEST_F(BoxedValue, CloneMakesANewAutoreleasedCopy) {
    __String text("t");
    __Integer integer(3);
    __Double real(0.5);
    __String* textCopy = text.clone();
    __Integer* integerCopy = integer.clone();
    __Double* realCopy = real.clone();
    // The copy is a distinct object, even when the source lives on the stack.
    EXPECT_NE(textCopy, &text);
    EXPECT_TRUE(textCopy->isEqual(&text));
    EXPECT_EQ(integerCopy->getValue(), 3);
    EXPECT_DOUBLE_EQ(realCopy->getValue(), 0.5);
    // The copy is in the pool, so TearDown's clear frees it with no manual release.
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(integerCopy));
}

} // namespace
} // namespace ember
