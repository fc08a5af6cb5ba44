/*
 * Tests a C-style growable array of Ref pointers. Appending retains each object; removing,
 * clearing and freeing release, unless removal is told to hand the reference back. Most tests use
 * CountedRef objects, which start with a count of 1 from their own ownership, so each expected
 * count is that 1 plus the array's holds. OrderedRef records destruction order for the remove-all
 * test.
 */
#include "ember/foundation/base/RefArray.h"

#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <vector>

namespace ember {
namespace {

using test::CountedRef;

// Records the order in which its objects die.
class OrderedRef : public Ref {
public:
    OrderedRef(int id, std::vector<int>* deaths) : id_(id), deaths_(deaths) {}
    // deaths_ must outlive the object, since it is written during destruction.
    ~OrderedRef() override { deaths_->push_back(id_); }

private:
    int id_;
    std::vector<int>* deaths_;
};

TEST(RefArray, CapacityZeroMeansSevenAndTheEighthAppendDoubles) {
    RefArray* array = refArrayNew(0);
    ASSERT_NE(array, nullptr);
    // Asking for capacity 0 gives 7.
    EXPECT_EQ(array->capacity, 7);
    EXPECT_EQ(array->count, 0);
    CountedRef object;
    for (int i = 0; i < 8; ++i)
        refArrayAppendWithResize(array, &object);
    // The eighth append finds all 7 slots full and doubles to 14.
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 8);
    // The same object appended 8 times: 1 own reference + 8 retains = 9.
    EXPECT_EQ(object.getReferenceCount(), 9u);
    // Slots past count are expected to be null.
    for (int64_t i = array->count; i < array->capacity; ++i)
        EXPECT_EQ(array->items[i], nullptr);
    refArrayFree(&array);
    // Free takes the variable's address and sets it to null.
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(object.getReferenceCount(), 1u);
}

TEST(RefArray, EnsureExtraCapacityDoublesUntilThereIsRoom) {
    RefArray* array = refArrayNew(3);
    // An empty array of capacity 3 has room for 3 more, so it does not grow.
    EXPECT_TRUE(refArrayEnsureExtraCapacity(array, 3));
    EXPECT_EQ(array->capacity, 3);
    // Needing 13 doubles 3 to 6, 12 and then 24, the first size of at least 13.
    EXPECT_TRUE(refArrayEnsureExtraCapacity(array, 13));
    EXPECT_EQ(array->capacity, 24);
    refArrayFree(&array);
    refArrayFree(&array); // a null record is fine
}

TEST(RefArray, RemoveAllReleasesFromTheLastToTheFirst) {
    std::vector<int> deaths;
    RefArray* array = refArrayNew(4);
    for (int id = 1; id <= 3; ++id) {
        auto* object = new OrderedRef(id, &deaths);
        refArrayAppend(array, object);
        object->release();
    }
    refArrayRemoveAll(array);
    // Objects die last to first: 3, 2, 1.
    EXPECT_EQ(deaths, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(array->count, 0);
    refArrayFree(&array);
}

TEST(RefArray, IndexOfFindsTheFirstOccurrence) {
    CountedRef a, b, absent;
    RefArray* array = refArrayNew(0);
    refArrayAppend(array, &a);
    refArrayAppend(array, &b);
    refArrayAppend(array, &b);
    // b sits at indices 1 and 2; the first wins.
    EXPECT_EQ(refArrayIndexOf(array, &b), 1);
    EXPECT_EQ(refArrayIndexOf(array, &absent), -1);
    EXPECT_TRUE(refArrayContains(array, &a));
    EXPECT_FALSE(refArrayContains(array, &absent));
    refArrayFree(&array);
}

TEST(RefArray, RemoveAtClosesTheGapAndReleasesOnlyWhenAsked) {
    CountedRef a, b, c;
    RefArray* array = refArrayNew(0);
    for (Ref* object : {static_cast<Ref*>(&a), static_cast<Ref*>(&b), static_cast<Ref*>(&c)})
        refArrayAppend(array, object);

    // true releases a. The rest shift left and the vacated last slot is set to null.
    refArrayRemoveAt(array, 0, true);
    EXPECT_EQ(a.getReferenceCount(), 1u);
    ASSERT_EQ(array->count, 2);
    EXPECT_EQ(array->items[0], &b);
    EXPECT_EQ(array->items[1], &c);
    EXPECT_EQ(array->items[2], nullptr);

    // false hands the array's reference to the caller, so c keeps 2 until the test releases it.
    refArrayRemoveAt(array, 1, false);
    EXPECT_EQ(c.getReferenceCount(), 2u);
    c.release(); // the array gave its reference to us

    // After two removals count is 1, so -1, 1 and 100 all fall outside; each call is expected to
    // change nothing.
    for (int64_t bad : {int64_t{-1}, int64_t{1}, int64_t{100}})
        refArrayRemoveAt(array, bad, true);
    EXPECT_EQ(array->count, 1);
    EXPECT_EQ(b.getReferenceCount(), 2u);
    refArrayFree(&array);
}

TEST(RefArray, NullObjectsAreNotAppended) {
    RefArray* array = refArrayNew(1);
    // A null object is expected to be skipped, leaving count at 0.
    refArrayAppendWithResize(array, nullptr);
    EXPECT_EQ(array->count, 0);
    refArrayFree(&array);
}

} // namespace
} // namespace ember
