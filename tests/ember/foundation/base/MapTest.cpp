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
    first->release();
    EXPECT_EQ(map.at("k"), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);

    map.insert("k", second);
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
    map.insert(1, map.at(1));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

TEST(Map, EraseAnswersWhetherTheKeyWasThere) {
    int destroyed = 0;
    Map<std::string, CountedRef*> map;
    auto* object = new CountedRef(&destroyed);
    map.insert("k", object);
    map.insert(std::string("null"), nullptr);
    object->release();
    EXPECT_FALSE(map.contains("null"));
    EXPECT_FALSE(map.erase("absent"));
    EXPECT_TRUE(map.erase("k"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(map.empty());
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
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Map<int, CountedRef*> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(a->getReferenceCount(), 3u);
        moved = map;
        EXPECT_EQ(a->getReferenceCount(), 3u);

        std::vector<int> keys = map.keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
        std::vector<int> keysOfB = map.keys(b);
        std::sort(keysOfB.begin(), keysOfB.end());
        EXPECT_EQ(keysOfB, (std::vector<int>{2, 3}));
        int walked = 0;
        for (const auto& pair : map)
            walked += pair.second == a || pair.second == b;
        EXPECT_EQ(walked, 3);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(destroyed, 2);
}

// Runs a callback from its destructor, as objects that unregister themselves do.
class DyingRef : public Ref {
public:
    ~DyingRef() override {
        if (onDeath) onDeath();
    }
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
        {"adds enough entries to rehash",
         [](Map<int, Ref*>& map, int) {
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
        auto position = map.begin();
        const int nextKey = std::next(position)->first;
        static_cast<DyingRef*>(position->second)->onDeath = [&map, &c, nextKey] { c.onDeath(map, nextKey); };

        auto next = map.erase(position);
        if (c.nextSurvives) {
            ASSERT_NE(next, map.end()) << c.name;
            EXPECT_EQ(next->first, nextKey) << c.name;
            EXPECT_NE(next->second, nullptr) << c.name;
        } else {
            EXPECT_EQ(next, map.end()) << c.name;
        }
    }
}

TEST(Map, ClearReleasesEveryObjectAndKeepsTheLoadFactor) {
    int destroyed = 0;
    Map<int, CountedRef*> map;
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
