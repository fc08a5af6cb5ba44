/*
 * Tests the dictionary of reference-counted objects. Its keys are either text or integers, fixed
 * by the first object set; setObject retains, replacing an object releases the old one and moves
 * its key to the end, and allKeys returns the keys in insertion order as boxed values. Removal and
 * final release happen in insertion order, and clone copies only the objects that can be cloned.
 * TearDown drains the current pool so autoreleased dictionaries and values die between tests.
 */
#include "ember/foundation/base/Dictionary.h"

#include "ember/foundation/base/Array.h"
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/BoxedValue.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using test::CountedRef;

class Dictionary : public ::testing::Test {
protected:
    void TearDown() override { clearPool(); }
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// allKeys gives null for an empty dictionary, which yields an empty vector here; each key is
// assumed to be a string.
std::vector<std::string> textKeys(const __Dictionary* dictionary) {
    std::vector<std::string> keys;
    __Array* array = dictionary->allKeys();
    for (int64_t i = 0; array && i < array->count(); ++i) {
        keys.push_back(static_cast<__String*>(array->getObjectAtIndex(i))->getString());
    }
    return keys;
}

TEST_F(Dictionary, FindsWhatWasSetUnderTextKeys) {
    __Dictionary* dictionary = __Dictionary::create();
    EXPECT_EQ(dictionary->objectForKey("a"), nullptr);
    // The type stays UNDEFINED until the first object is set and becomes STRING_KEY after a text
    // key.
    EXPECT_EQ(dictionary->getType(), __Dictionary::DictType::UNDEFINED);
    __String* a = __String::create("A");
    __String* b = __String::create("B");
    dictionary->setObject(a, "a");
    dictionary->setObject(b, std::string("b"));
    EXPECT_EQ(dictionary->getType(), __Dictionary::DictType::STRING_KEY);
    EXPECT_EQ(dictionary->objectForKey("a"), a);
    EXPECT_EQ(dictionary->objectForKey("b"), b);
    EXPECT_EQ(dictionary->objectForKey("c"), nullptr);
    // The pool's reference plus the dictionary's retain make 2.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(dictionary->count(), 2u);
}

TEST_F(Dictionary, LongKeysAreKeptWhole) {
    __Dictionary* dictionary = __Dictionary::create();
    const std::string tail(256, 't');
    const std::string first = std::string(44, 'x') + tail;
    // Both 300-character keys share a 256-character tail and differ only in their first 44
    // characters; finding each one, and not finding the tail alone, shows the whole key is
    // compared.
    const std::string second = std::string(44, 'y') + tail;
    __Integer* one = __Integer::create(1);
    __Integer* two = __Integer::create(2);
    dictionary->setObject(one, first);
    dictionary->setObject(two, second);
    EXPECT_EQ(dictionary->objectForKey(first), one);
    EXPECT_EQ(dictionary->objectForKey(second), two);
    EXPECT_EQ(dictionary->objectForKey(tail), nullptr);
    EXPECT_EQ(textKeys(dictionary), (std::vector<std::string>{first, second}));
}

TEST_F(Dictionary, ReplacingAnObjectReleasesItAndMovesTheKeyToTheEnd) {
    int destroyed = 0;
    __Dictionary* dictionary = __Dictionary::create();
    auto* old = new CountedRef(&destroyed);
    dictionary->setObject(old, "first");
    // After this release the dictionary holds old's only reference, so replacing it under "first"
    // destroys it.
    old->release();
    dictionary->setObject(__Integer::create(2), "second");
    dictionary->setObject(__Integer::create(3), "first");
    EXPECT_EQ(destroyed, 1);
    // The replaced key "first" now comes after "second".
    EXPECT_EQ(textKeys(dictionary), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(static_cast<__Integer*>(dictionary->objectForKey("first"))->getValue(), 3);
}

TEST_F(Dictionary, SettingTheSameObjectAgainChangesNothing) {
    __Dictionary* dictionary = __Dictionary::create();
    __String* object = __String::create("o");
    dictionary->setObject(object, "k");
    dictionary->setObject(__String::create("later"), "other");
    dictionary->setObject(object, "k");
    // Setting the same object again under its own key neither retains it again nor moves the key.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    EXPECT_EQ(textKeys(dictionary), (std::vector<std::string>{"k", "other"}));
}

TEST_F(Dictionary, IgnoresNullObjectsAndTheOtherKindOfKey) {
    __Dictionary* dictionary = __Dictionary::create();
    dictionary->setObject(nullptr, "k");
    EXPECT_EQ(dictionary->count(), 0u);
    // A null object is ignored, and the type stays UNDEFINED.
    EXPECT_EQ(dictionary->getType(), __Dictionary::DictType::UNDEFINED);

    __String* object = __String::create("o");
    dictionary->setObject(object, intptr_t{5});
    // The integer key already fixed the type as INT_KEY, so this text-keyed set is ignored: the
    // count stays 1 and the object holds 2 references.
    dictionary->setObject(object, "5");
    EXPECT_EQ(dictionary->count(), 1u);
    EXPECT_EQ(dictionary->objectForKey("5"), nullptr);
    EXPECT_EQ(dictionary->objectForKey(intptr_t{5}), object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
}

TEST_F(Dictionary, AllKeysOfAnEmptyDictionaryIsNull) {
    EXPECT_EQ(__Dictionary::create()->allKeys(), nullptr);
}

TEST_F(Dictionary, IntegerKeysComeBackAsIntegersCutTo32Bits) {
    __Dictionary* dictionary = __Dictionary::create();
    // wide is 2^32 + 9 = 4294967305. A lookup with wide finds its object and a lookup with 9 does
    // not, yet allKeys reports 9, only the low 32 bits.
    const intptr_t wide = (intptr_t{1} << 32) + 9;
    dictionary->setObject(__String::create("a"), intptr_t{-4});
    dictionary->setObject(__String::create("b"), wide);
    EXPECT_NE(dictionary->objectForKey(wide), nullptr);
    EXPECT_EQ(dictionary->objectForKey(intptr_t{9}), nullptr);
    __Array* keys = dictionary->allKeys();
    ASSERT_EQ(keys->count(), 2);
    // The key array is made with exactly as much capacity as there are keys, here 2.
    EXPECT_EQ(keys->capacity(), 2);
    auto* first = dynamic_cast<__Integer*>(keys->getObjectAtIndex(0));
    auto* second = dynamic_cast<__Integer*>(keys->getObjectAtIndex(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getValue(), -4);
    EXPECT_EQ(second->getValue(), 9);
    EXPECT_EQ(first->getReferenceCount(), 1u); // owned by the array alone
}

TEST_F(Dictionary, RemovingReleasesInInsertionOrder) {
    std::vector<int> deaths;
    class Tracked : public Ref {
    public:
        Tracked(int id, std::vector<int>* log) : id_(id), log_(log) {}
        ~Tracked() override { log_->push_back(id_); }

    private:
        int id_;
        std::vector<int>* log_;
    };
    __Dictionary* dictionary = __Dictionary::create();
    dictionary->retain();
    // The ids go in as 3, 1, 2, 4, out of numeric order, so the order of deaths shows insertion
    // order rather than sorting.
    for (int id : {3, 1, 2, 4}) {
        auto* object = new Tracked(id, &deaths);
        dictionary->setObject(object, "key" + std::to_string(id));
        object->release();
    }
    auto first = dictionary->begin();
    EXPECT_EQ(first->strKey, "key3");
    // Removing through the element taken from begin() drops the first key inserted, key3, and
    // releases its object.
    dictionary->removeObjectForElement(&*first);
    EXPECT_EQ(deaths, (std::vector<int>{3}));
    EXPECT_TRUE(dictionary->removeObjectForKey("key2"));
    // A key that is already gone reports false and releases nothing.
    EXPECT_FALSE(dictionary->removeObjectForKey("key2"));
    EXPECT_EQ(deaths, (std::vector<int>{3, 2}));

    dictionary->setObject(new Tracked(5, &deaths), "key5");
    // Releasing the creation reference through the lookup leaves the dictionary with the only one.
    dictionary->objectForKey("key5")->release();
    dictionary->release();
    // The dictionary was autoreleased at creation and retained once, so after the release the
    // clear frees it, and it releases what is left, 1, 4 and 5, in insertion order.
    clearPool();
    EXPECT_EQ(deaths, (std::vector<int>{3, 2, 1, 4, 5}));
}

TEST_F(Dictionary, CloneKeepsKeysAndOrderAndSkipsObjectsThatCannotBeCloned) {
    CountedRef plain;
    __Dictionary* dictionary = __Dictionary::create();
    dictionary->setObject(__String::create("one"), "b");
    dictionary->setObject(&plain, "skipped");
    dictionary->setObject(__Double::create(2.0), "a");
    // The plain CountedRef cannot be cloned, so its key "skipped" is left out, while "b" and "a"
    // keep their order and get new objects.
    __Dictionary* copy = dictionary->clone();
    EXPECT_EQ(textKeys(copy), (std::vector<std::string>{"b", "a"}));
    EXPECT_NE(copy->objectForKey("b"), dictionary->objectForKey("b"));
    EXPECT_STREQ(static_cast<__String*>(copy->objectForKey("b"))->getCString(), "one");

    __Dictionary* intKeyed = __Dictionary::create();
    intKeyed->setObject(__Integer::create(7), intptr_t{70});
    __Dictionary* intCopy = intKeyed->clone();
    // An integer-keyed source gives an integer-keyed clone.
    EXPECT_EQ(intCopy->getType(), __Dictionary::DictType::INT_KEY);
    EXPECT_EQ(static_cast<__Integer*>(intCopy->objectForKey(intptr_t{70}))->getValue(), 7);

    // Cloning an empty dictionary gives an empty one.
    EXPECT_EQ(__Dictionary::create()->clone()->count(), 0u);
    clearPool(); // lets go of the stack object while it lives
}

} // namespace
} // namespace ember
