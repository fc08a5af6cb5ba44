/*
 * Checks the reference-counted array: the capacity it is created with, that it retains what it
 * holds and skips null, index lookups that return null when out of range, and that clone copies
 * only the elements that can be cloned. Tests make autoreleased arrays and values, and TearDown
 * drains the current pool so they die before the next test.
 */
#include "ember/foundation/base/Array.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/BoxedValue.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

using test::CountedRef;

class Array : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(Array, CreatesWithTheAskedCapacity) {
    // Asking for zero capacity gives the same 7 as create() does.
    EXPECT_EQ(__Array::create()->capacity(), 7);
    EXPECT_EQ(__Array::createWithCapacity(0)->capacity(), 7);
    EXPECT_EQ(__Array::createWithCapacity(3)->capacity(), 3);
    EXPECT_EQ(__Array::create()->count(), 0);
}

TEST_F(Array, RetainsWhatItHoldsUntilItDies) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    __Array* array = __Array::createWithCapacity(1);
    array->retain();
    array->addObject(object);
    array->addObject(object);
    // Adding null leaves the count alone, so three adds give a count of 2.
    array->addObject(nullptr);
    // From here on, only the array's two references keep the object alive, so destroyed stays 0
    // until the array is released and the pool is drained.
    object->release();
    EXPECT_EQ(array->count(), 2);
    EXPECT_EQ(array->getObjectAtIndex(1), object);
    EXPECT_EQ(array->getObjectAtIndex(2), nullptr);
    // Indexes past the end, or negative, come back as null.
    EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
    EXPECT_TRUE(array->containsObject(object));
    // The object sits at both 0 and 1, and the first match is reported.
    EXPECT_EQ(array->getIndexOfObject(object), 0);
    EXPECT_EQ(destroyed, 0);
    array->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Array, CloneCopiesClonableElementsAndSkipsTheRest) {
    __Array* array = __Array::create();
    CountedRef plain;
    array->addObject(__String::create("a"));
    array->addObject(&plain);
    array->addObject(__Integer::create(2));
    // The string and integer are copied into new objects and the plain CountedRef is left out, so
    // the copy holds 2 elements, with a capacity of 3 that equals the source's three elements.
    __Array* copy = array->clone();
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity(), 3);
    auto* text = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    auto* integer = dynamic_cast<__Integer*>(copy->getObjectAtIndex(1));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(integer, nullptr);
    EXPECT_NE(text, array->getObjectAtIndex(0));
    EXPECT_STREQ(text->getCString(), "a");
    EXPECT_EQ(integer->getValue(), 2);
    // The stack reference plus the original array's reference make 2; the clone added none.
    EXPECT_EQ(plain.getReferenceCount(), 2u);
    EXPECT_EQ(__Array::create()->clone()->capacity(), 1);
    // The array must let go of the stack object before it goes out of scope.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(plain.getReferenceCount(), 1u);
}

} // namespace
} // namespace ember
