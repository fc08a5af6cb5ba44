/*
 * Parses brace text, "{x,y}" into points and sizes and "{{x,y},{w,h}}" into rects, and turns any
 * malformed input into zero. splitWithForm is the step that splits a braced pair into two strings.
 * It is tested on its own to show that on failure it leaves its outputs alone. Each table case is
 * traced with its input text so a failing row can be identified.
 */
#include "ember/foundation/math/BraceText.h"

#include <gtest/gtest.h>

#include <string>

using ember::Rect;
using ember::Size;
using ember::Vec2;

// Text around the braces is ignored, and extra digits round to float. A third part, an empty part,
// nested braces, missing braces or reversed braces all give (0,0).
TEST(BraceTextTest, PointFromString) {
    struct Case {
        const char* text;
        Vec2 point;
    } cases[] = {
        {"{1.5,-2}", {1.5f, -2}},
        {"{12,34}", {12, 34}},
        {"at {3, 4} then", {3, 4}},
        {"{1.123456789,0}", {1.1234567f, 0}},
        {"{1,2,3}", {0, 0}},
        {"{1}", {0, 0}},
        {"{,2}", {0, 0}},
        {"{1,}", {0, 0}},
        {"{}", {0, 0}},
        {"1,2", {0, 0}},
        {"", {0, 0}},
        {"{{1,2}}", {0, 0}},
        {"}1,2{", {0, 0}},
        {"{1,2", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ember::pointFromString(c.text), c.point);
    }
}

TEST(BraceTextTest, SizeFromStringUsesTheSameForm) {
    EXPECT_EQ(ember::sizeFromString("{64,32}"), Size(64, 32));
    EXPECT_EQ(ember::sizeFromString("{64}"), Size::ZERO);
    EXPECT_EQ(ember::sizeFromString("64,32"), Size::ZERO);
}

// The strings start as "keep" so the test can tell whether a failed split wrote to them.
TEST(BraceTextTest, SplitLeavesOutputsAloneOnFailure) {
    std::string a = "keep", b = "keep";
    EXPECT_FALSE(ember::splitWithForm("{1,2,3}", &a, &b));
    EXPECT_EQ(a, "keep");
    EXPECT_EQ(b, "keep");
    EXPECT_TRUE(ember::splitWithForm("x{ 1 ,2}y", &a, &b));
    // Whitespace inside a part is kept as written, while text outside the braces is dropped.
    EXPECT_EQ(a, " 1 ");
    EXPECT_EQ(b, "2");
}

// Trailing text and an extra closing brace are accepted. A missing comma between the pairs, a pair
// with one number, and closing braces that come before the opening one all give Rect::ZERO.
TEST(BraceTextTest, RectFromString) {
    struct Case {
        const char* text;
        Rect rect;
    } cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"{{0,0},{64,32}}", {0, 0, 64, 32}},
        {"{{-1.5, 2},{ 3,4}}", {-1.5f, 2, 3, 4}},
        {"{{1,2},{3,4}} trailing", {1, 2, 3, 4}},
        {"{{1,2},{3,4}}}", {1, 2, 3, 4}},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1},{3,4}}", Rect::ZERO},
        {"1,2,3,4}}}", Rect::ZERO},
        // The closing braces all come before the opening one.
        {"}}}{", Rect::ZERO},
        {"}}}{{1,2},{3,4}}", Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ember::rectFromString(c.text), c.rect);
    }
}
