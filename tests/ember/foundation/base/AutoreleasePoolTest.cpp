/*
 * Tests the autorelease pool manager: clearing the current pool releases each autoreleased entry
 * once, objects autoreleased while a clear runs stay in the pool for the next clear, and
 * destroying the manager releases everything, after which getInstance builds a fresh manager.
 * TearDown destroys the manager so each test starts with a new pool.
 */
#include "ember/foundation/base/AutoreleasePool.h"

#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

using test::CountedRef;

class AutoreleasePoolTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::destroyInstance(); }
    void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(AutoreleasePoolTest, FirstPoolHasItsName) {
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getName(), "ember autorelease pool");
}

TEST_F(AutoreleasePoolTest, ClearDestroysUnretainedAndKeepsRetainedObjects) {
    int destroyed = 0;
    // create() hands back an autoreleased object, and the extra retain makes the clear take it
    // down to 1 instead of destroying it.
    CountedRef* kept = CountedRef::create(&destroyed);
    kept->retain();
    CountedRef::create(&destroyed);
    clearPool();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(AutoreleasePoolTest, AnObjectAutoreleasedTwiceLosesTwoReferences) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    object->retain();
    object->retain();
    // Each autorelease adds its own pool entry, so the clear takes 3 references down to 1.
    object->autorelease();
    object->autorelease();
    clearPool();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

// A destructor that autoreleases another object, as nodes releasing their
// children's actions can.
class Autoreleaser : public Ref {
public:
    explicit Autoreleaser(Ref* other) : other_(other) {}
    ~Autoreleaser() override { other_->autorelease(); }

private:
    Ref* other_;
};

TEST_F(AutoreleasePoolTest, ObjectsAutoreleasedDuringAClearWaitForTheNextClear) {
    int destroyed = 0;
    auto* late = new CountedRef(&destroyed);
    (new Autoreleaser(late))->autorelease();
    // The clear destroys the Autoreleaser, and its destructor puts late into the pool, which is
    // why the size is 1 afterwards and late dies only on the second clear.
    clearPool();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 1u);
    clearPool();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AutoreleasePoolTest, APoolAcceptsObjectsAfterItsFirstClear) {
    int destroyed = 0;
    clearPool();
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 0u);
    CountedRef::create(&destroyed);
    CountedRef::create(&destroyed);
    clearPool();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(AutoreleasePoolTest, DestroyingTheManagerReleasesEverythingAndAllowsAFreshOne) {
    int destroyed = 0;
    auto* late = new CountedRef(&destroyed);
    (new Autoreleaser(late))->autorelease();
    CountedRef::create(&destroyed);
    PoolManager* old = PoolManager::getInstance();
    // Teardown frees the created object and, through the Autoreleaser's destructor, late as well,
    // which makes 2.
    PoolManager::destroyInstance();
    // The object autoreleased by a destructor during teardown is released too.
    EXPECT_EQ(destroyed, 2);
    PoolManager* fresh = PoolManager::getInstance();
    (void)old;
    EXPECT_EQ(fresh->getCurrentPool()->getName(), "ember autorelease pool");
    EXPECT_EQ(fresh->getCurrentPool()->size(), 0u);
}

} // namespace
} // namespace ember
