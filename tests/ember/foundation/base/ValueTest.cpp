/*
 * Tests Value, a variant holding none, byte, integer, float, double, boolean, string, vector,
 * string-keyed map or int-keyed map. Case tables check conversions to int, double, float, bool and
 * string, including int saturation. Further tests cover the tab-indented description, deep
 * copying, self-assignment, assignment from a value's own children, moves leaving NONE, and how
 * container accessors behave on another type.
 */
#include "ember/foundation/base/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace ember {
namespace {

using Type = Value::Type;

// One row of expected conversions; asFloat is checked against asDouble narrowed to float.
struct Conversion {
    const char* name;
    Value value;
    int asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

// Wraps the listed elements in a VECTOR Value.
Value vectorOf(std::initializer_list<Value> elements) {
    return Value(ValueVector(elements));
}

TEST(Value, ConvertsEveryTypeAsTheTableSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A byte converts to a one-character string (65 gives "A", 0 gives a string holding one NUL).
    // Floats print 7 decimals and doubles 16. Float to int truncates toward zero (-2.7 gives -2).
    // Text parses a leading number, so "12ab" gives 12 and " -3.5" gives -3. Only "0" and "false"
    // read as false, while "False", "no" and "" read as true. Containers give 0, false and "".
    const Conversion cases[] = {
        {"none", Value(), 0, 0.0, false, ""},
        {"byte", Value(static_cast<unsigned char>(65)), 65, 65.0, true, "A"},
        {"byte zero", Value(static_cast<unsigned char>(0)), 0, 0.0, false, std::string(1, '\0')},
        {"byte high", Value(static_cast<unsigned char>(255)), 255, 255.0, true, "\xff"},
        {"integer", Value(-42), -42, -42.0, true, "-42"},
        {"integer zero", Value(0), 0, 0.0, false, "0"},
        {"float", Value(1.5f), 1, 1.5, true, "1.5000000"},
        {"negative float", Value(-2.7f), -2, static_cast<double>(-2.7f), true, "-2.7000000"},
        {"double", Value(0.25), 0, 0.25, true, "0.2500000000000000"},
        {"double zero", Value(0.0), 0, 0.0, false, "0.0000000000000000"},
        {"true", Value(true), 1, 1.0, true, "true"},
        {"false", Value(false), 0, 0.0, false, "false"},
        {"digits then letters", Value("12ab"), 12, 12.0, true, "12ab"},
        {"text 0", Value("0"), 0, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0.0, false, "false"},
        {"text False", Value("False"), 0, 0.0, true, "False"},
        {"text no", Value("no"), 0, 0.0, true, "no"},
        {"empty text", Value(""), 0, 0.0, true, ""},
        {"null C string", Value(static_cast<const char*>(nullptr)), 0, 0.0, true, ""},
        {"text decimal", Value(std::string(" -3.5")), -3, -3.5, true, " -3.5"},
        {"vector", vectorOf({Value(1)}), 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"k", Value(1)}}), 0, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey{{1, Value(1)}}), 0, 0.0, false, ""},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
    // NaN passes through asFloat unchanged.
    EXPECT_TRUE(std::isnan(Value(nan).asFloat()));
}

TEST(Value, IntConversionSaturatesInsteadOfOverflowing) {
    const double inf = std::numeric_limits<double>::infinity();
    // Out-of-range values clamp to INT_MIN or INT_MAX instead of overflowing. 2147483647.9 clamps
    // to INT_MAX and -2147483648.9 to INT_MIN. NaN gives 0, and digit strings too long for int
    // clamp the same way.
    const struct {
        Value value;
        int expected;
    } cases[] = {
        {Value(3e9), INT_MAX},
        {Value(-3e9), INT_MIN},
        {Value(2147483647.9), INT_MAX},
        {Value(-2147483648.9), INT_MIN},
        {Value(1e30f), INT_MAX},
        {Value(-inf), INT_MIN},
        {Value(inf), INT_MAX},
        {Value(std::numeric_limits<double>::quiet_NaN()), 0},
        {Value(std::numeric_limits<float>::quiet_NaN()), 0},
        {Value("99999999999999999999"), INT_MAX},
        {Value("-99999999999"), INT_MIN},
        {Value("2147483647"), INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.asString());
        EXPECT_EQ(c.value.asInt(), c.expected);
    }
}

TEST(Value, DescribesScalarsAndContainersWithTabs) {
    // A description starts and ends with a newline. Container elements take one line each,
    // indented by one tab per nesting level, with index or key and ": ". A nested container opens
    // on the line after its key.
    EXPECT_EQ(Value(5).getDescription(), "\n5\n");
    EXPECT_EQ(vectorOf({Value(1), Value("a")}).getDescription(), "\n[\n\t0: 1\n\t1: a\n]\n");
    Value nested(ValueMap{{"k", vectorOf({Value(true)})}});
    EXPECT_EQ(nested.getDescription(), "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n");
    Value intKeyed(ValueMapIntKey{{7, Value(ValueMap{{"x", Value(0.5f)}})}});
    EXPECT_EQ(intKeyed.getDescription(), "\n{\n\t7: \n\t{\n\t\tx: 0.5000000\n\t}\n}\n");
}

TEST(Value, CopiesAreDeep) {
    Value original(ValueMap{{"list", vectorOf({Value("a")})}});
    Value copy(original);
    // Changing the copy's inner vector must leave the original's alone, which shows nested
    // containers are copied too.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    copy.asValueMap()["extra"] = Value(1);
    EXPECT_EQ(original.asValueMap().size(), 1u);
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);

    Value assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    original.asValueMap().clear();
    EXPECT_EQ(assigned.asValueMap().size(), 1u);
}

// Assigning a map over a string is expected to keep the map's 0.5 load factor.
TEST(Value, CopyKeepsTheMapsMaximumLoadFactor) {
    ValueMap map;
    map.max_load_factor(0.5f);
    Value source(map);
    Value target(std::string("text"));
    target = source;
    EXPECT_FLOAT_EQ(target.asValueMap().max_load_factor(), 0.5f);
}

TEST(Value, AssigningToItselfChangesNothing) {
    Value value(vectorOf({Value(1), Value("x")}));
    const Value before(value);
    Value& alias = value;
    // Self copy-assignment and, below, self move-assignment must leave the content intact.
    value = alias;
    EXPECT_EQ(value, before);
    value = std::move(alias);
    EXPECT_EQ(value, before);
}

TEST(Value, MapOverStringReplacesTheText) {
    Value value("some text");
    value = Value(ValueMap{{"k", Value(3)}});
    EXPECT_EQ(value.getType(), Type::MAP);
    EXPECT_EQ(value.asValueMap().at("k").asInt(), 3);
    // asString on a MAP gives empty text.
    EXPECT_EQ(value.asString(), "");
}

TEST(Value, AssignsFromOneOfItsOwnChildren) {
    Value byCopy(ValueMap{{"k", vectorOf({Value("inner")})}, {"other", Value(1)}});
    // The source lives inside the map being replaced; the test expects its content to survive the
    // assignment.
    byCopy = byCopy.asValueMap()["k"];
    ASSERT_EQ(byCopy.getType(), Type::VECTOR);
    EXPECT_EQ(byCopy.asValueVector()[0].asString(), "inner");

    Value byMove(vectorOf({Value(ValueMap{{"deep", Value(2.5)}}), Value(9)}));
    byMove = std::move(byMove.asValueVector()[0]);
    ASSERT_EQ(byMove.getType(), Type::MAP);
    EXPECT_DOUBLE_EQ(byMove.asValueMap().at("deep").asDouble(), 2.5);

    Value byContainer(ValueMap{{"k", vectorOf({Value(4)})}});
    // Assigns a ValueVector reference that lives inside the target itself.
    byContainer = byContainer.asValueMap()["k"].asValueVector();
    ASSERT_EQ(byContainer.getType(), Type::VECTOR);
    EXPECT_EQ(byContainer.asValueVector()[0].asInt(), 4);
}

TEST(Value, MovedFromValueIsNone) {
    Value source(ValueMap{{"k", Value(1)}});
    Value target(std::move(source));
    // A moved-from Value is left as NONE.
    EXPECT_EQ(source.getType(), Type::NONE);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(target.asValueMap().size(), 1u);

    Value other(std::string("text"));
    other = std::move(target);
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(other.getType(), Type::MAP);
}

TEST(Value, ReadOnlyContainerAccessOnAnotherTypeGivesTheEmptyConstants) {
    const Value values[] = {Value(), Value(7), Value(3.5), Value("text"), Value(ValueMap{{"k", Value(1)}})};
    for (const Value& value : values) {
        SCOPED_TRACE(value.getDescription());
        // Read-only access on another type returns the shared empty constants, compared by
        // address. A MAP value returns its own map, so its asValueMap check is skipped.
        EXPECT_EQ(&value.asValueVector(), &ValueVectorNull);
        if (value.getType() != Type::MAP) {
            EXPECT_EQ(&value.asValueMap(), &ValueMapNull);
        }
        EXPECT_EQ(&value.asIntKeyMap(), &ValueMapIntKeyNull);
    }
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(Value::Null.isNull());
}

TEST(Value, MutableContainerAccessOnAnotherTypeMakesAnEmptyContainer) {
    Value value(12345);
    // Mutable access replaces the integer with an empty VECTOR, then the element is pushed.
    value.asValueVector().push_back(Value(1));
    EXPECT_EQ(value.getType(), Type::VECTOR);
    EXPECT_EQ(value.asValueVector().size(), 1u);

    value.asValueMap()["k"] = Value(2);
    EXPECT_EQ(value.getType(), Type::MAP);
    EXPECT_EQ(value.asValueMap().size(), 1u);

    value.asIntKeyMap()[3] = Value(4);
    EXPECT_EQ(value.getType(), Type::INT_KEY_MAP);
    EXPECT_EQ(value.asIntKeyMap().at(3).asInt(), 4);

    // A value of the asked type is left as it is.
    EXPECT_EQ(value.asIntKeyMap().size(), 1u);
}

TEST(Value, ResetMakesAnEmptyContainerAndClearGivesNone) {
    Value value(ValueVector{Value(1)});
    // Resetting to the type already held keeps the content, size 1 here; resetting to another type
    // gives that type empty or zero.
    value.reset(Type::VECTOR);
    EXPECT_EQ(value.asValueVector().size(), 1u);
    value.reset(Type::STRING);
    EXPECT_EQ(value.getType(), Type::STRING);
    EXPECT_EQ(value.asString(), "");
    value.reset(Type::INTEGER);
    EXPECT_EQ(value.asInt(), 0);
    value.clear();
    EXPECT_TRUE(value.isNull());
}

TEST(Value, ScalarAssignmentsSetTheType) {
    Value value(ValueMap{{"k", Value(1)}});
    value = 3;
    EXPECT_EQ(value.getType(), Type::INTEGER);
    // Byte 66 reads back as "B".
    value = static_cast<unsigned char>(66);
    EXPECT_EQ(value.asString(), "B");
    value = 2.0f;
    EXPECT_EQ(value.getType(), Type::FLOAT);
    value = "text";
    EXPECT_EQ(value.getType(), Type::STRING);
    value = true;
    EXPECT_EQ(value.getType(), Type::BOOLEAN);
    // BOOLEAN true is expected to differ from INTEGER 1, so equality depends on the type.
    EXPECT_NE(value, Value(1));
}

} // namespace
} // namespace ember
