/*
 * Tests a map from keys to reference-counted object pointers. The map retains each object it
 * stores and releases it on replace, erase, clear and destruction, while copies retain and moves
 * do not. Most tests call release right after insert, so the map's hold is the last one and a
 * destroyed counter shows exactly when the map lets go. The erase tests give DyingRef destructors
 * callbacks that change the map while erase is still running, and check that the iterator erase
 * returns stays usable.
 */
#include "ember/foundation/base/Map.h"

#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::CountedRef;

TEST(Map, InsertRetainsAndReplacesWhatWasUnderTheKey) {
    int destroyed = 0;
    auto* first = new CountedRef(&destroyed);
    auto* second = new CountedRef(&destroyed);
    Map<std::string, CountedRef*> map;
    map.insert("k", first);
    // After this release the map holds the only reference, so the count of 1 checked below is the
    // map's own.
    first->release();
    EXPECT_EQ(map.at("k"), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);

    map.insert("k", second);
    // Replacing releases first, whose only owner was the map, so it dies; second is held by both
    // the test and the map, hence a count of 2.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(map.at("k"), second);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(map.size(), 1);
    second->release();
}

TEST(Map, ReinsertingTheStoredObjectKeepsItAlive) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    Map<int, CountedRef*> map;
    map.insert(1, object);
    object->release();
    // Passes the stored pointer back under its own key while the map holds its only reference; the
    // test expects no destruction and a count still at 1.
    map.insert(1, map.at(1));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

TEST(Map, EraseAnswersWhetherTheKeyWasThere) {
    int destroyed = 0;
    Map<std::string, CountedRef*> map;
    auto* object = new CountedRef(&destroyed);
    map.insert("k", object);
    // Inserting nullptr is expected to create no entry, as contains shows below.
    map.insert(std::string("null"), nullptr);
    object->release();
    EXPECT_FALSE(map.contains("null"));
    EXPECT_FALSE(map.erase("absent"));
    EXPECT_TRUE(map.erase("k"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(map.empty());
    // at on a missing key is expected to give nullptr rather than throw.
    EXPECT_EQ(map.at("k"), nullptr);
}

TEST(Map, CopiesRetainMovesDoNotAndDestructionReleases) {
    int destroyed = 0;
    auto* a = new CountedRef(&destroyed);
    auto* b = new CountedRef(&destroyed);
    {
        Map<int, CountedRef*> map(4);
        map.insert(1, a);
        map.insert(2, b);
        map.insert(3, b);
        Map<int, CountedRef*> copy(map);
        // a is owned by the creator, map and copy: 1 + 1 + 1 = 3.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // Moving hands the entries over without retaining, so a stays at 3 and copy is left empty.
        Map<int, CountedRef*> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // moved already holds a; copy-assigning releases its old references and retains the new
        // ones, a net change of zero.
        moved = map;
        EXPECT_EQ(a->getReferenceCount(), 3u);

        // Key order follows hashing, so keys are sorted before comparing.
        std::vector<int> keys = map.keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
        // keys(b) lists every key whose value is b, here 2 and 3.
        std::vector<int> keysOfB = map.keys(b);
        std::sort(keysOfB.begin(), keysOfB.end());
        EXPECT_EQ(keysOfB, (std::vector<int>{2, 3}));
        int walked = 0;
        for (const auto& pair : map)
            walked += pair.second == a || pair.second == b;
        EXPECT_EQ(walked, 3);
    }
    // Leaving the scope destroyed map and moved, which released their references; copy was empty,
    // so only the creator's reference is left.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, 2);
}

// Runs a callback from its destructor, as objects that unregister themselves do.
class DyingRef : public Ref {
public:
    // Runs while the map is still inside erase, so any change the callback makes lands mid-erase.
    ~DyingRef() override {
        if (onDeath) onDeath();
    }
    // Empty by default, so the destructor skips it unless a test sets it.
    std::function<void()> onDeath;
};

TEST(Map, EraseReturnsAnIteratorThatOutlivesTheObjectsDestructor) {
    struct Case {
        const char* name;
        // What the erased object's destructor does to the map, given the key
        // of the entry that followed it.
        std::function<void(Map<int, Ref*>&, int)> onDeath;
        bool nextSurvives;
    };
    const Case cases[] = {
        {"removes the next entry", [](Map<int, Ref*>& map, int next) { map.erase(next); }, false},
        {"removes the next entry by its position",
         [](Map<int, Ref*>& map, int next) { map.erase(map.find(next)); }, false},
        {"adds enough entries to rehash",
         [](Map<int, Ref*>& map, int) {
             // Adds 300 entries to a map of 8, far more than it holds, so the table must grow.
             for (int key = 100; key < 400; ++key) {
                 auto* object = new DyingRef();
                 map.insert(key, object);
                 object->release();
             }
         },
         true},
        {"leaves the map alone", [](Map<int, Ref*>&, int) {}, true},
    };
    for (const Case& c : cases) {
        Map<int, Ref*> map;
        for (int key = 0; key < 8; ++key) {
            auto* object = new DyingRef();
            map.insert(key, object);
            object->release();
        }
        // Which entry begin gives depends on hashing, so the following keys are read here before
        // anything is erased.
        auto position = map.begin();
        const int nextKey = std::next(position)->first;
        const int afterNextKey = std::next(position, 2)->first;
        // Captures nextKey by value, since it is a loop local.
        static_cast<DyingRef*>(position->second)->onDeath = [&map, &c, nextKey] { c.onDeath(map, nextKey); };

        // Erase releases the only reference, so DyingRef's destructor runs the case's callback
        // before erase returns.
        auto next = map.erase(position);
        // ASSERT stops the case before end() could be dereferenced below.
        ASSERT_NE(next, map.end()) << c.name;
        // If the destructor erased the following entry, the iterator must skip to the one after
        // it; otherwise, even after a rehash, it still names the entry that followed.
        EXPECT_EQ(next->first, c.nextSurvives ? nextKey : afterNextKey) << c.name;
        EXPECT_NE(next->second, nullptr) << c.name;
    }
}

// it = map.erase(it) visits every entry that is still there, even when a
// destructor takes the entries that follow it out of the map.
TEST(Map, EraseInALoopReachesEveryEntryWhateverTheReleasesRemove) {
    struct Case {
        const char* name;
        // Which entries every third object's destructor removes, counted in
        // iteration order from its own.
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {"the entry after it", {1}},
        {"the two entries after it", {1, 2}},
        {"an entry further on", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        Map<int, Ref*> map;
        // Twelve entries, so i takes the values 0, 3, 6 and 9 for the destructors that remove
        // others.
        for (int key = 0; key < 12; ++key) {
            auto* object = new DyingRef();
            map.insert(key, object);
            object->release();
        }
        // Records iteration order once, so the offsets can be counted in it.
        std::vector<int> order;
        for (const auto& entry : map)
            order.push_back(entry.first);
        for (size_t i = 0; i < order.size(); ++i) {
            auto* object = static_cast<DyingRef*>(map.at(order[i]));
            std::vector<int> victims;
            for (int offset : c.offsets) {
                // With 12 entries and offsets of at most 2, the bound always holds (9 + 2 = 11),
                // so each of the four objects removes one entry per offset.
                if (i % 3 == 0 && i + static_cast<size_t>(offset) < order.size())
                    victims.push_back(order[i + static_cast<size_t>(offset)]);
            }
            // victims is captured by value because the vector dies with this iteration.
            object->onDeath = [&map, &destroyed, victims] {
                ++destroyed;
                for (int key : victims)
                    map.erase(key);
            };
        }

        int visited = 0;
        // The increment step counts visits; it advances only through erase's result.
        for (auto it = map.begin(); it != map.end(); ++visited)
            it = map.erase(it);
        EXPECT_TRUE(map.empty()) << map.size() << " entries left unvisited";
        EXPECT_EQ(destroyed, 12);
        // Each offset costs four visits: for {1, 2}, 12 - 4 * 2 = 4 entries are visited. Every
        // object still dies, removed ones included, so destroyed is 12.
        EXPECT_EQ(static_cast<size_t>(visited), order.size() - 4 * c.offsets.size()) << "each entry once";
    }
}

TEST(Map, ClearReleasesEveryObjectAndKeepsTheLoadFactor) {
    int destroyed = 0;
    Map<int, CountedRef*> map;
    // Set before inserting so clear can be checked for keeping it.
    map.max_load_factor(0.5f);
    for (int key = 0; key < 3; ++key) {
        auto* object = new CountedRef(&destroyed);
        map.insert(key, object);
        object->release();
    }
    map.clear();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(map.empty());
    EXPECT_FLOAT_EQ(map.max_load_factor(), 0.5f);
}

} // namespace
} // namespace ember
