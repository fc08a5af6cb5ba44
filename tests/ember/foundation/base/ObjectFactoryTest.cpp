/*
 * Tests a process-wide registry of object creators keyed by type name. Constructing a TypeRecord
 * registers a name with a creator: static records do so before the tests run, and local records do
 * so inside a test. createObject calls the registered creator, and hasType reports whether a name
 * is known. Objects made here end up in the current autorelease pool, so tests clear that pool to
 * destroy them.
 */
#include "ember/foundation/base/ObjectFactory.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

using test::CountedRef;

// Globals, because the creators are plain function pointers and cannot capture.
int firstCreatorCalls = 0;
int secondCreatorCalls = 0;
int callbackObjectsDestroyed = 0;

Ref* createFirst() {
    ++firstCreatorCalls;
    return CountedRef::create();
}

Ref* createSecond() {
    ++secondCreatorCalls;
    return CountedRef::create();
}

// Registered by static initialisation, as the widget classes register
// theirs; the second record under the same name must not win.
const ObjectFactory::TypeRecord firstRecord("FactoryTestWidget", &createFirst);
// Both records are in one file, so they are built in definition order and firstRecord registers
// first.
const ObjectFactory::TypeRecord secondRecord("FactoryTestWidget", &createSecond);

TEST(ObjectFactoryTest, StaticRegistrationKeepsTheFirstCreator) {
    ASSERT_NE(ObjectFactory::getInstance(), nullptr);
    EXPECT_TRUE(ObjectFactory::getInstance()->hasType("FactoryTestWidget"));

    const int firstBefore = firstCreatorCalls;
    Ref* object = ObjectFactory::getInstance()->createObject("FactoryTestWidget");
    EXPECT_NE(dynamic_cast<CountedRef*>(object), nullptr);
    EXPECT_EQ(firstCreatorCalls, firstBefore + 1);
    // The duplicate record's creator is never called.
    EXPECT_EQ(secondCreatorCalls, 0);
    // Destroys the object createObject returned, which sits in the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ObjectFactoryTest, UnknownNamesAndEmptyRecordsCreateNothing) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    // An empty name is expected not to register, as hasType("") shows below.
    ObjectFactory::TypeRecord unnamed("", &createFirst);
    // A null creator still registers the name, but creating through it gives nullptr.
    ObjectFactory::TypeRecord noCreator("FactoryTestNothing", ObjectFactory::Instance(nullptr));

    EXPECT_FALSE(factory->hasType(""));
    EXPECT_EQ(factory->createObject(""), nullptr);
    EXPECT_EQ(factory->createObject("NoSuchType"), nullptr);
    EXPECT_TRUE(factory->hasType("FactoryTestNothing"));
    EXPECT_EQ(factory->createObject("FactoryTestNothing"), nullptr);
}

TEST(ObjectFactoryTest, ACallbackRecordCreatesThroughTheCallback) {
    // The factory keeps the record for the whole process: capture nothing local.
    ObjectFactory::TypeRecord record("FactoryTestCallback", ObjectFactory::InstanceFunc([] {
                                         return CountedRef::create(&callbackObjectsDestroyed);
                                     }));
    const int destroyedBefore = callbackObjectsDestroyed;
    Ref* object = ObjectFactory::getInstance()->createObject("FactoryTestCallback");
    ASSERT_NE(object, nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // One more destruction after the clear shows the callback made the object and put it in the
    // pool.
    EXPECT_EQ(callbackObjectsDestroyed, destroyedBefore + 1);
}

} // namespace
} // namespace ember
