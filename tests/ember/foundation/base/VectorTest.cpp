/*
 * Checks that Vector retains each object it stores and releases each one it drops. The fixture
 * makes three CountedRef objects with one reference each, and counts() reports their counts in the
 * order a, b, c, so 1 means only the fixture holds it. TearDown fails the test unless every count
 * is back at 1, then drops the fixture's reference.
 */
#include "ember/foundation/base/Vector.h"

#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ember {
namespace {

using test::CountedRef;

// Three objects owned by the fixture; each test checks the counts the
// vectors leave on them.
class VectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // a, b and c alias these slots, so writing through the slots gives the named references
        // the new objects.
        for (auto*& object : objects_)
            object = new CountedRef(&destroyed_);
    }
    void TearDown() override {
        for (auto* object : objects_) {
            EXPECT_EQ(object->getReferenceCount(), 1u) << "a vector kept or lost a reference";
            object->release();
        }
    }
    std::vector<unsigned> counts() const {
        std::vector<unsigned> result;
        for (auto* object : objects_)
            result.push_back(object->getReferenceCount());
        return result;
    }

    int destroyed_ = 0;
    CountedRef* objects_[3] = {};
    CountedRef*& a = objects_[0];
    CountedRef*& b = objects_[1];
    CountedRef*& c = objects_[2];
};

using Counts = std::vector<unsigned>;

TEST_F(VectorTest, PushBackRetainsAndReadingDoesNot) {
    Vector<CountedRef*> vector;
    vector.pushBack(a);
    vector.pushBack(b);
    // A null pointer is not stored: the size stays 2, and at(2), just past the end, answers
    // nullptr like the negative index does.
    vector.pushBack(nullptr);
    EXPECT_EQ(vector.size(), 2);
    EXPECT_EQ(vector.at(0), a);
    EXPECT_EQ(vector.at(2), nullptr);
    EXPECT_EQ(vector.at(-1), nullptr);
    EXPECT_EQ(vector.front(), a);
    EXPECT_EQ(vector.back(), b);
    int seen = 0;
    for (CountedRef* object : vector)
        seen += object == a || object == b;
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(counts(), (Counts{2, 2, 1}));
    EXPECT_TRUE(vector.contains(b));
    EXPECT_FALSE(vector.contains(c));
    EXPECT_EQ(vector.getIndex(b), 1);
    EXPECT_EQ(vector.getIndex(c), -1);
}

TEST_F(VectorTest, EraseByIndexReleasesAndClosesTheGap) {
    Vector<CountedRef*> vector{a, b, c};
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
    // erase answers an iterator to the element after the removed one, and b drops from 2 to 1.
    auto next = vector.erase(1);
    EXPECT_EQ(*next, c);
    EXPECT_EQ(counts(), (Counts{2, 1, 2}));
    EXPECT_EQ(vector.at(1), c);
    EXPECT_EQ(vector.erase(5), vector.end());
    EXPECT_EQ(vector.size(), 2);
}

TEST_F(VectorTest, EraseObjectRemovesTheFirstOrEveryOccurrence) {
    // a is held three times, so its count starts at 4; dropping the first copy leaves 3, and
    // dropping every copy leaves 1.
    Vector<CountedRef*> vector{a, b, a, a};
    vector.eraseObject(a);
    EXPECT_EQ(vector.getIndex(b), 0);
    EXPECT_EQ(counts(), (Counts{3, 2, 1}));
    vector.eraseObject(a, true);
    EXPECT_EQ(vector.size(), 1);
    EXPECT_EQ(counts(), (Counts{1, 2, 1}));
    vector.eraseObject(c);
    EXPECT_EQ(vector.size(), 1);
}

TEST_F(VectorTest, InsertReplaceAndPopBackKeepTheCounts) {
    Vector<CountedRef*> vector;
    vector.insert(0, b);
    vector.insert(0, a);
    // insert at the size appends, building [b], then [a, b], then [a, b, c]; index 9 lies past the
    // end, so nothing is inserted.
    vector.insert(2, c);
    vector.insert(9, c);
    EXPECT_EQ(std::vector<CountedRef*>(vector.begin(), vector.end()), (std::vector<CountedRef*>{a, b, c}));
    // a goes back to 1 and c, now held twice by the vector, goes to 3.
    vector.replace(0, c);
    EXPECT_EQ(counts(), (Counts{1, 2, 3}));
    vector.replace(1, b); // replacing an object with itself keeps it
    EXPECT_EQ(counts(), (Counts{1, 2, 3}));
    vector.popBack();
    EXPECT_EQ(counts(), (Counts{1, 2, 2}));
    vector.erase(vector.begin(), vector.end());
    EXPECT_TRUE(vector.empty());
}

TEST_F(VectorTest, CopiesRetainAndMovesDoNot) {
    Vector<CountedRef*> original{a, b};
    Vector<CountedRef*> copy(original);
    EXPECT_EQ(counts(), (Counts{3, 3, 1}));
    Vector<CountedRef*> assigned{c};
    assigned = original;
    EXPECT_EQ(counts(), (Counts{4, 4, 1}));
    assigned = assigned;
    EXPECT_EQ(counts(), (Counts{4, 4, 1}));

    Vector<CountedRef*> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(counts(), (Counts{4, 4, 1}));
    // Move assignment releases moved's own a and b (4 to 3) and takes over assigned's without
    // retaining.
    moved = std::move(assigned);
    EXPECT_EQ(counts(), (Counts{3, 3, 1}));
    // Appending a Vector adds each of its elements, even when it appends itself: 2 elements become
    // 4.
    moved.pushBack(moved);
    EXPECT_EQ(moved.size(), 4);
}

TEST_F(VectorTest, ClearReleasesFromFirstToLastAndKeepsTheStorage) {
    std::vector<int> deaths;
    class Tracked : public Ref {
    public:
        Tracked(int id, std::vector<int>* log) : id_(id), log_(log) {}
        ~Tracked() override { log_->push_back(id_); }

    private:
        int id_;
        std::vector<int>* log_;
    };
    // Reserves room for 8; after pushBack and release the vector holds each object's last
    // reference, so clear destroys them in element order.
    Vector<Tracked*> vector(8);
    for (int id = 1; id <= 3; ++id) {
        auto* object = new Tracked(id, &deaths);
        vector.pushBack(object);
        object->release();
    }
    vector.clear();
    EXPECT_EQ(deaths, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(vector.empty());
    EXPECT_GE(vector.capacity(), 8);
}

TEST_F(VectorTest, SortsThroughItsIterators) {
    Vector<CountedRef*> vector{c, a, b};
    std::sort(vector.begin(), vector.end(),
              [](CountedRef* l, CountedRef* r) { return l->getSerialNumber() < r->getSerialNumber(); });
    EXPECT_EQ(vector.at(0), a);
    EXPECT_EQ(vector.at(2), c);
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
}

} // namespace
} // namespace ember
